// The pseudo-terminal session: forkpty, the child's output fed to a VTerm, keys encoded by
// libvterm for the terminal's current modes, and the idle wait over /proc.
#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

extern char** environ;

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

// The system calls a program waiting for its terminal sits in.
const std::set<long>& waiting_syscalls()
{
    static const std::set<long> calls = {
        SYS_read,       SYS_pselect6, SYS_ppoll, SYS_epoll_pwait,
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
#ifdef SYS_epoll_wait
        SYS_epoll_wait,
#endif
    };
    return calls;
}

// What /proc says about a process at one moment.
struct Sample {
    bool exists = false;
    bool waiting = false;    // blocked in one of waiting_syscalls()
    bool unbounded = false;  // ... with no time limit
    long syscall = -2;
    unsigned long long rchar = 0, wchar = 0, voluntary_switches = 0;
    bool operator==(const Sample&) const = default;
};

// Whether a waiting call has no time limit, from its arguments in /proc/PID/syscall: a
// timeout of -1 (poll, epoll_wait) or no timeout structure (ppoll, select, pselect6).
bool without_time_limit(long call, const unsigned long long* args)
{
    if (call == SYS_read)
        return true;
    if (call == SYS_ppoll)
        return args[2] == 0;
    if (call == SYS_pselect6)
        return args[4] == 0;
    if (call == SYS_epoll_pwait)
        return int(args[3]) < 0;
#ifdef SYS_poll
    if (call == SYS_poll)
        return int(args[2]) < 0;
#endif
#ifdef SYS_select
    if (call == SYS_select)
        return args[4] == 0;
#endif
#ifdef SYS_epoll_wait
    if (call == SYS_epoll_wait)
        return int(args[3]) < 0;
#endif
    return false;
}

std::string read_proc(pid_t pid, const char* what)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned long long field(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name);
    if (at == std::string::npos)
        return 0;
    return std::strtoull(text.c_str() + at + name.size(), nullptr, 10);
}

Sample sample(pid_t pid)
{
    Sample s;
    const std::string syscall = read_proc(pid, "syscall");
    const std::string io = read_proc(pid, "io");
    const std::string status = read_proc(pid, "status");
    if (syscall.empty() || io.empty() || status.empty())
        return s;
    s.exists = true;
    if (syscall.compare(0, 7, "running") != 0) {
        std::istringstream fields(syscall);
        fields >> s.syscall;
        unsigned long long args[6] = {};
        for (auto& a : args)
            fields >> std::hex >> a;
        s.waiting = waiting_syscalls().count(s.syscall) != 0;
        s.unbounded = s.waiting && without_time_limit(s.syscall, args);
    }
    s.rchar = field(io, "rchar:");
    s.wchar = field(io, "wchar:");
    s.voluntary_switches = field(status, "voluntary_ctxt_switches:");
    return s;
}

using Group = std::map<pid_t, Sample>;

Group sample_group(const std::vector<pid_t>& pids)
{
    Group g;
    for (pid_t pid : pids) {
        const Sample s = sample(pid);
        if (s.exists)
            g[pid] = s;
    }
    return g;
}

// Every process in a process group, from /proc/PID/stat (the group is the fifth field).
std::vector<pid_t> group_members(pid_t group)
{
    std::vector<pid_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = pid_t(std::stol(name));
        const std::string stat = read_proc(pid, "stat");
        const std::size_t paren = stat.rfind(')');
        if (paren == std::string::npos)
            continue;
        char state = 0;
        int parent = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + paren + 1, " %c %d %d", &state, &parent, &pgrp) == 3 &&
            pgrp == group)
            pids.push_back(pid);
    }
    return pids;
}

