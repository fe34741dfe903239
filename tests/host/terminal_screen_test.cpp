// The terminal end to end: the demo program run in a pseudo-terminal, its screen read back
// through libvterm. What video memory says must be what the terminal shows, keys typed at
// the terminal must reach the library as the PC keys, and the terminal must come back as
// it was however the program ends.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "harness.h"

using harness::Key;
using harness::Session;

namespace {

Session demo(std::vector<std::string> arguments = {}, harness::Options options = {})
{
    options.output_only_to_terminal = true;
    arguments.insert(arguments.begin(), TERMINAL_DEMO);
    return Session(arguments, options);
}

harness::Options sized(int rows, int cols)
{
    harness::Options o;
    o.rows = rows;
    o.cols = cols;
    return o;
}

std::string key_line(const Session& s) { return s.row_text(24); }

// The terminal is back as the shell left it: main screen, line editing and echo, a cursor.
void expect_restored(const Session& s)
{
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(s.cursor_visible());
    const termios t = s.modes();
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ISIG);
}

// A sanitizer build handles crash signals itself: the terminal's handler passes them on.
bool sanitizer_reports(int sig)
{
#if defined(__SANITIZE_ADDRESS__)
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE;
#else
    (void)sig;
    return false;
#endif
}

// ---- What the screen shows ----

// The demo's frame: rows 5-15, columns 20-59, double line in light grey on blue (17h); the
// first item's bar white on red (4Fh); a blinking yellow word (8Eh) at row 17.
TEST(TerminalScreen, ShowsVideoMemoryCharactersAndColours)
{
    const struct {
        const char* term;
        int bright_white;  // palette number of PC colour 15
        bool bright_bold;  // an 8-colour terminal shows it in bold
    } cases[] = {{"xterm-256color", 15, false}, {"xterm", 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        harness::Options o;
        o.term = c.term;
        Session s = demo({}, o);
        ASSERT_TRUE(s.wait_idle());
        EXPECT_TRUE(s.alternate_screen());
        EXPECT_EQ(s.row_text(5), "                    ╔══════════════════════════════════════╗");
        EXPECT_EQ(s.row_text(7), "                    ║ item 2                               ║");
        EXPECT_EQ(s.row_text(15), "                    ╚══════════════════════════════════════╝");
        const harness::Cell frame = s.cell(5, 20);
        EXPECT_EQ(frame.fg, 7);
        EXPECT_EQ(frame.bg, 4);
        EXPECT_FALSE(frame.bold);
        const harness::Cell bar = s.cell(6, 22);
        EXPECT_EQ(bar.ch, U'i');
        EXPECT_EQ(bar.fg, c.bright_white);
        EXPECT_EQ(bar.bg, 1);
        EXPECT_EQ(bar.bold, c.bright_bold);
        const harness::Cell other = s.cell(7, 22);
        EXPECT_EQ(other.fg, 7);
        EXPECT_EQ(other.bg, 4);
        const harness::Cell blink = s.cell(17, 34);
        EXPECT_EQ(blink.ch, U'B');
        EXPECT_TRUE(blink.blink);
        EXPECT_EQ(blink.fg, c.bright_bold ? 3 : 11);
        EXPECT_EQ(blink.bold, c.bright_bold);
        EXPECT_FALSE(s.cell(19, 22).blink);
        EXPECT_EQ(s.cell(19, 30).bg, 7);  // "reverse": black on light grey (70h)
        EXPECT_EQ(s.cell(19, 30).fg, 0);
    }
}

// A terminal without colours shows coloured backgrounds in reverse video.
TEST(TerminalScreen, WithoutColoursBackgroundsAreReversed)
{
    harness::Options o;
    o.term = "vt100";
    Session s = demo({}, o);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.cell(5, 20).ch, U'╔');
    EXPECT_TRUE(s.cell(5, 20).reverse);
    EXPECT_TRUE(s.cell(6, 22).reverse);
    EXPECT_FALSE(s.cell(18, 22).reverse);
    EXPECT_EQ(s.cell(5, 20).bg, -1);
}

