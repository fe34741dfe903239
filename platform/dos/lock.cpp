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
#include <cstring>
#include <ctime>
#include <string>

#include "codepage.h"
#include "dos.h"
#include "drives.h"
#include "emulated.h"
#include "names.h"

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

constexpr long default_wait_ms = 5000;
constexpr long tick_us = 10000;

// TAVO_LOCK_WAIT: how long a lock held by another run is waited for, in milliseconds (a
// whole number; anything else means the default).
long lock_wait_ms()
{
    const char* text = std::getenv("TAVO_LOCK_WAIT");
    if (!text || !*text || std::strlen(text) > 9)
        return default_wait_ms;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return default_wait_ms;
    return std::atol(text);
}

long long now_us()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void on_tick(int) {}

// Takes the lock, waiting at most lock_wait_ms() for another holder. flock cannot wait with
// a limit, so while it waits a 10 ms interval timer interrupts it to look at the clock; the
// lock is still taken the moment its holder lets go. A run that waits for an answer in a
// pop-up keeps its lock, so no other run may wait for it without end. Fails with
// EWOULDBLOCK when the wait is over.
int wait_for_lock(int handle, int kind)
{
    int operation = kind == lock_exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(handle, operation | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return -1;
    long long deadline = now_us() + lock_wait_ms() * 1000;
    struct sigaction tick {
    }, old_tick{};
    tick.sa_handler = on_tick;  // no SA_RESTART: the tick ends the wait in flock
    sigemptyset(&tick.sa_mask);
    ::sigaction(SIGALRM, &tick, &old_tick);
    itimerval every{{0, tick_us}, {0, tick_us}}, old_timer{};
    ::setitimer(ITIMER_REAL, &every, &old_timer);
    int result = -1, failure = EWOULDBLOCK;
    while (result != 0 && failure == EWOULDBLOCK && now_us() < deadline) {
        result = ::flock(handle, operation);
        if (result != 0 && errno != EINTR)
            failure = errno;
    }
    ::setitimer(ITIMER_REAL, &old_timer, nullptr);  // disarmed before the handler goes
    ::sigaction(SIGALRM, &old_tick, nullptr);
    if (result != 0)
        errno = failure;
    return result;
}

int take(int handle, int kind)
{
    const int result = wait_for_lock(handle, kind);
    if (result == 0)
        views_lock_taken(handle);  // another program may have changed the directory meanwhile
    return result;
}

// Said on standard error when the wait is over: the program's own message (the open
// error) does not tell that another run holds the history.
void report_busy(const std::string& directory)
{
    std::fprintf(stderr,
                 "tavo: another tavo holds the history in %s; waited %ld ms (TAVO_LOCK_WAIT)\n",
                 codepage::shown(directory).c_str(), lock_wait_ms());
}

// A lock not taken: a holder that outlasted the wait is a lock violation, and said so; any
// other refusal is a general failure.
int lock_failed(int host_errno, const std::string& directory)
{
    last_error = host_errno == EWOULDBLOCK ? error_lock_violation : error_general_failure;
    if (host_errno == EWOULDBLOCK)
        report_busy(directory);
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
    return take(handle, kind) < 0 ? lock_failed(errno, locked_directory) : 0;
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
    if (take(handle, kind) == 0)
        return handle;
    int refused = errno;
    ::close(handle);
    handle = cannot_lock_here(refused) ? open_lock_file(directory) : -1;
    if (handle >= 0 && take(handle, kind) == 0)
        return handle;
    if (handle >= 0) {
        refused = errno;
        ::close(handle);
    }
    return lock_failed(refused, directory);
}

void dir_unlock(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

}  // namespace dos
