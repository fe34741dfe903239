// Benchmarks of the emulated machine: a full-screen save and restore on each adapter, and
// the host CPU time an idle keyboard poll loop costs (10,000 polls of an empty keyboard
// with the real clock and the real idle sleep).
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "bios.h"
#include "keyboard.h"
#include "region.h"

namespace {

void full_screen_save_restore(benchmark::State& state, Adapter adapter)
{
    machine_host_defaults();
    bios_reset({adapter, 3, 0});
    std::vector<std::uint8_t> buffer(2 * 80 * 25);
    for (auto _ : state) {
        save_region(0, 0, 24, 79, buffer.data());
        restore_region(0, 0, 24, 79, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * 4000);
}
BENCHMARK_CAPTURE(full_screen_save_restore, vga, Adapter::vga);
BENCHMARK_CAPTURE(full_screen_save_restore, mda, Adapter::mda);
BENCHMARK_CAPTURE(full_screen_save_restore, cga_retrace_timed, Adapter::cga);

double process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The pick list's wait: read_key polled until a key comes, here none ever does.
void idle_keyboard_polls(benchmark::State& state)
{
    constexpr int polls = 10'000;
    machine_host_defaults();
    bios_reset({});
    double cpu = 0;
    for (auto _ : state) {
        double start = process_cpu_seconds();
        std::int16_t code;
        for (int i = 0; i < polls; ++i)
            benchmark::DoNotOptimize(read_key(&code));
        cpu += process_cpu_seconds() - start;
    }
    double all_polls = double(state.iterations()) * polls;
    state.counters["cpu_ns_per_poll"] = cpu * 1e9 / all_polls;
    state.counters["polls_per_s"] = benchmark::Counter(all_polls, benchmark::Counter::kIsRate);
}
BENCHMARK(idle_keyboard_polls)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