// NO_COLOR: no colour reaches the terminal, so a bright foreground shows only as bold. The
// pick list in white on blue (rows 5-9, columns 30-43): its entries, frame and title bold, its
// bar (blue on white) reversed and not bold, the yellow status line bold; the blank screen
// (light grey) neither. After Down the bar and the status line have moved and the first entry
// is bold again.
TEST(TerminalScreen, NoColorShowsThePickListsBrightCellsInBold)
{
    harness::Options o;
    o.environment = {"NO_COLOR=1"};
    Session s = demo({"--pick"}, o);
    struct Expected {
        const char* what;
        int row, col;
        char32_t ch;
        bool bold, reverse;
    };
    const Expected at_start[] = {
        {"entry under the bar", 6, 31, U'f', false, true},
        {"entry", 7, 31, U's', true, false},
        {"last entry", 8, 35, U'd', true, false},
        {"frame", 9, 30, U'╚', true, false},
        {"title", 5, 35, U'P', true, false},
        {"status line", 20, 30, U's', true, false},
        {"blank screen", 12, 10, U' ', false, false},
    };
    const Expected after_down[] = {
        {"entry left by the bar", 6, 31, U'f', true, false},
        {"entry under the bar", 7, 31, U's', false, true},
        {"status line", 20, 37, U't', true, false},
    };
    // Once the status line shows `status`, the cells are as expected.
    const auto shown = [&s](const char* status, const auto& cells) {
        ASSERT_TRUE(s.wait_for([&] { return s.row_text(20).find(status) != std::string::npos; }))
            << s.screen_text();
        ASSERT_TRUE(s.wait_idle());
        for (const Expected& e : cells) {
            SCOPED_TRACE(e.what);
            const harness::Cell c = s.cell(e.row, e.col);
            EXPECT_EQ(c.ch, e.ch) << s.screen_text();
            EXPECT_EQ(c.bold, e.bold);
            EXPECT_EQ(c.reverse, e.reverse);
            EXPECT_EQ(c.fg, -1);
            EXPECT_EQ(c.bg, -1);
        }
    };
    shown("status one", at_start);
    s.press(Key::down);
    shown("status two", after_down);
    s.press(Key::enter);
    const auto status = s.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A name holding ESC (1Bh) and BEL (07h) shows their glyphs; the bytes never reach the
// terminal as controls (the bell count stays 0, and the row is not cut short).
TEST(TerminalScreen, ControlBytesInVideoMemoryShowAsGlyphs)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.row_text(18), "                      dir←•name");
    EXPECT_EQ(s.bells(), 0);
}

// Centred in a larger terminal; in a smaller one the window shows what the latest update
// changed: the demo's first frame changes rows 5-24 and columns 0-59, which just fit 60 x 20.
TEST(TerminalScreen, CentredInALargerTerminalFollowingTheDrawingInASmallerOne)
{
    const struct {
        int rows, cols;
        int frame_row, frame_col;  // where the frame's top-left corner (5, 20) lands
        int key_row, key_col;      // where the key line (24, 0) lands
    } cases[] = {{30, 100, 7, 30, 26, 10}, {20, 60, 0, 20, 19, 0}, {25, 80, 5, 20, 24, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
        Session s = demo({}, sized(c.rows, c.cols));
        ASSERT_TRUE(s.wait_idle());
        EXPECT_EQ(s.cell(c.frame_row, c.frame_col).ch, U'╔');
        EXPECT_EQ(s.cell(c.frame_row, c.frame_col + 39).ch, U'╗');
        if (c.frame_col > 0) {
            EXPECT_EQ(s.cell(c.frame_row, c.frame_col - 1).ch, U' ');
        }
        EXPECT_EQ(s.row_text(c.key_row).substr(std::size_t(c.key_col)), "key 0: none");
    }
}

TEST(TerminalScreen, FollowsAResizedTerminal)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.resize(30, 100);
    ASSERT_TRUE(s.wait_for([&] { return s.cell(7, 30).ch == U'╔'; }));
    EXPECT_EQ(s.cell(5, 20).ch, U' ');
}

TEST(TerminalScreen, CursorFollowsTheBiosCursor)
{
    Session hidden = demo();
    ASSERT_TRUE(hidden.wait_idle());
    EXPECT_FALSE(hidden.cursor_visible());

    Session shown = demo({"--cursor"});
    ASSERT_TRUE(shown.wait_idle());
    EXPECT_TRUE(shown.cursor_visible());
    EXPECT_EQ(shown.cursor(), (harness::Position{20, 10}));
    shown.send("h");
    ASSERT_TRUE(shown.wait_idle());
    EXPECT_FALSE(shown.cursor_visible());
    shown.send("h");
    ASSERT_TRUE(shown.wait_idle());
    EXPECT_TRUE(shown.cursor_visible());
    EXPECT_EQ(shown.cursor(), (harness::Position{20, 10}));
}

