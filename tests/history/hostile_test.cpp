// Hostile history files and stuck runs, through the real program: a lock held by another
// run (and a pop-up that keeps it), NUL bytes, FIFOs, sockets, devices and directories in
// place of the history, a history behind a symbolic link, a hand-off file that cannot be
// written, PATH entries that are not absolute, and no HOME. Every run has a deadline: a run
// that blocks fails the test instead of hanging it. Each case checks the exit status, the
// messages, the history byte for byte and that no C:\TAVO.TMP is left.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../support/exec_line.h"
#include "../support/scratch_drive.h"
#include "exit_status.h"
#include "harness.h"

namespace {

using namespace std::string_literals;
using history_test::dos_lines;
using history_test::ScratchDrive;

const std::string banner = "TAVO 1.0 - change drive and directory, and back again";
const std::string h3 = dos_lines({"3 1", "C:\\Z", "C:\\Y", "C:\\X"});
const std::string read_dat = "\n\n*** Error reading file C:\\TAVO.DAT ***\n";
const std::string write_dat = "\n\n*** Error writing file C:\\TAVO.DAT ***\n";
const std::string read_tmp = "\n\n*** Error reading file C:\\TAVO.TMP ***\n";
constexpr int history_busy = exit_history_busy;
constexpr int cannot_open = exit_cannot_open;
constexpr int deadline_ms = 10000;

// What /A says before it records, in C:\Z.
std::string added(const std::vector<std::string>& arguments)
{
    return arguments[0] == "/A" ? "\nAdded directory C:\\Z to C:\\TAVO.DAT" : "";
}

struct Result {
    int status = -1;  // exit status; -1 when killed
    std::string out, err;
    double seconds = 0;
    bool timed_out = false;
};

// Runs `program` with exactly `environment` in `cwd`, without a terminal, killing it when
// it has not ended by the deadline. `meanwhile` is called with the child's id once it is
// started; with `interrupt_ignored` it starts with Ctrl+C ignored, as a background job.
Result run(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& cwd, std::vector<std::string> environment, int limit_ms = deadline_ms,
           const std::function<void(pid_t)>& meanwhile = nullptr, bool interrupt_ignored = false)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        std::abort();
    environment.push_back("PWD=" + cwd);
    const ExecLine line(program, arguments, std::move(environment));
    auto started = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        for (int fd : {out[0], out[1], err[0], err[1]})
            ::close(fd);
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(120);
        if (interrupt_ignored)
            ::signal(SIGINT, SIG_IGN);
        ::execve(line.program(), line.argv(), line.envp());
        ::_exit(121);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (meanwhile)
        meanwhile(child);
    Result result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open_pipes = 2;
    while (open_pipes > 0) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count();
        if (spent >= limit_ms) {
            result.timed_out = true;
            ::kill(child, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(limit_ms - spent)) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char chunk[4096];
            ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

std::string read_host(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_link(const std::string& path)
{
    char text[4096];
    ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    return n < 0 ? "" : std::string(text, static_cast<std::size_t>(n));
}

// The names in a host folder, sorted.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(listing))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Hostile : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* d : {"C:\\W", "C:\\X", "C:\\Y", "C:\\Z"})
            drive.make_directory(d);
    }
    std::string map() const { return drive.drive_map() + ";Z:=/"; }
    std::vector<std::string> environment(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> env{"TAVO_DRIVES=" + map(), "HOME=" + drive.root(),
                                     "PATH=/usr/bin:/bin", "LC_ALL=C"};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
    Result tavo(const std::vector<std::string>& arguments, const std::string& directory = "C:\\Z",
                const std::vector<std::string>& more = {}, int limit_ms = deadline_ms) const
    {
        return run(TAVO_PROGRAM, arguments, drive.host(directory), environment(more), limit_ms);
    }
    // The fault shim over the scratch drive (in a sanitizer build it loads before ASan).
    std::vector<std::string> shim_environment() const
    {
        return {"LD_PRELOAD=" FAULT_SHIM, "TAVO_FAULT_DIR=" + drive.root(),
                "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
    // The place (counted from 1) of the first file call named `call` that a clean change to
    // C:\W from C:\Z makes under the shim, or 0; the history is h3 again afterwards.
    int first_call(const std::string& call)
    {
        drive.put("C:\\TAVO.DAT", h3);
        std::string log = drive.root() + ".calls";
        std::vector<std::string> shim = shim_environment();
        Result clean = run(TAVO_SHARED, {"C:\\W"}, drive.host("C:\\Z"),
                           environment({shim[0], shim[1], shim[2], "TAVO_FAULT_LOG=" + log}));
        EXPECT_EQ(clean.status, 0);
        std::ifstream calls(log);
        std::string line;
        int at = 0;
        for (int k = 1; at == 0 && std::getline(calls, line); ++k)
            if (line.find(" " + call) != std::string::npos)
                at = k;
        ::unlink(log.c_str());
        drive.put("C:\\TAVO.DAT", h3);
        return clean.status == 0 ? at : 0;
    }
    // Holds the lock that every rewrite of the history takes (the directory's flock).
    int hold_lock(int kind = LOCK_EX) const
    {
        int fd = ::open(drive.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, kind), 0);
        return fd;
    }
    ScratchDrive drive;
};

// ---- Another run holds the lock: a bounded wait, then "history busy" --------------------

TEST_F(Hostile, HeldLockEndsEveryCommandWithHistoryBusyAfterTheWait)
{
    struct Case {
        std::vector<std::string> arguments;
        int lock_kind;  // what the other run holds
    };
    const Case cases[] = {{{"C:\\W"}, LOCK_EX},
                          {{"/A"}, LOCK_EX},
                          {{"/B"}, LOCK_EX},
                          {{"/S"}, LOCK_EX},
                          {{"C:\\W"}, LOCK_SH}};
    drive.put("C:\\TAVO.DAT", h3);
    for (const Case& c : cases) {
        int lock = hold_lock(c.lock_kind);
        Result r = tavo(c.arguments, "C:\\Z", {"TAVO_LOCK_WAIT=300"});
        ::close(lock);
        SCOPED_TRACE(c.arguments[0]);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, history_busy);
        EXPECT_EQ(r.out, banner + added(c.arguments) + write_dat);
        EXPECT_EQ(r.err, "tavo: another tavo holds the history in " + drive.root() +
                             "; waited 300 ms (TAVO_LOCK_WAIT)\n");
        EXPECT_GE(r.seconds, 0.3);
        EXPECT_LT(r.seconds, 3.0);
        EXPECT_EQ(drive.read("C:\\TAVO.DAT"), h3);
        EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
    }
}

// Where directories cannot be locked (NFS), the lock file waits the same way.
TEST_F(Hostile, HeldLockFileEndsWithHistoryBusyToo)
{
    drive.put("C:\\TAVO.DAT", h3);
    std::string lock_file = drive.root() + "/.tavo.lock";
    int lock = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    std::vector<std::string> shim = shim_environment();
    Result r = run(
        TAVO_SHARED, {"C:\\W"}, drive.host("C:\\Z"),
        environment({shim[0], shim[2], "TAVO_FAULT_NO_DIRECTORY_LOCK=1", "TAVO_LOCK_WAIT=300"}));
    ::close(lock);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, history_busy);
    EXPECT_EQ(r.out, banner + write_dat);
    EXPECT_EQ(r.err, "tavo: another tavo holds the history in " + drive.root() +
                         "; waited 300 ms (TAVO_LOCK_WAIT)\n");
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"), h3);
    EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
}

TEST_F(Hostile, DefaultWaitIsFiveSecondsAndALockLetGoMeanwhileIsTaken)
{
    drive.put("C:\\TAVO.DAT", h3);
    int lock = hold_lock();
    Result r = tavo({"C:\\W"}, "C:\\Z", {"TAVO_LOCK_WAIT=0"});  // no wait at all
    EXPECT_EQ(r.status, history_busy);
    EXPECT_LT(r.seconds, 1.0);
    EXPECT_EQ(r.err, "tavo: another tavo holds the history in " + drive.root() +
                         "; waited 0 ms (TAVO_LOCK_WAIT)\n");
    r = tavo({"C:\\W"});
    EXPECT_EQ(r.status, history_busy);
    EXPECT_GE(r.seconds, 5.0);
    EXPECT_LT(r.seconds, 8.0);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"), h3);

    // Let go after 200 ms of a 5 s wait: the run goes through at once.
    pid_t holder = ::fork();
    if (holder == 0) {
        ::usleep(200000);
        ::_exit(0);  // the lock goes with the descriptor
    }
    ::close(lock);  // the child keeps the inherited descriptor, and with it the lock
    r = tavo({"C:\\W"});
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_GE(r.seconds, 0.15);
    EXPECT_LT(r.seconds, 2.0);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"), dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
}

// Whether the run is blocked in flock, waiting for a lock.
bool blocked_in_flock(pid_t child)
{
    std::ifstream syscall("/proc/" + std::to_string(child) + "/syscall");
    long number = -1;
    return syscall >> number && number == SYS_flock;
}

// Ctrl+C's signal once the run waits for the lock (when it has not waited within 5 s, no
// signal: the run's own outcome then tells).
void interrupt_when_waiting(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!blocked_in_flock(child) && std::chrono::steady_clock::now() < deadline)
        ::usleep(500);
    if (blocked_in_flock(child))
        ::kill(child, SIGINT);
}