// The group waits for input: each member blocked waiting for input or for a child of its
// own, and at least one waiting for input.
bool group_waiting(const Group& g)
{
    bool reader = false;
    for (const auto& [pid, s] : g) {
        if (s.waiting) {
            reader = true;
            continue;
        }
        if (s.syscall != SYS_wait4 && s.syscall != SYS_waitid)
            return false;
    }
    return reader;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::vector<std::string> child_environment(const Options& o)
{
    std::map<std::string, std::string> env;
    const char* path = std::getenv("PATH");
    const char* home = std::getenv("HOME");
    env["PATH"] = path ? path : "/usr/bin:/bin";
    env["HOME"] = home ? home : "/";
    env["TERM"] = o.term;
    if (!o.locale.empty())
        env["LANG"] = env["LC_ALL"] = o.locale;
    for (const std::string& entry : o.environment) {
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(name + "=" + value);
    return out;
}

int vterm_key(Key key)
{
    switch (key) {
    case Key::up: return VTERM_KEY_UP;
    case Key::down: return VTERM_KEY_DOWN;
    case Key::left: return VTERM_KEY_LEFT;
    case Key::right: return VTERM_KEY_RIGHT;
    case Key::home: return VTERM_KEY_HOME;
    case Key::end: return VTERM_KEY_END;
    case Key::page_up: return VTERM_KEY_PAGEUP;
    case Key::page_down: return VTERM_KEY_PAGEDOWN;
    case Key::insert: return VTERM_KEY_INS;
    case Key::del: return VTERM_KEY_DEL;
    case Key::tab: return VTERM_KEY_TAB;
    case Key::enter: return VTERM_KEY_ENTER;
    case Key::escape: return VTERM_KEY_ESCAPE;
    case Key::backspace: return VTERM_KEY_BACKSPACE;
    default: return VTERM_KEY_FUNCTION(int(key) - int(Key::f1) + 1);
    }
}

}  // namespace

struct Session::Impl {
    Options options;
    pid_t child = -1;
    int master = -1;
    bool exited = false;
    int status = 0;
    rusage usage{};
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    Position cursor;
    bool cursor_visible = true;
    bool alternate = false;
    int bells = 0;
    std::size_t received = 0;
    // What was sent since the last idle wait, to check that the child has read it.
    std::size_t sent = 0;
    Group before_send;
    bool lone_escape = false;
    std::optional<unsigned long long> escape_mark;
    // Keys are encoded by libvterm; its replies to the child's queries go back to the child.
    bool capturing = false;
    std::string captured;

    // Writes all of `bytes`, waiting for room while the child is slow to read; gives up at
    // the timeout. Does not read: it also runs inside libvterm's callbacks.
    void write_all(std::string_view bytes)
    {
        const auto end = deadline();
        while (!bytes.empty() && Clock::now() < end) {
            const ssize_t n = ::write(master, bytes.data(), bytes.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                pollfd p{master, POLLOUT, 0};
                poll(&p, 1, 10);
                continue;
            }
            if (n <= 0)
                return;
            bytes.remove_prefix(std::size_t(n));
        }
    }

    // Reads whatever the child has written; the kernel hands over all of it once the child
    // has returned from its write calls.
    void drain()
    {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            received += std::size_t(n);
            vterm_input_write(vt, buffer, std::size_t(n));
        }
    }

    void wait_for_output(int ms)
    {
        pollfd p{master, POLLIN, 0};
        poll(&p, 1, ms);
        drain();
    }

    // The one wait loop of the session: reads the terminal and looks again, waiting up to
    // `poll_ms` for output between looks, until `ready` holds, the child has ended (its last
    // output read) or the timeout has passed.
    enum class Wait { ready, exited, timed_out };
    Wait wait_until(const std::function<bool()>& ready, int poll_ms)
    {
        const auto end = deadline();
        for (;;) {
            drain();
            if (reap()) {
                drain();
                return Wait::exited;
            }
            if (ready())
                return Wait::ready;
            if (Clock::now() > end)
                return Wait::timed_out;
            wait_for_output(poll_ms);
        }
    }

    bool reap()
    {
        if (exited)
            return true;
        const pid_t r = wait4(child, &status, WNOHANG, &usage);
        if (r == child)
            exited = true;
        return exited;
    }

    // The processes that read the terminal: its foreground process group (a shell and the
    // command it waits for, or the stages of a pipeline), or the child alone.
    Group foreground() const
    {
        const pid_t group = tcgetpgrp(master);
        if (group <= 0)
            return sample_group({child});
        return sample_group(group_members(group));
    }

    // The input sent since the last idle wait has been read: the group's rchar has grown by
    // as much (or a member that was there has gone, taking its count with it).
    bool input_consumed(const Group& now)
    {
        if (sent == 0)
            return true;
        unsigned long long read = 0, slept = 0;
        for (const auto& [pid, before] : before_send)
            if (now.count(pid) == 0)
                return true;
        for (const auto& [pid, after] : now) {
            const auto before = before_send.find(pid);
            read += after.rchar - (before == before_send.end() ? 0 : before->second.rchar);
            slept += after.voluntary_switches -
                     (before == before_send.end() ? 0 : before->second.voluntary_switches);
        }
        if (read < sent)
            return false;
        if (!lone_escape)
            return true;
        // A lone Esc is read, then the reader waits the Esc delay for a sequence to follow,
        // which looks idle. A wait with no time limit is no such delay; otherwise the first
        // time the reader is seen waiting after reading the Esc only marks its count of
        // sleeps, and it must have slept again since, to have acted on the Esc.
        for (const auto& [pid, after] : now)
            if (after.unbounded)
                return true;
        if (!escape_mark) {
            escape_mark = slept;
            return false;
        }
        return slept > *escape_mark;
    }

    bool idle_now()
    {
        const Group a = foreground();
        if (!group_waiting(a) || !input_consumed(a))
            return false;
        drain();
        const Group b = foreground();
        if (!(a == b))
            return false;
        const bool only_child = b.size() == 1 && b.begin()->first == child;
        return !options.output_only_to_terminal || !only_child ||
               received >= b.begin()->second.wchar;
    }

    // On a timeout, what the foreground group was doing, for the test's log.
    void report_timeout(const char* what) const
    {
        std::fprintf(stderr, "harness: %s timed out, %zu bytes sent since the last idle wait\n",
                     what, sent);
        for (const auto& [pid, s] : foreground())
            std::fprintf(stderr, "  pid %d syscall %ld rchar %llu wchar %llu switches %llu\n",
                         int(pid), s.syscall, s.rchar, s.wchar, s.voluntary_switches);
        std::fprintf(stderr, "  received %zu bytes\n", received);
    }

    Clock::time_point deadline() const { return Clock::now() + options.timeout; }

    static int on_damage(VTermRect, void*) { return 1; }
    static int on_move_cursor(VTermPos pos, VTermPos, int visible, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        self->cursor = {pos.row, pos.col};
        (void)visible;
        return 1;
    }
    static int on_property(VTermProp prop, VTermValue* value, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (prop == VTERM_PROP_ALTSCREEN)
            self->alternate = value->boolean;
        if (prop == VTERM_PROP_CURSORVISIBLE)
            self->cursor_visible = value->boolean;
        return 1;
    }
    static int on_bell(void* user)
    {
        ++static_cast<Impl*>(user)->bells;
        return 1;
    }
    static void on_output(const char* bytes, std::size_t length, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (self->capturing)
            self->captured.append(bytes, length);
        else
            self->write_all(std::string_view(bytes, length));
    }

    void start_vterm()
    {
        vt = vterm_new(options.rows, options.cols);
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, on_output, this);
        screen = vterm_obtain_screen(vt);
        static const VTermScreenCallbacks callbacks = {
            on_damage, nullptr, on_move_cursor, on_property, on_bell, nullptr, nullptr, nullptr};
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }

    [[noreturn]] static void exec_child(const std::vector<std::string>& argv, const Options& o)
    {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig)
            std::signal(sig, SIG_DFL);
        if (!o.directory.empty() && chdir(o.directory.c_str()) != 0)
            _exit(126);
        std::vector<std::string> env = child_environment(o);
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        environ = envp.data();
        execvp(args[0], args.data());
        _exit(127);
    }
};