// Outside UTF-8 the frame is drawn with the terminal's line-drawing set (double lines become
// single ones), and nothing undrawable is sent raw.
TEST(TerminalScreen, LineDrawingFallbackOutsideUtf8)
{
    harness::Options o;
    o.locale = "C";
    Session s = demo({}, o);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.cell(5, 20).ch, U'┌');
    EXPECT_EQ(s.cell(5, 21).ch, U'─');
    EXPECT_EQ(s.cell(6, 20).ch, U'│');
    EXPECT_EQ(s.cell(15, 59).ch, U'┘');
    EXPECT_EQ(s.row_text(7).substr(20), "│ item 2                               │");
    const std::string name = s.row_text(18);
    EXPECT_EQ(name.substr(0, 25), "                      dir");
    EXPECT_EQ(name.substr(name.size() - 4), "name");
    EXPECT_EQ(s.bells(), 0);
}

TEST(TerminalScreen, MonochromeMemoryAsAnMdaShowsIt)
{
    Session s = demo({"--mono"});
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.cell(5, 20).ch, U'╔');
    const struct {
        int row, col;
        int fg, bg;
        bool underline, reverse;
    } cases[] = {
        {5, 20, 7, 0, false, false},   // 17h: normal
        {6, 22, 15, 0, false, false},  // 4Fh: intense
        {19, 22, 7, 0, true, false},   // 01h: underline
        {19, 30, 7, 0, false, true},   // 70h: reverse
    };
    for (const auto& c : cases) {
        const harness::Cell cell = s.cell(c.row, c.col);
        EXPECT_EQ(cell.fg, c.fg) << c.row << "," << c.col;
        EXPECT_EQ(cell.bg, c.bg) << c.row << "," << c.col;
        EXPECT_EQ(cell.underline, c.underline) << c.row << "," << c.col;
        EXPECT_EQ(cell.reverse, c.reverse) << c.row << "," << c.col;
    }
}

TEST(TerminalScreen, SpeakerRingsTheBell)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.send("b");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.bells(), 1);
}

// ---- Keys ----

TEST(TerminalKeys, KeysReachTheLibraryAsPcKeys)
{
    const struct {
        const char* name;
        Key key;
        unsigned modifiers;
        int code;
    } cases[] = {
        {"Up", Key::up, 0, -72},
        {"Down", Key::down, 0, -80},
        {"Left", Key::left, 0, -75},
        {"Right", Key::right, 0, -77},
        {"Home", Key::home, 0, -71},
        {"End", Key::end, 0, -79},
        {"PgUp", Key::page_up, 0, -73},
        {"PgDn", Key::page_down, 0, -81},
        {"Tab", Key::tab, 0, 9},
        {"Shift+Tab", Key::tab, harness::shift, -15},
        {"Enter", Key::enter, 0, 13},
        {"F10", Key::f10, 0, -68},
        {"Ctrl+Right", Key::right, harness::ctrl, -116},
    };
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    int n = 0;
    for (const auto& c : cases) {
        s.press(c.key, c.modifiers);
        ASSERT_TRUE(s.wait_idle()) << c.name;
        EXPECT_EQ(key_line(s), "key " + std::to_string(++n) + ": " + std::to_string(c.code))
            << c.name;
    }
    for (const char letter : std::string("aZ7")) {
        s.send(std::string(1, letter));
        ASSERT_TRUE(s.wait_idle());
        EXPECT_EQ(key_line(s), "key " + std::to_string(++n) + ": " + std::to_string(int(letter)));
    }
    s.send("\x1bx");  // Alt+X as xterm sends it: Esc and the letter together
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(key_line(s), "key " + std::to_string(++n) + ": -45");
    s.send("\xc3\xa9");  // e acute, UTF-8: no key of its own, code page 437 byte 82h
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(key_line(s), "key " + std::to_string(++n) + ": 130");
}

// More keys at once than the BIOS ring holds (15): none is lost, the rest wait in the
// terminal until the ring has room.
TEST(TerminalKeys, APasteLongerThanTheKeyboardRingLosesNothing)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.send("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");  // no key of the demo's own
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(key_line(s), "key 36: 57");
}

