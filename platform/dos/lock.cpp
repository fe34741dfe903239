// Advisory locks on the directory that holds a file (flock on the directory itself). A
// lock on the file would not do: a rewrite renames the file away and creates a new one,
// so two programs could each hold a lock on a different file of the same name. Locking
// the directory needs no write access and leaves nothing behind on the disk. Where the
// file system cannot lock a directory (NFS emulates flock with byte-range locks, which
// need a file open for writing), a lock file in that directory, .tavo.lock, is locked
// instead; every program meets the same file system there, so all of them use the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dos.h"
#include "drives.h"
#include "emulated.h"
#include "lock.h"
#include "names.h"
#include "notes.h"

namespace dos {
namespace {

std::string parent_of(const std::string& host_path)
{
    std::string::size_type slash = host_path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : host_path.substr(0, slash);
}

constexpr const char* lock_file_name = "/.tavo.lock";
std::string locked_directory;  // of the latest dir_lock, for the message of dir_relock

constexpr long tick_us = 10000;

// TAVO_LOCK_WAIT as this run reads it, once: a value it does not understand is reported,
// the first time a lock is asked for, and the default is used.
long lock_wait_ms()
{
    static bool read = false;
    static long wait_ms = lock_wait_default_ms;
    if (read)
        return wait_ms;
    read = true;
    const char* text = std::getenv("TAVO_LOCK_WAIT");
    const LockWait setting = lock_wait_from(text);
    wait_ms = setting.ms;
    if (!setting.understood && boundary_reports().lock_wait_not_understood)
        boundary_reports().lock_wait_not_understood(text, lock_wait_largest_ms, wait_ms);
    return wait_ms;
}

long long now_us()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void on_tick(int) {}

volatile sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

// What the wait does with Ctrl+C (SIGINT): it ends the wait, unless the user had it ignored
// (a background job). Returns the action it replaced.
struct sigaction catch_interrupt()
{
    struct sigaction old {};
    ::sigaction(SIGINT, nullptr, &old);
    interrupted = 0;
    if (old.sa_handler == SIG_IGN)
        return old;
    struct sigaction stop {};
    stop.sa_handler = on_interrupt;  // no SA_RESTART: Ctrl+C ends the wait in flock
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGINT, &stop, nullptr);
    return old;
}

// Takes the lock, waiting at most lock_wait_ms() for another holder. flock cannot wait with
// a limit, so while it waits a 10 ms interval timer interrupts it to look at the clock; the
// lock is still taken the moment its holder lets go. A run that waits for an answer in a
// pop-up keeps its lock, so no other run may wait for it without end. Fails with
// EWOULDBLOCK when the wait is over, and with EINTR at once when Ctrl+C ends it: the
// program's own Ctrl+C handling (INT 23h) ignores it, but the user is not to be kept
// waiting for a lock the program does not hold.
int wait_for_lock(int handle, int kind)
{
    int operation = kind == lock_exclusive ? LOCK_EX : LOCK_SH;
    long long deadline = now_us() + lock_wait_ms() * 1000;
    if (::flock(handle, operation | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return -1;
    struct sigaction tick {
    }, old_tick{};
    tick.sa_handler = on_tick;  // no SA_RESTART: the tick ends the wait in flock
    sigemptyset(&tick.sa_mask);
    ::sigaction(SIGALRM, &tick, &old_tick);
    const struct sigaction old_interrupt = catch_interrupt();
    itimerval every{{0, tick_us}, {0, tick_us}}, old_timer{};
    ::setitimer(ITIMER_REAL, &every, &old_timer);
    int result = -1, failure = EWOULDBLOCK;
    while (result != 0 && failure == EWOULDBLOCK && !interrupted && now_us() < deadline) {
        result = ::flock(handle, operation);
        if (result != 0 && errno != EINTR)
            failure = errno;
    }
    ::setitimer(ITIMER_REAL, &old_timer, nullptr);  // disarmed before the handler goes
    ::sigaction(SIGALRM, &old_tick, nullptr);
    ::sigaction(SIGINT, &old_interrupt, nullptr);
    if (result != 0)
        errno = interrupted && failure == EWOULDBLOCK ? EINTR : failure;
    return result;
}

int take(int handle, int kind, const std::string& directory)
{
    const int result = wait_for_lock(handle, kind);
    if (result == 0)  // another program may have changed the directory meanwhile
        views_lock_taken(handle, directory);
    return result;
}

// Reported when the wait is over: the program's own message (the open error) does not tell
// that another run holds the history.
void report_busy(const std::string& directory, bool by_interrupt)
{
    if (boundary_reports().lock_busy)
        boundary_reports().lock_busy(directory, lock_wait_ms(), by_interrupt);
}

// A lock not taken: a holder that outlasted the wait, or one whose wait Ctrl+C ended, is a
// lock violation, and said so; any other refusal is a general failure.
int lock_failed(int host_errno, const std::string& directory)
{
    const bool busy = host_errno == EWOULDBLOCK || host_errno == EINTR;
    last_error = busy ? error_lock_violation : error_general_failure;
    if (busy)
        report_busy(directory, host_errno == EINTR);
    return -1;
}

bool cannot_lock_here(int host_errno)
{
    return host_errno == EBADF || host_errno == ENOLCK || host_errno == EOPNOTSUPP ||
           host_errno == EINVAL;
}

int open_lock_file(const std::string& directory)
{
    std::string path = directory + lock_file_name;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)  // a drive that cannot be written: an existing lock file still serves readers
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}
}  // namespace

int dir_relock(int handle, int kind)
{
    if (handle < 0 || (kind != lock_shared && kind != lock_exclusive)) {
        last_error = error_invalid_parameter;
        return -1;
    }
    return take(handle, kind, locked_directory) < 0 ? lock_failed(errno, locked_directory) : 0;
}

int dir_lock(const char* path, int kind)
{
    Resolved where;
    if (!path || !resolve(path, where)) {
        if (!path)
            last_error = error_invalid_parameter;
        return -1;
    }
    std::string directory = parent_of(where.host_path);
    locked_directory = directory;
    int saved_errno = 0;
    int handle = device_call(where.drive, false, [&] {
        int fd;
        do {
            fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        saved_errno = errno;
        return fd;
    });
    if (handle < 0) {
        last_error = saved_errno == ENOENT || saved_errno == ENOTDIR ? error_path_not_found
                     : saved_errno == EACCES                         ? error_access_denied
                                                                     : error_general_failure;
        return -1;
    }
    if (take(handle, kind, directory) == 0)
        return handle;
    int refused = errno;
    ::close(handle);
    handle = cannot_lock_here(refused) ? open_lock_file(directory) : -1;
    if (handle >= 0 && take(handle, kind, directory) == 0)
        return handle;
    if (handle >= 0) {
        refused = errno;
        ::close(handle);
    }
    return lock_failed(refused, directory);
}

LockWait lock_wait_from(const char* text)
{
    if (!text || !*text)  // unset, or set empty: the default, as for the other settings
        return {lock_wait_default_ms, true};
    long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return {lock_wait_default_ms, false};
        value = value * 10 + (*c - '0');
        if (value > lock_wait_largest_ms)
            return {lock_wait_default_ms, false};
    }
    return {value, true};
}

void dir_unlock(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

}  // namespace dos
