// The bytes the terminal layer writes to the terminal: the first full frame of the demo
// screen, and one move of its highlighted bar. Run by bench/terminal_bytes.sh; the figure
// is the "bytes" counter (the time is that of a whole run in a pseudo-terminal).
#include <benchmark/benchmark.h>

#include "harness.h"

namespace {

harness::Options options_for(const char* term)
{
    harness::Options o;
    o.term = term;
    o.output_only_to_terminal = true;
    return o;
}

void first_full_frame(benchmark::State& state, const char* term)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        harness::Session s({TERMINAL_DEMO, "--quiet"}, options_for(term));
        if (!s.wait_idle())
            state.SkipWithError("the demo did not come up");
        bytes = s.bytes_received();
        s.send("q");
        s.wait_exit();
    }
    state.counters["bytes"] = double(bytes);
}

void one_bar_move(benchmark::State& state, const char* term)
{
    harness::Session s({TERMINAL_DEMO, "--quiet"}, options_for(term));
    if (!s.wait_idle())
        state.SkipWithError("the demo did not come up");
    std::size_t bytes = 0;
    bool down = true;
    for (auto _ : state) {
        const std::size_t before = s.bytes_received();
        s.press(down ? harness::Key::down : harness::Key::up);
        if (!s.wait_idle())
            state.SkipWithError("the demo did not answer");
        bytes = s.bytes_received() - before;
        down = !down;
    }
    state.counters["bytes"] = double(bytes);
}

BENCHMARK_CAPTURE(first_full_frame, xterm_256color, "xterm-256color")->Iterations(5);
BENCHMARK_CAPTURE(first_full_frame, xterm, "xterm")->Iterations(5);
BENCHMARK_CAPTURE(one_bar_move, xterm_256color, "xterm-256color")->Iterations(20);
BENCHMARK_CAPTURE(one_bar_move, xterm, "xterm")->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