TEST(TerminalKeys, BarMovesWithTheArrows)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.press(Key::down);
    ASSERT_TRUE(s.wait_idle());
    s.press(Key::down);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.cell(6, 22).bg, 4);
    EXPECT_EQ(s.cell(8, 22).bg, 1);
    EXPECT_EQ(s.cell(8, 22).fg, 15);
}

// Esc alone is taken within the Esc delay, not after ncurses' default second.
TEST(TerminalKeys, EscapeAloneArrivesQuickly)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    const auto start = std::chrono::steady_clock::now();
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for([&] { return key_line(s) == "key 1: 27"; }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(100));
    ASSERT_TRUE(s.wait_idle());
    // The idle wait knows about the Esc delay too.
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(key_line(s), "key 2: 27");
}

TEST(TerminalKeys, CtrlCIsAKeyWithTheHooksCtrlBackslashIsBreak)
{
    Session hooked = demo({"--hooks"});
    ASSERT_TRUE(hooked.wait_idle());
    hooked.press_ctrl('c');
    ASSERT_TRUE(hooked.wait_idle());
    EXPECT_EQ(key_line(hooked), "key 1: 31");
    hooked.press_ctrl('\\');
    ASSERT_TRUE(hooked.wait_idle());
    EXPECT_EQ(key_line(hooked), "key 2: -3");
    EXPECT_TRUE(hooked.running());

    Session plain = demo();
    ASSERT_TRUE(plain.wait_idle());
    plain.press_ctrl('c');
    ASSERT_TRUE(plain.wait_idle());
    EXPECT_EQ(key_line(plain), "key 1: -3");
    EXPECT_TRUE(plain.running());
}

TEST(TerminalKeys, CtrlZIsIgnoredOnTheScreen)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.press_ctrl('z');
    ASSERT_TRUE(s.wait_idle());
    s.send("a");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(key_line(s), "key 1: 97");
    EXPECT_TRUE(s.alternate_screen());
}

// ---- Leaving the screen ----

TEST(TerminalRestore, AfterANormalExit)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.send("q");
    const auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    expect_restored(s);
    EXPECT_NE(s.screen_text().find("demo done"), std::string::npos);
}

// Every signal whose default action ends the process, the real-time ones included: the
// terminal back, then the process ended by that signal, so that the shell can tell.
TEST(TerminalRestore, AfterEachFatalSignal)
{
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,  SIGSEGV, SIGABRT,
                                SIGBUS,  SIGILL,  SIGFPE,  SIGTRAP,  SIGSYS,  SIGUSR1,
                                SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,  SIGXFSZ, SIGVTALRM,
                                SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig += SIGRTMAX - SIGRTMIN)
        signals.push_back(sig);
    for (const int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        Session s = demo();
        ASSERT_TRUE(s.wait_idle());
        ASSERT_TRUE(s.alternate_screen());
        s.signal(sig);
        const auto status = s.wait_exit();
        ASSERT_TRUE(status.has_value());
        expect_restored(s);
        if (sanitizer_reports(sig))
            continue;  // its handler ran after ours, and exits 1
        EXPECT_TRUE(WIFSIGNALED(*status));
        EXPECT_EQ(WTERMSIG(*status), sig);
    }
}

// Output to standard output while the screen is up goes to the main screen; the next
// screen access comes back to the alternate screen with everything redrawn.
TEST(TerminalRestore, SuspendedForOutputAndBack)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.send("s");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.alternate_screen());
    EXPECT_EQ(s.row_text(22), "back");
    EXPECT_EQ(s.cell(5, 20).ch, U'╔');
    s.send("q");
    ASSERT_TRUE(s.wait_exit().has_value());
    expect_restored(s);
    EXPECT_NE(s.screen_text().find("printed on the main screen"), std::string::npos);
}

