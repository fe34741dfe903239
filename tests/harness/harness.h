// A program run in a pseudo-terminal and its screen read back through libvterm, for the
// end-to-end tests of the real binary. The child gets a clean environment, keys are written
// one per write(), and waits for the child are decided by its state in /proc (blocked in a
// read or poll, its input consumed, its output read), never by a quiet time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

namespace harness {

struct Options {
    int rows = 25;
    int cols = 80;
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";            // LANG and LC_ALL; empty leaves both unset
    std::vector<std::string> environment;      // more NAME=value entries for the child
    std::string directory;                     // working directory; empty keeps the current one
    std::chrono::milliseconds timeout{10000};  // the longest any wait may take
    // The child is one process that writes only to the terminal: wait_idle() then also waits
    // until the bytes read from the terminal reach the child's wchar count. Leave it false for
    // a program that writes files or runs others (their counts join its own when reaped).
    bool output_only_to_terminal = false;
};

// One cell of the terminal's screen. Colours are palette numbers (0-255), -1 the terminal's
// default colour.
struct Cell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
};

struct Position {
    int row = 0;
    int col = 0;
    bool operator==(const Position&) const = default;
};

enum class Key {
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    tab,
    enter,
    escape,
    backspace,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};
// Modifiers for press(); they combine.
constexpr unsigned shift = 1, alt = 2, ctrl = 4;

class Session {
public:
    // Starts argv[0] (looked up along PATH) in a new pseudo-terminal of the given size.
    explicit Session(const std::vector<std::string>& argv, const Options& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- Input: each call is one write() ----
    // Bytes exactly as given.
    void send(std::string_view bytes);
    // A key as the terminal sends it in its current keypad mode (what xterm sends).
    void press(Key key, unsigned modifiers = 0);
    // A character typed with Ctrl held (press_ctrl('c') writes 03h).
    void press_ctrl(char letter);
    // Each character of `text` in a write of its own, waiting for the child between them.
    bool type(std::string_view text);

    // ---- Waiting ----
    // Until the child is idle: blocked in read/poll/select, its rchar grown by what was sent
    // since the last wait, and all it wrote read back. False on timeout or when it ended.
    bool wait_idle();
    // Until `condition` holds, reading output and re-checking after each chunk; false on
    // timeout or when the child ended without it holding.
    bool wait_for(const std::function<bool()>& condition);
    // Until the child ends; its wait status (as from waitpid), or nothing on timeout.
    std::optional<int> wait_exit();
    // Sends a signal to the child.
    void signal(int sig);
    // Changes the terminal size (the child gets SIGWINCH).
    void resize(int rows, int cols);

    // ---- The screen ----
    Cell cell(int row, int col) const;
    // A row as UTF-8, trailing blanks removed.
    std::string row_text(int row) const;
    // All rows joined with '\n', trailing blank rows removed.
    std::string screen_text() const;
    Position cursor() const;
    bool cursor_visible() const;
    bool alternate_screen() const;
    int bells() const;
    int rows() const;
    int cols() const;

    // ---- The child and the terminal ----
    pid_t pid() const;
    // The terminal's foreground process group (a job a shell started), or -1.
    pid_t foreground_group() const;
    bool running() const;
    // The terminal's modes (they are the slave's, read through the master); valid after exit.
    termios modes() const;
    // Bytes read from the child so far.
    std::size_t bytes_received() const;
    // The child's resource use, known once wait_exit() has seen it end.
    const rusage& child_usage() const;

    struct Impl;

private:
    Impl* impl_;
};

// The row of `text` (UTF-8) as the screen shows it, for comparisons in tests.
std::string utf8(char32_t c);

}  // namespace harness