std::string not_understood(const std::string& quoted)
{
    return "tavo: TAVO_LOCK_WAIT " + quoted +
           ": the wait is a whole number of milliseconds from 0 to 999999999; waiting 5000 ms\n";
}

// Ctrl+C ends the wait at once: status 9, the history as it was. The wait is 20 s, past the
// run's deadline, so a run that ignores Ctrl+C fails the test. A value not understood is
// said and waits the default (never no wait at all: it would end before the signal, with
// "waited 0 ms"). A Ctrl+C the user had ignored stays ignored.
TEST_F(Hostile, CtrlCEndsTheWaitForTheLockAtOnce)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string wait;
        bool ignored;
        std::string said;  // on standard error before the last line
    };
    const Case cases[] = {
        {{"C:\\W"}, "20000", false, ""},
        {{"/A"}, "20000", false, ""},
        {{"/B"}, "20000", false, ""},
        {{"/S"}, "20000", false, ""},
        {{"C:\\W"}, "300ms", false, not_understood("\"300ms\"")},
        {{"C:\\W"}, "-1", false, not_understood("\"-1\"")},
        {{"C:\\W"}, "1000000000", false, not_understood("\"1000000000\"")},
        {{"C:\\W"}, "300", true, ""},
    };
    drive.put("C:\\TAVO.DAT", h3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " TAVO_LOCK_WAIT=" + c.wait + (c.ignored ? " ignored" : ""));
        int lock = hold_lock();
        Result r = run(TAVO_PROGRAM, c.arguments, drive.host("C:\\Z"),
                       environment({"TAVO_LOCK_WAIT=" + c.wait}), deadline_ms,
                       interrupt_when_waiting, c.ignored);
        ::close(lock);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, history_busy);
        EXPECT_EQ(r.out, banner + added(c.arguments) + write_dat);
        const std::string held = "tavo: another tavo holds the history in " + drive.root();
        EXPECT_EQ(r.err, c.said + held +
                             (c.ignored ? "; waited 300 ms (TAVO_LOCK_WAIT)\n"
                                        : "; Ctrl+C ended the wait\n"));
        EXPECT_EQ(drive.read("C:\\TAVO.DAT"), h3);
        EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
    }
}