// Under a shell with job control a stop really stops: the shell's prompt is on the main
// screen, and after fg the screen is back, repainted, taking keys.
TEST(TerminalRestore, StoppedAsAJobAndBroughtBack)
{
    harness::Options o;
    o.environment = {"PS1=$ "};
    Session s({"bash", "--norc", "--noprofile", "-i"}, o);
    ASSERT_TRUE(s.wait_idle());
    s.send(std::string(TERMINAL_DEMO) + "\r");
    ASSERT_TRUE(s.wait_for([&] { return s.alternate_screen() && s.cell(5, 20).ch == U'╔'; }));
    ASSERT_TRUE(s.wait_idle());
    const pid_t job = s.foreground_group();
    ASSERT_GT(job, 0);
    ASSERT_NE(job, s.pid());
    kill(-job, SIGTSTP);
    ASSERT_TRUE(s.wait_for([&] { return s.foreground_group() == s.pid(); }));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_NE(s.screen_text().find("Stopped"), std::string::npos);
    s.send("fg\r");
    ASSERT_TRUE(s.wait_for([&] { return s.foreground_group() == job; }));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.alternate_screen());
    EXPECT_EQ(s.cell(5, 20).ch, U'╔');
    EXPECT_EQ(s.cell(6, 22).bg, 1);
    EXPECT_FALSE(s.cursor_visible());
    s.send("a");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(key_line(s), "key 1: 97");
    s.send("q");
    ASSERT_TRUE(s.wait_for([&] { return s.foreground_group() == s.pid(); }));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_FALSE(s.alternate_screen());
}

// Outside job control a stop is discarded by the kernel; the screen still goes down and
// comes back whole on continue, keys still raw.
TEST(TerminalRestore, StopAndContinue)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    s.signal(SIGTSTP);
    s.signal(SIGCONT);
    s.send("a");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.alternate_screen());
    EXPECT_EQ(s.cell(5, 20).ch, U'╔');
    EXPECT_EQ(key_line(s), "key 1: 97");
    EXPECT_FALSE(s.modes().c_lflag & ICANON);
}

// ---- Idle ----

// Waiting for a key costs next to nothing, yet a key is taken at once.
TEST(TerminalIdle, WaitingForAKeyUsesUnderOnePercentOfACore)
{
    Session s = demo();
    ASSERT_TRUE(s.wait_idle());
    auto cpu_us = [&] {
        const std::string line = s.row_text(23);
        return line.rfind("cpu ", 0) == 0 ? std::stoll(line.substr(4)) : -1LL;
    };
    s.send("u");
    ASSERT_TRUE(s.wait_idle());
    const long long before = cpu_us();
    ASSERT_GE(before, 0);
    sleep(2);
    const auto start = std::chrono::steady_clock::now();
    s.send("u");
    ASSERT_TRUE(s.wait_for([&] { return key_line(s) == "key 2: 117"; }));
    const auto latency = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(s.wait_idle());
    const long long after = cpu_us();
    EXPECT_LT(after - before, 20000) << "CPU time over 2 s of waiting, in microseconds";
    EXPECT_LT(latency, std::chrono::milliseconds(100));
}

// ---- Standard output apart from the screen ----

// The screen is the controlling terminal, so standard output can go to a file while the
// screen shows; what is printed lands in the file, not on the screen.
TEST(TerminalOutput, StandardOutputRedirectedWhileTheScreenShows)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "terminal_demo_XXXXXX").string();
    char* path = pattern.data();
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    harness::Options o;
    o.environment = {std::string("OUT=") + path};
    Session s({"sh", "-c", std::string("exec ") + TERMINAL_DEMO + " > \"$OUT\""}, o);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.alternate_screen());
    EXPECT_EQ(s.cell(5, 20).ch, U'╔');
    s.send("q");
    ASSERT_TRUE(s.wait_exit().has_value());
    expect_restored(s);
    EXPECT_EQ(s.screen_text().find("demo done"), std::string::npos);
    FILE* out = std::fopen(path, "r");
    ASSERT_NE(out, nullptr);
    char line[64] = {};
    EXPECT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    unlink(path);
    EXPECT_STREQ(line, "demo done\n");
}

// ---- No terminal ----

// A terminal type without cursor addressing cannot show the screen: reported, not drawn.
TEST(TerminalAbsent, TerminalTypeThatCannotAddressTheCursor)
{
    for (const char* term : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        harness::Options o;
        o.term = term;
        Session s = demo({}, o);
        const auto status = s.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(WEXITSTATUS(*status), 2);
        EXPECT_FALSE(s.alternate_screen());
        expect_restored(s);
    }
}

// Without a controlling terminal the screen is not available and nothing waits for one.
TEST(TerminalAbsent, NoControllingTerminalIsReportedAtOnce)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        execl(TERMINAL_DEMO, TERMINAL_DEMO, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the demo waited for a terminal that is not there";
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
