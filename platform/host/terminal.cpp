// The controlling terminal as the emulated machine's display and keyboard: entering and
// leaving the screen, the machine_host hooks, key input, idle waits, and putting the terminal
// back on every way out (exit, fatal signals, job control).
#define _XOPEN_SOURCE_EXTENDED 1
#include "terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include "bios.h"
#include "large_tables.h"
#include "machine.h"
#include "terminal_draw.h"
#include "terminal_keys.h"

namespace {

enum class Screen { off, active, suspended, closed };
enum class Availability { unknown, yes, no };

struct Terminal {
    Availability availability = Availability::unknown;
    Screen screen = Screen::off;
    int fd = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;
    SCREEN* curses = nullptr;
    termios shell_modes{};
    std::map<int, std::pair<int, unsigned>> modified_keys;  // code -> base key, modifiers
    bool curses_holds_input = false;
};
Terminal tty;

// What the signal handlers may touch: plain data, set up before the screen starts.
volatile std::sig_atomic_t screen_shown = 0;    // the screen is up: restore on the way out
volatile std::sig_atomic_t screen_reenter = 0;  // continued after a stop: repaint
volatile std::sig_atomic_t window_changed = 0;  // SIGWINCH: new terminal size
int signal_fd = -1;
termios signal_shell_modes{};
termios signal_program_modes{};
char restore_bytes[512];
std::size_t restore_length = 0;

// ---- Availability --------------------------------------------------------------------

// A terminal is usable when /dev/tty opens and terminfo knows how to address its cursor.
bool probe_terminal()
{
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int error = 0;
    bool usable = isatty(fd) && setupterm(nullptr, fd, &error) == OK;
    if (usable) {
        usable = terminfo_string("cup") != nullptr;
        del_curterm(cur_term);
    }
    if (!usable) {
        close(fd);
        return false;
    }
    tty.fd = fd;
    signal_fd = fd;
    return true;
}

// ---- Restoring from signal handlers ----------------------------------------------------

// A terminfo string as the terminal takes it (padding markers removed), "" when absent.
std::string capability_bytes(const char* name)
{
    const char* s = terminfo_string(name);
    std::string bytes;
    if (s == nullptr)
        return bytes;
    for (; *s; ++s) {
        if (s[0] == '$' && s[1] == '<') {
            while (*s && *s != '>')
                ++s;
            if (!*s)
                break;
            continue;
        }
        bytes += *s;
    }
    return bytes;
}

// The bytes that take the terminal off the screen, written by a handler in one write(). The
// cursor is shown after leaving: some terminals save its visibility with the screen.
void prepare_restore_bytes()
{
    std::string bytes;
    for (const char* name : {"rmkx", "sgr0", "rmcup", "cnorm"})
        bytes += capability_bytes(name);
    restore_length = std::min(bytes.size(), sizeof restore_bytes);
    std::memcpy(restore_bytes, bytes.data(), restore_length);
}

void restore_from_handler()
{
    if (!screen_shown)
        return;
    screen_shown = 0;
    ssize_t ignored = write(signal_fd, restore_bytes, restore_length);
    (void)ignored;
    tcsetattr(signal_fd, TCSANOW, &signal_shell_modes);
}

void set_handler(int sig, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// What each fatal signal did before: its default action, or a handler of someone else's
// (a sanitizer's, a crash reporter's), which runs after the terminal is restored.
TAVO_LARGE_TABLE struct sigaction previous_actions[NSIG];

// Fatal signals: the terminal back as it was, then the signal's earlier action.
void on_fatal_signal(int sig)
{
    const int saved_errno = errno;
    restore_from_handler();
    sigaction(sig, &previous_actions[sig], nullptr);
    raise(sig);
    errno = saved_errno;
}

// Ctrl+C typed while the terminal is not in raw mode: what DOS hands to INT 23h. While the
// program has taken INT 23h over (the library's hooks, also while a path-changer runs) it
// changes nothing; otherwise it ends the program as the signal would.
InterruptHandler dos_ctrl_c_vector = nullptr;  // the vector as the machine started

void on_interrupt_signal(int sig)
{
    if (get_vector(0x23) != dos_ctrl_c_vector)
        return;
    on_fatal_signal(sig);
}

// A stop: off the screen first; when continued, back to the screen's modes and a repaint.
void on_stop_signal(int sig)
{
    const int saved_errno = errno;
    const bool was_shown = screen_shown;
    restore_from_handler();
    set_handler(sig, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(sig);
    set_handler(sig, on_stop_signal);
    if (was_shown) {
        tcsetattr(signal_fd, TCSANOW, &signal_program_modes);
        screen_shown = 1;
        screen_reenter = 1;
    }
    errno = saved_errno;
}

// Continued after a stop that could not be caught (SIGSTOP): the shell may have reset the
// terminal, so the screen's modes go back and the screen is repainted.
void on_continue_signal(int)
{
    const int saved_errno = errno;
    if (screen_shown)
        tcsetattr(signal_fd, TCSANOW, &signal_program_modes);
    screen_reenter = 1;
    errno = saved_errno;
}

void on_window_change(int) { window_changed = 1; }

// Ctrl+C while the terminal is not in raw mode goes where DOS sends it, from the start: a
// path-changer may run before any screen, or without one. A Ctrl+C the user had ignored
// (a background job) stays ignored.
void install_interrupt_handler()
{
    sigaction(SIGINT, nullptr, &previous_actions[SIGINT]);
    if (previous_actions[SIGINT].sa_handler == SIG_IGN)
        return;
    struct sigaction interrupt {};
    interrupt.sa_handler = on_interrupt_signal;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = SA_RESTART;  // an ignored Ctrl+C must not fail a file call
    sigaction(SIGINT, &interrupt, nullptr);
}

// The other signals matter only once the screen is up (the terminal to restore, a repaint),
// so a command that shows none spends no system calls on them. Installed before ncurses
// starts, so that ncurses keeps its hands off them; a signal the user had ignored (nohup)
// stays ignored.
void install_screen_signal_handlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The ends of a run and the faults: whatever handled them before (a sanitizer's, a crash
    // reporter's) runs after the terminal is restored.
    const int fatal[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                         SIGBUS,  SIGILL, SIGFPE,  SIGTRAP, SIGSYS};
    for (int sig : fatal) {
        sigaction(sig, nullptr, &previous_actions[sig]);
        if (previous_actions[sig].sa_handler != SIG_IGN)
            set_handler(sig, on_fatal_signal);
    }
    // Every other signal whose default action ends the process. Some of them a part of the
    // program may use for itself (an interval timer's SIGALRM in the history lock's wait,
    // which puts its own handler in place while it waits and this one back after), so the
    // terminal's handler takes only those still at their default action: a handler found
    // there is someone's own, and a signal it handles does not end the run.
    std::vector<int> terminating = {SIGUSR1, SIGUSR2,   SIGALRM, SIGPIPE, SIGXCPU,
                                    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO};
#ifdef SIGPWR
    terminating.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    terminating.push_back(SIGSTKFLT);
#endif
#ifdef SIGEMT
    terminating.push_back(SIGEMT);
#endif
#ifdef SIGLOST
    terminating.push_back(SIGLOST);
#endif
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        terminating.push_back(sig);
#endif
    for (int sig : terminating) {
        sigaction(sig, nullptr, &previous_actions[sig]);
        if (previous_actions[sig].sa_handler == SIG_DFL)
            set_handler(sig, on_fatal_signal);
    }
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler == SIG_DFL)
        set_handler(SIGTSTP, on_stop_signal);
    set_handler(SIGCONT, on_continue_signal);
    set_handler(SIGWINCH, on_window_change);
}

// ---- Entering and leaving the screen ---------------------------------------------------

// The xterm modifier sequences (Shift, Ctrl, Alt with the grey keys) as terminfo's extended
// capabilities name them: kUP (Shift+Up), kUP3 (Alt+Up) ... kUP8.
void learn_modified_keys()
{
    const struct {
        const char* name;
        int key;
    } bases[] = {{"kUP", KEY_UP},    {"kDN", KEY_DOWN}, {"kLFT", KEY_LEFT},  {"kRIT", KEY_RIGHT},
                 {"kHOM", KEY_HOME}, {"kEND", KEY_END}, {"kPRV", KEY_PPAGE}, {"kNXT", KEY_NPAGE},
                 {"kIC", KEY_IC},    {"kDC", KEY_DC}};
    tty.modified_keys.clear();
    for (const auto& base : bases) {
        for (int parameter = 2; parameter <= 8; ++parameter) {
            char name[16];
            if (parameter == 2)
                std::snprintf(name, sizeof name, "%s", base.name);
            else
                std::snprintf(name, sizeof name, "%s%d", base.name, parameter);
            const char* sequence = terminfo_string(name);
            if (sequence == nullptr)
                continue;
            const int code = key_defined(sequence);
            if (code > 0)
                tty.modified_keys[code] = {base.key, xterm_modifiers(parameter)};
        }
    }
}

void configure_input()
{
    raw();  // Ctrl+C, Ctrl+\ and Ctrl+Z arrive as characters
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    typeahead(-1);  // no meta(): xterm would take its smm to send Alt+key as 8-bit bytes
    if (std::getenv("ESCDELAY") == nullptr)
        set_escdelay(25);
}

bool open_screen()
{
    install_screen_signal_handlers();
    tcgetattr(tty.fd, &tty.shell_modes);
    std::setlocale(LC_CTYPE, "");
    tty.out = fdopen(fcntl(tty.fd, F_DUPFD_CLOEXEC, 0), "w");
    tty.in = fdopen(fcntl(tty.fd, F_DUPFD_CLOEXEC, 0), "r");
    if (tty.in == nullptr || tty.out == nullptr)
        return false;
    tty.curses = newterm(nullptr, tty.out, tty.in);
    if (tty.curses == nullptr)
        return false;
    set_term(tty.curses);
    configure_input();
    draw_setup();
    prepare_restore_bytes();
    signal_shell_modes = tty.shell_modes;
    tcgetattr(tty.fd, &signal_program_modes);
    // Until it has been suspended once, ncurses flushes its output at every cursor movement
    // (a first frame took 55 write() calls). Leaving at once, before anything is drawn and
    // before keypad mode (which flushes too), makes every update from the first frame on a
    // single write(); update_screen() comes back.
    endwin();
    return true;
}

// ncurses leaves the screen; the cursor, whose visibility the drawing sends itself, is shown
// once the main screen is back (which may restore the visibility it had when it was left).
void leave_screen()
{
    if (isendwin())
        return;  // left already, and nothing drawn since
    endwin();
    const std::string show = capability_bytes("cnorm");
    ssize_t ignored = write(tty.fd, show.data(), show.size());
    (void)ignored;
    draw_invalidate();
}

// Draws. When ncurses is off the screen (at the first frame, and after a suspension) it
// comes back in the update, keypad mode with it; ncurses then sends keypad mode once more,
// in a write() of its own, when told of it (or it would at its first key read, inside the
// update of the first key).
void update_screen(bool full)
{
    if (!isendwin()) {
        draw_screen(full);
        return;
    }
    draw_send("smkx");
    draw_screen(true);
    keypad(stdscr, TRUE);
    static bool keys_learnt = false;  // the key table exists once keypad mode is on
    if (!keys_learnt) {
        keys_learnt = true;
        learn_modified_keys();
    }
}

void lose_terminal()
{
    screen_shown = 0;
    tty.screen = Screen::closed;
    tty.availability = Availability::no;
}

// A new terminal size: ncurses told of it, and everything drawn again at the new place.
void handle_resize()
{
    if (!window_changed || tty.screen != Screen::active)
        return;
    window_changed = 0;
    winsize size{};
    if (ioctl(tty.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    update_screen(true);
}

// The screen up, entering it or coming back to it. False when there is no terminal.
bool screen_enter()
{
    switch (tty.screen) {
    case Screen::active: return true;
    case Screen::closed: return false;
    case Screen::suspended:
        tty.screen = Screen::active;
        screen_shown = 1;
        clearok(curscr, TRUE);
        draw_invalidate();
        handle_resize();
        update_screen(true);
        return true;
    case Screen::off: break;
    }
    if (!terminal_available())
        return false;
    if (!open_screen()) {
        lose_terminal();
        return false;
    }
    // The first frame is drawn by the next refresh, with what the program has drawn by then.
    tty.screen = Screen::active;
    screen_shown = 1;
    draw_invalidate();
    return true;
}

// After a stop and continue: the alternate screen and keypad mode again, and a repaint.
void handle_reentry()
{
    if (!screen_reenter || tty.screen != Screen::active)
        return;
    screen_reenter = 0;
    // Ahead of the repaint, in the same write() (the restore showed the cursor first).
    draw_send("smcup");
    draw_send("smkx");
    // The restore reset the attributes and showed the cursor: ncurses is told so, lest it
    // skip sending what it thinks the terminal already has.
    draw_attributes_reset();
    clearok(curscr, TRUE);
    draw_invalidate();
    draw_screen(true);
}

// ---- Keys ----------------------------------------------------------------------------

void deliver_curses_key(int key)
{
    if (key == KEY_RESIZE) {
        update_screen(true);
        return;
    }
    const auto modified = tty.modified_keys.find(key);
    if (modified != tty.modified_keys.end())
        keystroke_deliver(
            keystroke_for_curses_key(modified->second.first, modified->second.second));
    else
        keystroke_deliver(keystroke_for_curses_key(key));
}

// Esc followed at once by a printable character is that character with Alt (the xterm
// "meta sends escape" form); ncurses has already waited for the rest of any Esc sequence.
void deliver_escape()
{
    wint_t next = 0;
    const int r = wget_wch(stdscr, &next);
    if (r == OK && next >= 0x20 && next < 0x7F) {
        PcKeystroke key = keystroke_for_character(next);
        key.modifiers |= key_alt;
        keystroke_deliver(key);
        return;
    }
    if (r == OK)
        unget_wch(wchar_t(next));
    if (r == KEY_CODE_YES)
        ungetch(int(next));
    keystroke_deliver(keystroke_for_character(0x1B));
}

// Whether the terminal has input, without reading it: a busy poll of the keyboard then costs
// one poll() when nothing was typed.
bool input_pending()
{
    if (tty.curses_holds_input)
        return true;
    pollfd p{tty.fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

void read_keys()
{
    if (!input_pending())
        return;
    tty.curses_holds_input = false;
    for (;;) {
        if (!keyboard_ring_has_room()) {
            tty.curses_holds_input = true;  // ncurses may have read ahead: ask it next time
            return;
        }
        wint_t c = 0;
        const int r = wget_wch(stdscr, &c);
        if (r == ERR)
            break;
        if (r == KEY_CODE_YES)
            deliver_curses_key(int(c));
        else if (c == 0x1B)
            deliver_escape();
        else
            keystroke_deliver(keystroke_for_character(c));
    }
}

// ---- The machine_host hooks ------------------------------------------------------------

// The keyboard is polled in busy loops, so the screen is refreshed from there at most every
// few milliseconds; idle_until() refreshes it before every wait.
constexpr std::int64_t pump_refresh_interval_ns = 5'000'000;

void host_pump_input()
{
    if (!screen_enter())
        return;
    static std::int64_t last_refresh_ns = 0;
    const std::int64_t now = machine_host.clock_ns();
    if (now - last_refresh_ns >= pump_refresh_interval_ns) {
        last_refresh_ns = now;
        terminal_refresh();
    }
    read_keys();
}

void sleep_ns(std::int64_t ns)
{
    timespec t{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void host_idle_until(std::int64_t deadline_ns)
{
    terminal_refresh();
    const std::int64_t wait_ns = deadline_ns - machine_host.clock_ns();
    if (wait_ns <= 0)
        return;
    if (tty.screen != Screen::active) {
        sleep_ns(wait_ns);
        return;
    }
    const std::int64_t ms = (wait_ns + 999999) / 1000000;
    pollfd p{tty.fd, POLLIN, 0};
    const int r = poll(&p, 1, ms > INT_MAX ? INT_MAX : int(ms));
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        lose_terminal();
}

// A wait for a key: the screen brought up to date, then poll() with no timeout, which input,
// a hang-up or a signal (a resize, a continue) ends. Without a terminal no key can come.
bool host_wait_input()
{
    terminal_refresh();
    if (tty.screen != Screen::active)
        return false;
    pollfd p{tty.fd, POLLIN, 0};
    const int r = poll(&p, 1, -1);
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        lose_terminal();
    return true;
}

void host_speaker(bool on, Word)
{
    if (!on)
        return;
    if (tty.screen == Screen::active) {
        beep();
    } else if (terminal_available()) {
        ssize_t ignored = write(tty.fd, "\a", 1);
        (void)ignored;
    }
}

void host_video_touched() { screen_enter(); }

}  // namespace

void terminal_install()
{
    static bool installed = false;
    machine_host.pump_input = host_pump_input;
    machine_host.idle_until = host_idle_until;
    machine_host.speaker = host_speaker;
    machine_host.video_touched = host_video_touched;
    machine_host.wait_input = host_wait_input;
    if (installed)
        return;
    installed = true;
    dos_ctrl_c_vector = get_vector(0x23);  // called once the BIOS is set up
    install_interrupt_handler();
    std::atexit(terminal_shutdown);
}

bool terminal_available()
{
    if (tty.availability == Availability::unknown)
        tty.availability = probe_terminal() ? Availability::yes : Availability::no;
    return tty.availability == Availability::yes;
}

void terminal_refresh()
{
    if (tty.screen != Screen::active)
        return;
    handle_reentry();
    handle_resize();
    update_screen(false);
}

void terminal_suspend()
{
    if (tty.screen != Screen::active)
        return;
    screen_shown = 0;
    leave_screen();
    tty.screen = Screen::suspended;
}

void terminal_shutdown()
{
    if (tty.screen == Screen::active) {
        screen_shown = 0;
        leave_screen();
    }
    if (tty.curses != nullptr) {
        delscreen(tty.curses);
        tty.curses = nullptr;
    }
    if (tty.in != nullptr)
        std::fclose(tty.in);
    if (tty.out != nullptr)
        std::fclose(tty.out);
    tty.in = tty.out = nullptr;
    tty.screen = Screen::closed;
}