// Without another holder the wait does not matter, but a value not understood is still said
// (once, as it may reach a terminal: quoted, other bytes as \xNN), and the run goes on.
TEST_F(Hostile, LockWaitNotUnderstoodIsSaidAndTheRunGoesOn)
{
    const struct {
        std::string wait;
        std::string said;
    } cases[] = {
        {"300", ""},
        {"0000000300", ""},
        {"", ""},
        {"abc", not_understood("\"abc\"")},
        {"1e3", not_understood("\"1e3\"")},
        {" 300", not_understood("\" 300\"")},
        {"3\x1B]0;x\a", not_understood("\"3\\x1B]0;x\\x07\"")},
        {"a\"b\\c", not_understood("\"a\\\"b\\\\c\"")},
        {"\xC3\xA9", not_understood("\"\\xC3\\xA9\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        drive.put("C:\\TAVO.DAT", h3);
        Result r = tavo({"C:\\W"}, "C:\\Z", {"TAVO_LOCK_WAIT=" + c.wait});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.said);
        EXPECT_EQ(drive.read("C:\\TAVO.DAT"),
                  dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
    }
}

// The pop-up of a fault in the middle of a rewrite keeps its run's lock; another run gives
// up after its wait, and Retry then finishes the rewrite on the state it left.
TEST_F(Hostile, PopUpKeepsTheLockAndRetryFinishesTheRewrite)
{
    std::vector<std::string> shim = shim_environment();
    // Where the rename falls among the file calls of this change.
    const int rename_at = first_call("rename");
    ASSERT_GT(rename_at, 0);

    harness::Options options;
    options.directory = drive.host("C:\\Z");
    options.environment =
        environment({shim[0], shim[1], shim[2], "TAVO_FAULT_AT=" + std::to_string(rename_at),
                     "TAVO_FAULT_MODE=fail_once", "TAVO_FAULT_ERRNO=EIO"});
    harness::Session s({TAVO_SHARED, "C:\\W"}, options);
    ASSERT_TRUE(s.wait_for([&] {
        return s.screen_text().find(" Hardware Problem ") != std::string::npos &&
               s.screen_text().find("Exit program") != std::string::npos;
    })) << s.screen_text();
    ASSERT_TRUE(s.wait_idle());

    Result other = tavo({"C:\\Y"}, "C:\\Z", {"TAVO_LOCK_WAIT=300"});
    EXPECT_EQ(other.status, history_busy);
    EXPECT_EQ(other.out, banner + write_dat);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"), h3);
    EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));

    s.send("r");
    auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"), dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
    EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
}

// ---- NUL bytes -----------------------------------------------------------------------

TEST_F(Hostile, NulByteInALineIsCopiedAndTheHeaderStaysTrue)
{
    drive.make_directory("C:\\a");
    drive.make_directory("C:\\b");
    drive.put("C:\\TAVO.DAT", "3 1\r\nC:\\a\0zz\r\nC:\\b\r\nC:\\\r\n"s);
    Result r = tavo({"..\\a"}, "C:\\b");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"),
              "5 1\r\nC:\\a\r\nC:\\b\r\nC:\\a\0zz\r\nC:\\b\r\nC:\\\r\n"s);
    EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
    r = tavo({"/B"}, "C:\\a");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"),
              "5 2\r\nC:\\a\r\nC:\\b\r\nC:\\a\0zz\r\nC:\\b\r\nC:\\\r\n"s);
}

// ---- Things that are not files in place of the history ---------------------------------

struct NotAFile {
    const char* name;
    const char* where;  // C:\TAVO.DAT or C:\TAVO.TMP
    void (*make)(const std::string& host_path);
    std::vector<std::string> arguments;
    std::string message;
};

