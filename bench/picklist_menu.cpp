// The pick list on the emulated machine, no terminal: how long drawing and closing a full
// /S-sized menu takes, and what one bar move costs (two attribute fills) against a move
// past the page edge (one BIOS scroll and one entry string).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bda.h"
#include "bios.h"
#include "picklist.h"
#include "video.h"

namespace {

benchmark::State* running = nullptr;
Byte move_key = 0x50;  // Down

bool ring_empty() { return peek16(bda_segment, bda_kbd_head) == peek16(bda_segment, bda_kbd_tail); }

// Each poll of an empty keyboard is one benchmark iteration: one key, then Esc at the end.
void pump_moves()
{
    if (!ring_empty())
        return;
    if (running->KeepRunning())
        keyboard_press(move_key, key_extended);
    else
        keyboard_press(0x01);
}

void pump_escape()
{
    if (ring_empty())
        keyboard_press(0x01);
}

std::vector<std::string> names(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("C:\\PROJECTS\\DIRECTORY" + std::to_string(i));
    return out;
}

std::int16_t show(const std::vector<std::string>& entries, std::int16_t rows)
{
    std::vector<const char*> items;
    for (const auto& e : entries)
        items.push_back(e.c_str());
    return pick_list(0, 21, items.data(), std::int16_t(items.size()), rows, colour_light_grey,
                     colour_blue, box_double, " Select a Directory or Press <Esc> ",
                     pick_list_title_above, nullptr);
}

void BM_DrawAndClose23(benchmark::State& state)
{
    bios_reset();
    machine_host.pump_input = pump_escape;
    const auto entries = names(23);
    for (auto _ : state)
        benchmark::DoNotOptimize(show(entries, 23));
}
BENCHMARK(BM_DrawAndClose23);

// Arg 23: every entry shown, the bar moves and wraps. Arg 5: 23 entries on 5 rows, most
// moves go past the page edge and scroll.
void BM_BarMove(benchmark::State& state)
{
    bios_reset();
    running = &state;
    machine_host.pump_input = pump_moves;
    show(names(23), std::int16_t(state.range(0)));
    running = nullptr;
}
BENCHMARK(BM_BarMove)->Arg(23)->Arg(5);

}  // namespace
