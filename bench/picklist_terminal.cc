// /S of the real binary in a pseudo-terminal: time from start to the first full frame of
// the list beside the same harness's floor (a `cat` of that frame's bytes), the write()
// calls and bytes of the first frame and of each bar move (counted with strace), and what
// the list costs while it waits for a key (wake-ups from /proc/PID/status, CPU time from
// /proc/PID/schedstat) and how fast a key then arrives. Built and run by
// picklist_terminal.sh; not a test, it only reports figures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string title = " Select a Directory or Press <Esc> ";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The full first frame: the title on the top line, the bottom corner and the bar drawn.
bool full_frame(const harness::Session& s)
{
    return s.row_text(0).find(title) != std::string::npos && s.cell(24, 57).ch == U'╝' &&
           s.cell(1, 22).bg == 7;
}

std::string read_file(const fs::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The write() calls strace logged (-xx: every byte as \xHH) to any descriptor but standard
// output and error: the terminal's. Each is its bytes.
std::vector<std::string> terminal_writes(const fs::path& log)
{
    std::vector<std::string> writes;
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) {
        int fd = -1;
        if (std::sscanf(line.c_str(), "write(%d, \"", &fd) != 1 || fd <= 2)
            continue;
        const std::size_t open = line.find('"') + 1, close = line.find('"', open);
        std::string bytes;
        for (std::size_t i = open; i + 4 <= close; i += 4)
            bytes += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        writes.push_back(bytes);
    }
    return writes;
}

std::string proc_field(pid_t pid, const std::string& file, const std::string& key)
{
    std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/" + file));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return "";
}

long long voluntary_switches(pid_t pid)
{
    return std::stoll(proc_field(pid, "status", "voluntary_ctxt_switches:"));
}

long long cpu_ns(pid_t pid)  // first field of schedstat: time spent on a CPU
{
    return std::stoll(read_file("/proc/" + std::to_string(pid) + "/schedstat"));
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TAVO_BINARY\n", argv[0]);
        return 2;
    }
    const std::string binary = fs::absolute(argv[1]).string();
    std::string pattern = (fs::temp_directory_path() / "tavo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    {
        std::ofstream dat(root / "TAVO.DAT", std::ios::binary);
        dat << "23 1\r\n";
        for (int i = 0; i < 23; ++i)
            dat << "C:\\PROJECTS\\DIRECTORY" << i << "\r\n";
    }
    harness::Options options;
    options.environment = {"TAVO_DRIVES=C:=" + root.string()};
    options.directory = root.string();

    // Writes, under strace: the first frame, then each of 46 Down keys (twice round the 23
    // entries, wraps included).
    const fs::path log = root / "strace.log";
    std::size_t frame_writes = 0, frame_bytes = 0;
    std::vector<double> move_writes, move_bytes;
    std::string frame;
    {
        harness::Session s({"strace", "-qq", "-e", "trace=write", "-e", "signal=none", "-xx", "-s",
                            "1000000", "-o", log.string(), binary, "/S"},
                           options);
        s.wait_for([&] { return full_frame(s); });
        s.wait_idle();
        settle();
        std::vector<std::string> writes = terminal_writes(log);
        frame_writes = writes.size();
        for (const std::string& w : writes)
            frame += w;
        frame_bytes = frame.size();
        for (int i = 0; i < 46; ++i) {
            const std::size_t before = writes.size();
            s.press(harness::Key::down);
            s.wait_idle();
            settle();
            writes = terminal_writes(log);
            std::size_t bytes = 0;
            for (std::size_t w = before; w < writes.size(); ++w)
                bytes += writes[w].size();
            move_writes.push_back(double(writes.size() - before));
            move_bytes.push_back(double(bytes));
        }
        s.press(harness::Key::escape);
        s.wait_exit();
    }
    std::ofstream(root / "frame", std::ios::binary) << frame;

    // Start to first full frame, the program and then the floor, alternating, 20 runs each.
    options.output_only_to_terminal = true;
    std::vector<double> program_ms, floor_ms;
    for (int run = 0; run < 20; ++run) {
        auto start = Clock::now();
        {
            harness::Session s({binary, "/S"}, options);
            s.wait_for([&] { return full_frame(s); });
            program_ms.push_back(ms_since(start));
            s.press(harness::Key::escape);
            s.wait_exit();
        }
        start = Clock::now();
        harness::Session cat({"cat", (root / "frame").string()}, options);
        cat.wait_for([&] { return full_frame(cat); });
        floor_ms.push_back(ms_since(start));
        cat.wait_exit();
    }

    // Waiting: 10 s with no key, then one Down and the time until the bar has moved.
    harness::Session s({binary, "/S"}, options);
    s.wait_for([&] { return full_frame(s); });
    s.wait_idle();
    const long long switches_before = voluntary_switches(s.pid()), ns_before = cpu_ns(s.pid());
    const auto wait_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long long switches = voluntary_switches(s.pid()) - switches_before;
    const long long used_ns = cpu_ns(s.pid()) - ns_before;
    const double waited_s = ms_since(wait_start) / 1000;
    const auto key_start = Clock::now();
    s.press(harness::Key::down);
    s.wait_for([&] { return s.cell(2, 22).bg == 7; });
    const double key_ms = ms_since(key_start);
    // PgUp only beeps: a tone of 4 ticks (3-4 tick lengths, 165-220 ms), timed by the tick
    // count. A Down sent right after it moves the bar once the tone has ended.
    s.wait_idle();
    const auto beep_start = Clock::now();
    s.press(harness::Key::page_up);
    s.press(harness::Key::down);
    s.wait_for([&] { return s.cell(3, 22).bg == 7; });
    const double beep_ms = ms_since(beep_start);
    s.press(harness::Key::escape);
    s.wait_exit();
    fs::remove_all(root);

    std::printf("first full frame (23 entries): %zu write() calls, %zu bytes\n", frame_writes,
                frame_bytes);
    std::printf("bar move (46 Down keys): write() calls median %.0f, max %.0f; bytes median %.0f, "
                "min %.0f, max %.0f\n",
                median(move_writes), *std::max_element(move_writes.begin(), move_writes.end()),
                median(move_bytes), *std::min_element(move_bytes.begin(), move_bytes.end()),
                *std::max_element(move_bytes.begin(), move_bytes.end()));
    std::printf("start to first full frame (20 runs): median %.2f ms; the harness floor (cat of "
                "the frame): median %.2f ms; above the floor: %.2f ms\n",
                median(program_ms), median(floor_ms), median(program_ms) - median(floor_ms));
    std::printf("waiting %.1f s: %lld wake-ups (%.2f a second), %.3f ms of CPU (%.4f%% of a "
                "core)\n",
                waited_s, switches, double(switches) / waited_s, double(used_ns) / 1e6,
                100.0 * double(used_ns) / (waited_s * 1e9));
    std::printf("a key after the wait: bar moved in %.2f ms\n", key_ms);
    std::printf("a beep (PgUp) and a Down after it: the bar moved after %.0f ms\n", beep_ms);
    return 0;
}
