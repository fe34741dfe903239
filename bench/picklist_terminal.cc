// /S of the real binary in a pseudo-terminal: time from start to the first full frame of
// the list, bytes the terminal receives per bar move, and CPU used while the list waits for
// a key. Built and run by picklist_terminal.sh; not a test, it only reports figures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string title = " Select a Directory or Press <Esc> ";

double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::stol(f);
        if (i == 15)
            stime = std::stol(f);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    options.output_only_to_terminal = true;

    std::vector<double> first_frame_ms;
    for (int run = 0; run < 20; ++run) {
        const auto start = Clock::now();
        harness::Session s({binary, "/S"}, options);
        // Full frame: the title on the top line, the bottom corner and the bar drawn.
        s.wait_for([&] {
            return s.row_text(0).find(title) != std::string::npos && s.cell(24, 57).ch == U'╝' &&
                   s.cell(1, 22).bg == 7;
        });
        first_frame_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        s.press(harness::Key::escape);
        s.wait_exit();
    }

    harness::Session s({binary, "/S"}, options);
    s.wait_for([&] { return s.cell(1, 22).bg == 7; });
    s.wait_idle();
    std::vector<double> bytes;
    for (int i = 0; i < 46; ++i) {  // twice round the 23 entries, wraps included
        const std::size_t before = s.bytes_received();
        s.press(harness::Key::down);
        s.wait_idle();
        bytes.push_back(double(s.bytes_received() - before));
    }
    const double cpu_before = cpu_seconds(s.pid());
    const auto wait_start = Clock::now();
    sleep(5);
    const double cpu_used = cpu_seconds(s.pid()) - cpu_before;
    const double waited = std::chrono::duration<double>(Clock::now() - wait_start).count();
    s.press(harness::Key::escape);
    s.wait_exit();
    fs::remove_all(root);

    std::printf("start to first full frame (23 entries, 20 runs): median %.1f ms, min %.1f ms\n",
                median(first_frame_ms),
                *std::min_element(first_frame_ms.begin(), first_frame_ms.end()));
    std::printf(
        "bytes to the terminal per bar move (46 Down keys): median %.0f, min %.0f, max %.0f\n",
        median(bytes), *std::min_element(bytes.begin(), bytes.end()),
        *std::max_element(bytes.begin(), bytes.end()));
    std::printf("CPU while the list waits: %.2f%% of a core over %.1f s\n",
                100.0 * cpu_used / waited, waited);
    return 0;
}