Session::Session(const std::vector<std::string>& argv, const Options& options) : impl_(new Impl)
{
    if (argv.empty())
        throw std::invalid_argument("harness::Session: no program");
    impl_->options = options;
    impl_->start_vterm();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    const pid_t pid = forkpty(&impl_->master, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid == 0)
        Impl::exec_child(argv, options);
    impl_->child = pid;
    fcntl(impl_->master, F_SETFL, fcntl(impl_->master, F_GETFL) | O_NONBLOCK);
    fcntl(impl_->master, F_SETFD, FD_CLOEXEC);
}

Session::~Session()
{
    const pid_t job = foreground_group();
    if (job > 0 && job != impl_->child)
        kill(-job, SIGKILL);  // a job the child's shell ran
    if (!impl_->reap()) {
        kill(-impl_->child, SIGKILL);
        waitpid(impl_->child, &impl_->status, 0);
    }
    close(impl_->master);
    vterm_free(impl_->vt);
    delete impl_;
}

void Session::send(std::string_view bytes)
{
    Impl& s = *impl_;
    s.drain();
    if (s.sent == 0) {
        s.before_send = s.foreground();
    }
    s.lone_escape = bytes == "\x1b";  // the last write decides: see input_consumed()
    s.escape_mark.reset();
    s.sent += bytes.size();
    for (;;) {  // one write(), so that the child reads a key sequence whole
        const ssize_t n = ::write(s.master, bytes.data(), bytes.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            s.wait_for_output(1);
            continue;
        }
        if (n > 0 && std::size_t(n) < bytes.size())
            s.write_all(bytes.substr(std::size_t(n)));
        return;
    }
}