void make_fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }
void make_directory(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }
void link_to_zero(const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }
void link_to_null(const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }
void make_socket(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

std::string kind_of(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return "missing";
    return S_ISFIFO(info.st_mode)   ? "fifo"
           : S_ISDIR(info.st_mode)  ? "directory"
           : S_ISSOCK(info.st_mode) ? "socket"
           : S_ISLNK(info.st_mode)  ? "link"
                                    : "file";
}

TEST_F(Hostile, AnythingButAFileIsRefusedBeforeTheSwapWithoutBlocking)
{
    const NotAFile cases[] = {
        {"FIFO as the history, change", "C:\\TAVO.DAT", make_fifo, {"C:\\W"}, read_dat},
        {"FIFO as the history, /B", "C:\\TAVO.DAT", make_fifo, {"/B"}, read_dat},
        {"FIFO as the history, /S", "C:\\TAVO.DAT", make_fifo, {"/S"}, read_dat},
        {"FIFO as the history, /A", "C:\\TAVO.DAT", make_fifo, {"/A"}, read_dat},
        {"FIFO left as C:\\TAVO.TMP", "C:\\TAVO.TMP", make_fifo, {"C:\\W"}, read_tmp},
        {"socket as the history", "C:\\TAVO.DAT", make_socket, {"C:\\W"}, read_dat},
        {"link to /dev/zero as the history", "C:\\TAVO.DAT", link_to_zero, {"C:\\W"}, read_dat},
        {"link to /dev/null as the history, /S", "C:\\TAVO.DAT", link_to_null, {"/S"}, read_dat},
        {"folder named TAVO.DAT", "C:\\TAVO.DAT", make_directory, {"C:\\W"}, read_dat},
        {"folder named TAVO.DAT, /B", "C:\\TAVO.DAT", make_directory, {"/B"}, read_dat},
        {"folder named TAVO.TMP", "C:\\TAVO.TMP", make_directory, {"C:\\W"}, read_tmp},
    };
    for (const NotAFile& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDrive place;
        for (const char* d : {"C:\\W", "C:\\Z"})
            place.make_directory(d);
        std::string other =
            std::string(c.where) == "C:\\TAVO.DAT" ? "C:\\TAVO.TMP" : "C:\\TAVO.DAT";
        if (other == "C:\\TAVO.DAT")
            place.put(other, h3);
        c.make(place.host(c.where));
        std::string kind = kind_of(place.host(c.where));
        Result r =
            run(TAVO_PROGRAM, c.arguments, place.host("C:\\Z"),
                {"TAVO_DRIVES=" + place.drive_map(), "PATH=/usr/bin:/bin", "LC_ALL=C"}, 5000);
        EXPECT_FALSE(r.timed_out) << "the run blocked";
        EXPECT_EQ(r.status, cannot_open);
        EXPECT_EQ(r.out, banner + added(c.arguments) + c.message);
        EXPECT_EQ(kind_of(place.host(c.where)), kind) << "nothing renamed";
        if (other == "C:\\TAVO.DAT")
            EXPECT_EQ(place.read("C:\\TAVO.DAT"), h3);
        else
            EXPECT_FALSE(place.exists("C:\\TAVO.TMP"));
    }
}

// When the old copy cannot be put back after a failure, a second line says where it is, and
// the next run puts it back.
TEST_F(Hostile, OldCopyThatCannotBePutBackIsReported)
{
    std::vector<std::string> shim = shim_environment();
    const int write_at = first_call("write");
    ASSERT_GT(write_at, 0);
    // ENOSPC from the write on: the rename back fails as well.
    Result r =
        run(TAVO_SHARED, {"C:\\W"}, drive.host("C:\\Z"),
            environment({shim[0], shim[1], shim[2], "TAVO_FAULT_AT=" + std::to_string(write_at),
                         "TAVO_FAULT_MODE=fail_from", "TAVO_FAULT_ERRNO=ENOSPC"}));
    EXPECT_EQ(r.status, cannot_open);
    EXPECT_EQ(r.out, banner + write_dat + "*** Old data file kept as C:\\TAVO.TMP ***\n");
    EXPECT_EQ(drive.read("C:\\TAVO.TMP"), h3);
    r = tavo({"/A"}, "C:\\W");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"), dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
    EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
}

// Another file put in the history's place after it was checked and before it is opened
// (the shim renames it there at the open): the file opened is not the one checked, so it
// is refused, and nothing is recorded into it.
TEST_F(Hostile, FileSwappedInAfterTheCheckIsRefused)
{
    std::vector<std::string> shim = shim_environment();
    const int open_at = first_call("open");
    ASSERT_GT(open_at, 0);
    const std::string lure_lines = dos_lines({"3 1", "C:\\X", "C:\\X", "C:\\X"});
    const std::string lure = drive.root() + "/LURE";
    ASSERT_TRUE(static_cast<bool>(std::ofstream(lure, std::ios::binary) << lure_lines));
    Result r = run(TAVO_SHARED, {"C:\\W"}, drive.host("C:\\Z"),
                   environment({shim[0], shim[1], shim[2], "TAVO_FAULT_AT=" + std::to_string(open_at),
                                "TAVO_FAULT_MODE=swap", "TAVO_FAULT_SWAP_IN=" + lure}));
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(::access(lure.c_str(), F_OK), 0) << "the shim swapped the file in";
    EXPECT_EQ(r.status, cannot_open);
    EXPECT_EQ(r.out, banner + read_dat);
    EXPECT_EQ(drive.read("C:\\TAVO.DAT"), lure_lines);
    EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
}

// ---- The hand-off file ----------------------------------------------------------------

TEST_F(Hostile, HandOffThatCannotBeWrittenIsReportedWithStatusFour)
{
    struct Case {
        std::string file;
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    // A FIFO is refused without blocking, whether or not something reads it (the reader
    // here never reads: a run that wrote to it, or waited for a reader, would be seen).
    const std::string fifo = drive.root() + "/cd-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {"/dev/full", {"C:\\W"}, cannot_open, "not a regular file"},
        {"/nonexistent/x", {"C:\\W"}, cannot_open, "No such file or directory"},
        {"/dev/full", {"/X"}, 2, "not a regular file"},  // already failed: kept
        {fifo, {"C:\\W"}, cannot_open, "not a regular file"},
        {fifo + " read", {"C:\\W"}, cannot_open, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.arguments[0]);
        drive.put("C:\\TAVO.DAT", h3);
        bool with_reader = c.file == fifo + " read";
        int reader = with_reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        std::string file = with_reader ? fifo : c.file;
        Result r = tavo(c.arguments, "C:\\Z", {"TAVO_CD_FILE=" + file}, 3000);
        if (reader >= 0) {
            char byte;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing written to the FIFO";
            ::close(reader);
        }
        EXPECT_FALSE(r.timed_out) << "the run blocked";
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "tavo: cannot write the hand-off file " + file +
                             " (TAVO_CD_FILE): " + c.error + "\n");
        EXPECT_FALSE(drive.exists("C:\\TAVO.TMP"));
    }
}

// A relative name is one in the folder the run started in, not in the one it changes to.
TEST_F(Hostile, RelativeHandOffNameIsInTheStartingFolder)
{
    drive.put("C:\\TAVO.DAT", h3);
    for (const char* name : {"cd-file", "./sub/cd-file"}) {
        SCOPED_TRACE(name);
        drive.make_directory("C:\\Z\\sub");
        drive.make_directory("C:\\W\\sub");
        Result r = tavo({"C:\\W"}, "C:\\Z", {"TAVO_CD_FILE="s + name});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string relative = std::string(name).substr(std::string(name)[0] == '.' ? 2 : 0);
        std::string written = read_host(drive.host("C:\\Z") + "/" + relative);
        EXPECT_EQ(written.substr(0, written.find('\n')), drive.host("C:\\W"));
        EXPECT_NE(::access((drive.host("C:\\W") + "/" + relative).c_str(), F_OK), 0);
    }
}

// ---- A history behind a symbolic link ------------------------------------------------

class Linked : public Hostile {
protected:
    void SetUp() override
    {
        Hostile::SetUp();
        drive.make_directory("C:\\SYNC");
        drive.make_directory("C:\\HOME");
        for (const char* d : {"C:\\HOME\\W", "C:\\HOME\\Z"})
            drive.make_directory(d);
    }
    // C: is the home folder, D: holds the synced folder the history links into.
    std::string linked_map(bool read_only = false) const
    {
        return "C:=" + drive.host("C:\\HOME") + ";D:=" + drive.host("C:\\SYNC") +
               (read_only ? ",ro" : "");
    }
    Result tavo_at_home(const std::vector<std::string>& arguments, bool read_only = false) const
    {
        return run(TAVO_PROGRAM, arguments, drive.host("C:\\HOME\\Z"),
                   {"TAVO_DRIVES=" + linked_map(read_only), "PATH=/usr/bin:/bin", "LC_ALL=C"});
    }
    std::string link() const { return drive.host("C:\\HOME\\TAVO.DAT"); }
};

