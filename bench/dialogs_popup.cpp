// The hardware-error pop-up on the emulated machine, no terminal: what opening and closing
// its window costs per adapter (the CGA pays for retrace-timed copies), and one whole
// pop-up answered with R (window, message, buttons, key, close).
#include <benchmark/benchmark.h>

#include "bda.h"
#include "bios.h"
#include "dos.h"
#include "emulated.h"
#include "hard_error.h"
#include "video.h"
#include "window.h"

namespace {

bool ring_empty() { return peek16(bda_segment, bda_kbd_head) == peek16(bda_segment, bda_kbd_tail); }

void pump_retry()
{
    if (ring_empty())
        keyboard_press(0x13);  // R
}

void BM_WindowOpenClose(benchmark::State& state)
{
    bios_reset({Adapter(state.range(0))});
    for (auto _ : state) {
        Window* w = win_open(8, 18, 6, 41, colour_light_grey, colour_blue, window_double_frame,
                             colour_light_grey, colour_blue, " Hardware Problem ", colour_yellow,
                             colour_blue, "", colour_black, colour_black);
        win_close(w);
    }
}
BENCHMARK(BM_WindowOpenClose)->Arg(int(Adapter::vga))->Arg(int(Adapter::cga))->ArgName("adapter");

void BM_PopupAnsweredRetry(benchmark::State& state)
{
    bios_reset();
    machine_host.pump_input = pump_retry;
    hard_error_can_ask = [] { return true; };
    for (auto _ : state) {
        try {
            hard_error_handler(0x0000, 0x02, nullptr);
        } catch (const dos::HardResume& resume) {
            benchmark::DoNotOptimize(resume.reply);
        }
    }
}
BENCHMARK(BM_PopupAnsweredRetry);

}  // namespace