void Session::press(Key key, unsigned modifiers)
{
    Impl& s = *impl_;
    s.capturing = true;
    s.captured.clear();
    vterm_keyboard_key(s.vt, VTermKey(vterm_key(key)), VTermModifier(modifiers));
    s.capturing = false;
    send(s.captured);
}

void Session::press_ctrl(char letter)
{
    const char byte = char(letter & 0x1F);
    send(std::string_view(&byte, 1));
}

bool Session::type(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        send(text.substr(i, n));
        if (!wait_idle())
            return false;
        i += n;
    }
    return true;
}

bool Session::wait_idle()
{
    Impl& s = *impl_;
    const Impl::Wait end = s.wait_until([&] { return s.idle_now(); }, 1);
    if (end == Impl::Wait::timed_out)
        s.report_timeout("wait_idle");
    if (end != Impl::Wait::ready)
        return false;
    s.sent = 0;
    s.lone_escape = false;
    return true;
}

bool Session::wait_for(const std::function<bool()>& condition)
{
    const Impl::Wait end = impl_->wait_until(condition, 1);
    return end == Impl::Wait::ready || (end == Impl::Wait::exited && condition());
}

std::optional<int> Session::wait_exit()
{
    Impl& s = *impl_;
    if (s.wait_until([] { return false; }, 2) != Impl::Wait::exited)
        return std::nullopt;
    return s.status;
}

void Session::signal(int sig)
{
    if (!impl_->reap())
        kill(impl_->child, sig);
}

void Session::resize(int rows, int cols)
{
    Impl& s = *impl_;
    s.drain();
    s.options.rows = rows;
    s.options.cols = cols;
    vterm_set_size(s.vt, rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(s.master, TIOCSWINSZ, &size);
}

Cell Session::cell(int row, int col) const
{
    VTermScreenCell c{};
    Cell out;
    if (!vterm_screen_get_cell(impl_->screen, VTermPos{row, col}, &c))
        return out;
    out.ch = c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
    auto colour = [](const VTermColor& v, bool is_default) {
        if (is_default)
            return -1;
        return VTERM_COLOR_IS_INDEXED(&v) ? int(v.indexed.idx) : -2;
    };
    out.fg = colour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
    out.bg = colour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.underline = c.attrs.underline != 0;
    out.reverse = c.attrs.reverse;
    return out;
}

std::string Session::row_text(int row) const
{
    std::string out;
    std::size_t kept = 0;
    for (int col = 0; col < impl_->options.cols; ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(impl_->screen, VTermPos{row, col}, &c);
        if (c.chars[0] == std::uint32_t(-1))
            continue;  // right half of a wide character
        const char32_t ch = c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
        append_utf8(out, ch);
        if (ch != U' ')
            kept = out.size();
    }
    out.resize(kept);
    return out;
}

std::string Session::screen_text() const
{
    std::string out;
    std::size_t kept = 0;
    for (int row = 0; row < impl_->options.rows; ++row) {
        const std::string text = row_text(row);
        out += text;
        if (!text.empty())
            kept = out.size();
        out += '\n';
    }
    out.resize(kept);
    return out;
}

Position Session::cursor() const { return impl_->cursor; }
bool Session::cursor_visible() const { return impl_->cursor_visible; }
bool Session::alternate_screen() const { return impl_->alternate; }
int Session::bells() const { return impl_->bells; }
int Session::rows() const { return impl_->options.rows; }
int Session::cols() const { return impl_->options.cols; }
pid_t Session::pid() const { return impl_->child; }
pid_t Session::foreground_group() const
{
    const pid_t group = tcgetpgrp(impl_->master);
    return group > 0 ? group : -1;
}
bool Session::running() const { return !impl_->reap(); }
std::size_t Session::bytes_received() const { return impl_->received; }
const rusage& Session::child_usage() const { return impl_->usage; }

termios Session::modes() const
{
    termios t{};
    tcgetattr(impl_->master, &t);
    return t;
}

std::string utf8(char32_t c)
{
    std::string out;
    append_utf8(out, c);
    return out;
}

}  // namespace harness