TEST_F(Linked, RewriteHappensWhereTheLinkPointsAndTheLinkSurvives)
{
    struct Case {
        const char* target;  // name of the history in the synced folder
        const char* temp;    // its companion during a rewrite
        bool relative;       // the link is written relative to its folder
    };
    const Case cases[] = {{"TAVO.DAT", "TAVO.TMP", false},
                          {"history.txt", "history.TMP", true},
                          {"tavo-history", "tavo-history.TMP", false},
                          // Only the last extension is replaced; a name that ends in TMP
                          // already gets one more, never its own name.
                          {"tavo.hist.dat", "tavo.hist.TMP", false},
                          {"history.tmp", "history.tmp.TMP", true},
                          {"HISTORY.TMP", "HISTORY.TMP.TMP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string target = drive.host("C:\\SYNC") + "/" + c.target;
        std::string text = c.relative ? "../SYNC/"s + c.target : target;
        ::unlink(link().c_str());
        ASSERT_EQ(::symlink(text.c_str(), link().c_str()), 0);
        std::ofstream(target, std::ios::binary) << h3;
        Result r = tavo_at_home({"C:\\W"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_link(link()), text);
        EXPECT_EQ(read_host(target), dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
        EXPECT_FALSE(::access((drive.host("C:\\SYNC") + "/" + c.temp).c_str(), F_OK) == 0);
        EXPECT_FALSE(::access(drive.host("C:\\HOME\\TAVO.TMP").c_str(), F_OK) == 0);
        // /B rewrites the target too.
        r = tavo_at_home({"/B"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_link(link()), text);
        EXPECT_EQ(read_host(target), dos_lines({"4 2", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
        ::unlink(target.c_str());
    }
}

TEST_F(Linked, InterruptedRewriteIsRecoveredBesideTheTarget)
{
    struct Case {
        const char* target;
        const char* copy;  // the old copy an interrupted rewrite leaves beside it
    };
    const Case cases[] = {{"TAVO.DAT", "TAVO.TMP"},
                          {"tavo.hist.dat", "tavo.hist.TMP"},
                          {"history.tmp", "history.tmp.TMP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string synced = drive.host("C:\\SYNC");
        std::string target = synced + "/" + c.target;
        ::unlink(link().c_str());
        ASSERT_EQ(::symlink(target.c_str(), link().c_str()), 0);
        // Killed after the rename: only the old copy, beside the target; the link dangles.
        std::ofstream(synced + "/" + c.copy, std::ios::binary) << h3;
        Result r = tavo_at_home({"C:\\W"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_link(link()), target);
        EXPECT_EQ(read_host(target), dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
        EXPECT_EQ(entries(synced), std::vector<std::string>{c.target});
        ::unlink(target.c_str());
    }
}

// A synced folder whose name is not ASCII: one the code page holds (é), one DOS names by
// its alias (CJK). The rewrite and the recovery of an interrupted one happen beside the
// target all the same.
TEST_F(Linked, TargetInAFolderNamedOutsideAsciiIsRewrittenBesideIt)
{
    for (const char* folder : {"café", "同步"}) {
        SCOPED_TRACE(folder);
        const std::string synced = drive.host("C:\\SYNC") + "/" + folder;
        ASSERT_EQ(::mkdir(synced.c_str(), 0755), 0);
        const std::string target = synced + "/TAVO.DAT";
        const std::string temp = synced + "/TAVO.TMP";
        ::unlink(link().c_str());
        ASSERT_EQ(::symlink(target.c_str(), link().c_str()), 0);
        std::ofstream(target, std::ios::binary) << h3;
        Result r = tavo_at_home({"C:\\W"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_link(link()), target);
        EXPECT_EQ(read_host(target), dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
        EXPECT_NE(::access(temp.c_str(), F_OK), 0);
        EXPECT_NE(::access(drive.host("C:\\HOME\\TAVO.TMP").c_str(), F_OK), 0);
        // Killed after the rename: the old copy alone, beside the target.
        ASSERT_EQ(::rename(target.c_str(), temp.c_str()), 0);
        r = tavo_at_home({"/B"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_link(link()), target);
        EXPECT_EQ(read_host(target), dos_lines({"4 2", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}));
        EXPECT_NE(::access(temp.c_str(), F_OK), 0);
    }
}

// A target whose own name only an alias gives: the swap renames it away and creates the
// new history by name, which would make a file named by the alias beside it while the link
// dangled. Refused, with nothing renamed or created.
TEST_F(Linked, TargetNamedOnlyByAnAliasIsRefused)
{
    const std::string synced = drive.host("C:\\SYNC") + "/同步";
    ASSERT_EQ(::mkdir(synced.c_str(), 0755), 0);
    const std::string target = synced + "/历史.dat";
    ASSERT_EQ(::symlink(target.c_str(), link().c_str()), 0);
    std::ofstream(target, std::ios::binary) << h3;
    for (const char* command : {"C:\\W", "/B"}) {
        SCOPED_TRACE(command);
        Result r = tavo_at_home({command});
        EXPECT_EQ(r.status, cannot_open);
        EXPECT_EQ(r.out, banner + read_dat);
        EXPECT_EQ(read_host(target), h3);
        EXPECT_EQ(read_link(link()), target);
        EXPECT_EQ(entries(synced), std::vector<std::string>{"历史.dat"});
    }
}

TEST_F(Linked, DanglingLinkWithNothingToRecoverIsRefused)
{
    std::string target = drive.host("C:\\SYNC") + "/TAVO.DAT";
    ASSERT_EQ(::symlink(target.c_str(), link().c_str()), 0);
    for (const char* command : {"C:\\W", "/A", "/B", "/S"}) {
        SCOPED_TRACE(command);
        Result r = tavo_at_home({command});
        EXPECT_EQ(r.status, cannot_open);
        EXPECT_EQ(r.out, banner + added({command}) + read_dat);
        EXPECT_NE(::access(target.c_str(), F_OK), 0) << "nothing created through the link";
        EXPECT_EQ(read_link(link()), target);
    }
}

TEST_F(Linked, TargetOnAReadOnlyDriveIsWriteProtected)
{
    std::string target = drive.host("C:\\SYNC") + "/TAVO.DAT";
    ASSERT_EQ(::symlink(target.c_str(), link().c_str()), 0);
    std::ofstream(target, std::ios::binary) << h3;
    Result r = tavo_at_home({"C:\\W"}, true);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.err, "Hardware Problem: Drive D is write-protected!\n");
    EXPECT_EQ(read_host(target), h3);
    EXPECT_EQ(read_link(link()), target);
}

TEST_F(Linked, LinkOutsideEveryDriveIsRefused)
{
    ASSERT_EQ(::symlink("/nonexistent-tavo/TAVO.DAT", link().c_str()), 0);
    Result r = tavo_at_home({"C:\\W"});
    EXPECT_EQ(r.status, cannot_open);
    EXPECT_EQ(r.out, banner + read_dat);
}

// ---- Files of another user -----------------------------------------------------------

// A throwaway local user, made for one test and removed after it; root only. useradd
// locks the user database, so runs of parallel tests take turns (bounded, with timeout).
class OtherUser {
public:
    OtherUser()
    {
        if (::geteuid() != 0)
            return;
        name_ = "tavo-t" + std::to_string(::getpid());
        for (int attempt = 0; attempt < 50 && !made_; ++attempt) {
            made_ = shell("timeout 10 useradd -M -N -r -s /usr/sbin/nologin " + name_);
            if (!made_)
                ::usleep(100000);
        }
        const passwd* entry = made_ ? ::getpwnam(name_.c_str()) : nullptr;
        if (entry) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
        }
    }
    ~OtherUser()
    {
        for (int attempt = 0; attempt < 50 && made_; ++attempt)
            if (shell("timeout 10 userdel " + name_))
                break;
            else
                ::usleep(100000);
    }
    bool ready() const { return made_ && uid_ != 0; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    // Runs `what` in a child process as the user; true when it returned true in time.
    bool as_user(const std::function<bool()>& what) const
    {
        pid_t child = ::fork();
        if (child == 0) {
            bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0 &&
                      what();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        for (int waited = 0; waited < deadline_ms; waited += 10) {
            if (::waitpid(child, &status, WNOHANG) == child)
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ::usleep(10000);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }

private:
    static bool shell(const std::string& command)
    {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string name_;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// Everything under a folder, for "nothing changed": each entry's kind, permissions, owner,
// group, and its bytes or link text.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> all;
    for (const std::string& name : entries(folder)) {
        std::string path = folder + "/" + name;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        std::string facts = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) +
                            ":" + std::to_string(info.st_gid) + " ";
        if (S_ISDIR(info.st_mode)) {
            for (const auto& [below, what] : snapshot(path))
                all[below] = what;
        }
        all[path] = facts + (S_ISLNK(info.st_mode) ? read_link(path)
                             : S_ISREG(info.st_mode) ? read_host(path)
                                                     : "");
    }
    return all;
}

bool make_link(const std::string& text, const std::string& at)
{
    return ::symlink(text.c_str(), at.c_str()) == 0;
}

bool make_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// Root's history through links of every kind of hop another user could plant or steer: each
// is refused with the open error and a hint naming the hop and why, nothing changed. The
// stand-ins for root's files are root's, in a folder only root can write.
TEST_F(Linked, HopsAnotherUserControlsAreNotFollowed)
{
    OtherUser other;
    if (!other.ready())
        GTEST_SKIP() << "needs root, to make a throwaway user";
    ASSERT_EQ(::chmod(drive.root().c_str(), 0755), 0);  // the other user can reach in
    const std::string home = drive.host("C:\\HOME"), sync = drive.host("C:\\SYNC");
    drive.make_directory("C:\\SHARE");
    drive.make_directory("C:\\GROUP");
    drive.make_directory("C:\\WORLD");
    drive.make_directory("C:\\UHOME");
    for (const char* d : {"C:\\UHOME\\W", "C:\\UHOME\\Z"})
        drive.make_directory(d);
    const std::string share = drive.host("C:\\SHARE"), group = drive.host("C:\\GROUP"),
                      uhome = drive.host("C:\\UHOME"), world = drive.host("C:\\WORLD");
    ASSERT_EQ(::chmod(share.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(world.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(group.c_str(), 0775), 0);
    ASSERT_EQ(::chown(uhome.c_str(), other.uid(), other.gid()), 0);
    ASSERT_TRUE(make_file(sync + "/passwd", "root:x:0:0:root:/root:/bin/bash\nann:x:1000:1000::/home/ann:/bin/sh\n"));
    ASSERT_TRUE(make_file(sync + "/bashrc", "# ~/.bashrc\nalias ll='ls -l'\n"));
    ASSERT_TRUE(make_file(sync + "/TAVO.DAT", h3));
    ASSERT_EQ(::chmod((sync + "/passwd").c_str(), 0600), 0);
    auto as_other = [&](std::function<bool()> what) { return other.as_user(what); };

    struct Case {
        const char* name;
        std::string home;                   // C: for the run
        std::function<bool()> plant;        // lays the links out
        std::string hint;                   // on standard error
        bool reading_refused;               // /S is refused as well
    };
    const std::string dat = "C:\\TAVO.DAT";
    const std::string not_followed = "tavo: " + dat + " was not followed: ";
    const Case cases[] = {
        {"link planted by another user in the home root runs with (sudo -E)", uhome,
         [&] { return as_other([&] { return make_link(sync + "/passwd", uhome + "/TAVO.DAT"); }); },
         not_followed + "the link " + uhome + "/TAVO.DAT belongs to another user\n", true},
        {"root's own link in a sticky world-writable folder", home,
         [&] {
             return make_link(share + "/h", home + "/TAVO.DAT") &&
                    make_link(sync + "/TAVO.DAT", share + "/h");
         },
         not_followed + "the link " + share + "/h lies in " + share + ", which others can write\n",
         true},
        {"root's own link in a group-writable folder", home,
         [&] {
             return make_link(group + "/h", home + "/TAVO.DAT") &&
                    make_link(sync + "/TAVO.DAT", group + "/h");
         },
         not_followed + "the link " + group + "/h lies in " + group + ", which others can write\n",
         true},
        {"a chain whose third hop is another user's", home,
         [&] {
             return make_link(sync + "/a", home + "/TAVO.DAT") &&
                    make_link(share + "/b", sync + "/a") &&
                    as_other([&] { return make_link(sync + "/passwd", share + "/b"); });
         },
         not_followed + "the link " + share + "/b belongs to another user\n", true},
        {"a folder of the link's text is another user's link", home,
         [&] {
             return make_link(share + "/d/passwd", home + "/TAVO.DAT") &&
                    as_other([&] { return make_link(sync, share + "/d"); });
         },
         not_followed + "the link " + share + "/d belongs to another user\n", true},
        {"a target of another user", home,
         [&] {
             return make_link(share + "/TAVO.DAT", home + "/TAVO.DAT") &&
                    as_other([&] { return make_file(share + "/TAVO.DAT", h3); });
         },
         not_followed + "its target " + share + "/TAVO.DAT belongs to another user\n", true},
        {"an old copy of another user's beside a missing target", home,
         [&] {
             return make_link(share + "/TAVO.DAT", home + "/TAVO.DAT") &&
                    as_other([&] { return make_file(share + "/TAVO.TMP", h3); });
         },
         not_followed + "its target " + share + "/TAVO.DAT lies in " + share +
             ", which others can write\n",
         true},
        // A rewrite renames in the target's folder: whoever can write it chooses the file
        // (swapping her own history in and out of the name), so root's own file there is
        // refused as well.
        {"root's own target in a world-writable folder", home,
         [&] {
             return make_link(world + "/TAVO.DAT", home + "/TAVO.DAT") &&
                    make_file(world + "/TAVO.DAT", h3);
         },
         not_followed + "its target " + world + "/TAVO.DAT lies in " + world +
             ", which others can write\n",
         true},
        {"root's own target in a sticky world-writable folder", home,
         [&] {
             return make_link(share + "/TAVO.DAT", home + "/TAVO.DAT") &&
                    make_file(share + "/TAVO.DAT", h3);
         },
         not_followed + "its target " + share + "/TAVO.DAT lies in " + share +
             ", which others can write\n",
         true},
        {"root's own target in a group-writable folder, reached by a relative link", home,
         [&] {
             return make_link("../GROUP/TAVO.DAT", home + "/TAVO.DAT") &&
                    make_file(group + "/TAVO.DAT", h3);
         },
         not_followed + "its target " + group + "/TAVO.DAT lies in " + group +
             ", which others can write\n",
         true},
        {"a target that is not a history", home,
         [&] { return make_link(sync + "/bashrc", home + "/TAVO.DAT"); },
         "tavo: " + sync + "/bashrc is not a history (its first line is not a header): it was "
         "left as it is\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.plant());
        const auto before = snapshot(drive.root());
        std::vector<std::vector<std::string>> commands{{"C:\\W"}, {"/A"}, {"/B"}};
        if (c.reading_refused)
            commands.push_back({"/S"});
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0]);
            Result r = run(TAVO_PROGRAM, command, c.home + "/Z",
                           {"TAVO_DRIVES=C:=" + c.home + ";D:=" + sync + ";E:=" + share +
                                ";F:=" + group + ";G:=" + world,
                            "PATH=/usr/bin:/bin", "LC_ALL=C"});
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.status, cannot_open);
            EXPECT_EQ(r.out, banner + added(command) + read_dat);
            EXPECT_EQ(r.err, c.hint);
            EXPECT_TRUE(snapshot(drive.root()) == before) << "something changed";
        }
        for (const std::string& path : {home + "/TAVO.DAT", uhome + "/TAVO.DAT", sync + "/a",
                                        share + "/h", share + "/b", share + "/d",
                                        share + "/TAVO.DAT", share + "/TAVO.TMP", group + "/h",
                                        world + "/TAVO.DAT", group + "/TAVO.DAT"})
            ::unlink(path.c_str());
    }
}

// A rewrite gives the new file the old one's permissions, owner and group before anything
// is written, at the history's own place and through a link alike. The group is another
// user's where the test runs as root, else the user's own.
TEST_F(Linked, RewriteKeepsPermissionsOwnerAndGroup)
{
    OtherUser other;
    const gid_t group = other.ready() ? other.gid() : ::getegid();
    const std::string target = drive.host("C:\\SYNC") + "/TAVO.DAT";
    struct Case {
        mode_t mode;
        bool linked;
    };
    const Case cases[] = {{0640, false}, {0640, true}, {0600, true}, {0664, false}, {0604, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.linked ? " linked" : ""));
        ::unlink(link().c_str());
        ::unlink(target.c_str());
        const std::string file = c.linked ? target : link();
        if (c.linked) {
            ASSERT_TRUE(make_link(target, link()));
        }
        ASSERT_TRUE(make_file(file, h3));
        ASSERT_EQ(::chown(file.c_str(), ::geteuid(), group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        for (const char* command : {"C:\\W", "/B"}) {
            SCOPED_TRACE(command);
            const std::string old_text = read_host(file);
            Result r = tavo_at_home({command});
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_NE(read_host(file), old_text) << "rewritten";
            struct stat info;
            ASSERT_EQ(::lstat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.mode);
            EXPECT_EQ(info.st_uid, ::geteuid());
            EXPECT_EQ(info.st_gid, group);
        }
    }
}

// A link to an empty file of the user's is an empty history (the header error, the file left
// as it was); a link to nothing is refused (see DanglingLinkWithNothingToRecoverIsRefused).
TEST_F(Linked, LinkToAnEmptyFileIsAnEmptyHistory)
{
    const std::string target = drive.host("C:\\SYNC") + "/TAVO.DAT";
    ASSERT_TRUE(make_link(target, link()));
    ASSERT_TRUE(make_file(target, ""));
    for (const char* command : {"C:\\W", "/A", "/B"}) {
        SCOPED_TRACE(command);
        Result r = tavo_at_home({command});
        EXPECT_EQ(r.status, exit_bad_header);
        EXPECT_EQ(r.out, banner + added({command}) +
                             "\n*** Error in header of C:\\TAVO.DAT.  See TAVO.TXT ***\n");
        EXPECT_EQ(read_host(target), "");
        EXPECT_EQ(entries(drive.host("C:\\SYNC")), std::vector<std::string>{"TAVO.DAT"});
    }
}

// The hand-off file behind a link is written where a link of the user's points, and not
// through a link another user planted (as its last name or as a folder on its path), nor
// into another user's file, nor beside where others can swap the file.
TEST_F(Hostile, HandOffThroughALinkOfAnotherUserIsRefused)
{
    OtherUser other;
    if (!other.ready())
        GTEST_SKIP() << "needs root, to make a throwaway user";
    ASSERT_EQ(::chmod(drive.root().c_str(), 0755), 0);
    drive.make_directory("C:\\SHARE");
    drive.make_directory("C:\\MINE");
    const std::string share = drive.host("C:\\SHARE"), mine = drive.host("C:\\MINE");
    ASSERT_EQ(::chmod(share.c_str(), 01777), 0);
    const std::string victim = mine + "/bashrc";
    ASSERT_TRUE(make_file(victim, "# ~/.bashrc\n"));
    ASSERT_TRUE(make_link(victim, mine + "/cd-link"));
    ASSERT_TRUE(other.as_user([&] { return make_link(victim, share + "/cd-link"); }));
    // A link in a folder of the path, not in its last name.
    ASSERT_TRUE(other.as_user([&] { return make_link(mine, share + "/mdir"); }));
    // Another user's file that anyone may write, where the user's shell would name its own.
    const std::string theirs = share + "/theirs";
    ASSERT_TRUE(other.as_user([&] {
        return make_file(theirs, "# theirs\n") && ::chmod(theirs.c_str(), 0666) == 0;
    }));
    // The user's own file in a folder others can write, reached through the user's link.
    const std::string shared_own = share + "/own";
    ASSERT_TRUE(make_file(shared_own, "# own\n"));
    ASSERT_TRUE(make_link(shared_own, mine + "/to-share"));
    drive.put("C:\\TAVO.DAT", h3);
    struct Case {
        std::string file;
        std::string watched;  // the file written, or left as it was
        std::string error;    // empty: written
    };
    const Case cases[] = {
        {share + "/cd-link", victim, "the link " + share + "/cd-link belongs to another user"},
        {share + "/mdir/bashrc", victim, "the link " + share + "/mdir belongs to another user"},
        {share + "/mdir/../MINE/bashrc", victim,
         "the link " + share + "/mdir belongs to another user"},
        {theirs, theirs, "its file belongs to another user"},
        {mine + "/to-share", shared_own,
         "its target " + shared_own + " lies in " + share + ", which others can write"},
        {mine + "/cd-link", victim, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(make_file(victim, "# ~/.bashrc\n"));
        const std::string before = read_host(c.watched);
        Result r = tavo({"C:\\W"}, "C:\\Z", {"TAVO_CD_FILE=" + c.file});
        const std::string after = read_host(c.watched);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(after.substr(0, after.find('\n')), drive.host("C:\\W"));
        } else {
            EXPECT_EQ(r.status, cannot_open);
            EXPECT_EQ(r.err, "tavo: cannot write the hand-off file " + c.file +
                                 " (TAVO_CD_FILE): " + c.error + "\n");
            EXPECT_EQ(after, before);
        }
    }
}

// A shell that keeps its hand-off file open with its name removed hands over
// /proc/PID/fd/N: written as the descriptor's own file when it is the user's, refused when
// the file it holds belongs to another user.
TEST_F(Hostile, HandOffThroughAnOpenDescriptorOfTheUsersOwn)
{
    OtherUser other;
    if (!other.ready())
        GTEST_SKIP() << "needs root, to make a throwaway user";
    ASSERT_EQ(::chmod(drive.root().c_str(), 0755), 0);
    drive.make_directory("C:\\SHARE");
    const std::string share = drive.host("C:\\SHARE");
    ASSERT_EQ(::chmod(share.c_str(), 01777), 0);
    ASSERT_TRUE(make_file(share + "/mine", ""));
    ASSERT_TRUE(other.as_user([&] { return make_file(share + "/theirs", "# theirs\n"); }));
    drive.put("C:\\TAVO.DAT", h3);
    struct Case {
        const char* file;
        std::string error;  // empty: written
    };
    const Case cases[] = {
        {"mine", ""},
        {"theirs", "its file belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = share + "/" + c.file;
        const std::string before = read_host(path);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        const std::string name =
            "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
        Result r = tavo({"C:\\W"}, "C:\\Z", {"TAVO_CD_FILE=" + name});
        char text[4096];
        const ssize_t got = ::pread(fd, text, sizeof text, 0);
        ::close(fd);
        ASSERT_GE(got, 0);
        const std::string written(text, std::size_t(got));
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(written.substr(0, written.find('\n')), drive.host("C:\\W"));
        } else {
            EXPECT_EQ(r.status, cannot_open);
            EXPECT_EQ(r.err, "tavo: cannot write the hand-off file " + name +
                                 " (TAVO_CD_FILE): " + c.error + "\n");
            EXPECT_EQ(written, before);
        }
    }
}

// ---- PATH entries that are not absolute --------------------------------------------------

TEST_F(Hostile, PathChangerIsNotLookedForAlongRelativePathEntries)
{
    const std::string script = "#!/bin/sh\nexit 0\n";
    for (const char* place : {"C:\\Z\\xcd", "C:\\Z\\bin\\xcd"}) {
        drive.make_directory("C:\\Z\\bin");
        std::ofstream(drive.host(place)) << script;
        ::chmod(drive.host(place).c_str(), 0755);
    }
    for (const char* path : {".:/usr/bin:/bin", "bin:/usr/bin:/bin", ":/usr/bin:/bin"}) {
        SCOPED_TRACE(path);
        Result r = run(TAVO_PROGRAM, {"/C:xcd", "C:\\W"}, drive.host("C:\\Z"),
                       {"TAVO_DRIVES=" + map(), "PATH="s + path, "LC_ALL=C"});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, banner +
                             "\nCalling path-changer XCD ...\n\n*** Could not run path-changer "
                             "program 'XCD' ***\n");
    }
}

// ---- No usable HOME: the home directory from the user database, without NSS --------------

TEST_F(Hostile, HomeComesFromThePasswordFileWhenHomeIsUnusable)
{
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    std::string home = entry->pw_dir;
    struct stat info;
    if (home.empty() || home[0] != '/' || ::stat(home.c_str(), &info) != 0)
        GTEST_SKIP() << "the user has no home directory";
    for (const char* setting : {"", "HOME=relative/home", "HOME="}) {
        SCOPED_TRACE(setting);
        std::vector<std::string> env{"PATH=/usr/bin:/bin", "LC_ALL=C"};
        if (*setting)
            env.push_back(setting);
        Result r = run(TAVO_PROGRAM, {}, home, env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, banner + "\nCurrent directory is C:\\");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
