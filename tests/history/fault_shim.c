/* A fault injector loaded with LD_PRELOAD into the program under test. It counts the file
 * calls made on files inside one host directory (the scratch drive C:) and, at the k-th,
 * kills the process or fails the call, once or from that call on.
 *
 *   TAVO_FAULT_DIR     the directory whose files are watched (calls on directories, the
 *                      directory itself or one below it, such as a lock, are not counted)
 *   TAVO_FAULT_AT      k, 1 for the first counted call; unset or 0: no fault
 *   TAVO_FAULT_MODE    kill | fail_once | fail_from | short (the k-th call, when it is a
 *                      write of two bytes or more, writes the first half and returns that
 *                      count, as POSIX allows; other calls go through) | swap (when the
 *                      k-th call is an open, the file TAVO_FAULT_SWAP_IN is first renamed
 *                      onto the name opened: another file put there after it was checked)
 *   TAVO_FAULT_ERRNO   the error of a failed call: EIO (default), ENOSPC or EACCES
 *   TAVO_FAULT_LOG     a file that receives one line per counted call ("3 write")
 *   TAVO_FAULT_NOFLOCK 1: flock succeeds without locking (to show what the lock prevents)
 *   TAVO_FAULT_NO_DIRECTORY_LOCK 1: flock on a directory fails with EBADF, as on NFS
 *   TAVO_FAULT_FROZEN_DIRECTORY_TIMES 1: fstat gives every directory the same modification
 *                      and change times, long past, whatever changes in it: a file system
 *                      whose time stamps do not tell a change
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_FDS 4096

static const char* watched;
static size_t watched_length;
static long fault_at;
static int mode; /* 0 kill, 1 eio once, 2 eio from, 3 a short write */
static int no_flock;
static int no_directory_lock;
static int frozen_directory_times;
static const char* swap_in;
static int fault_errno = EIO;
static int log_fd = -1;
static long calls;
static unsigned char tracked[MAX_FDS];

static ssize_t (*real_write)(int, const void*, size_t);

__attribute__((constructor)) static void start(void)
{
    real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    watched = getenv("TAVO_FAULT_DIR");
    watched_length = watched ? strlen(watched) : 0;
    const char* at = getenv("TAVO_FAULT_AT");
    fault_at = at ? atol(at) : 0;
    const char* m = getenv("TAVO_FAULT_MODE");
    mode = !m || strcmp(m, "kill") == 0  ? 0
           : strcmp(m, "fail_once") == 0 ? 1
           : strcmp(m, "short") == 0     ? 3
           : strcmp(m, "swap") == 0      ? 4
                                         : 2;
    swap_in = getenv("TAVO_FAULT_SWAP_IN");
    const char* e = getenv("TAVO_FAULT_ERRNO");
    if (e && strcmp(e, "ENOSPC") == 0)
        fault_errno = ENOSPC;
    else if (e && strcmp(e, "EACCES") == 0)
        fault_errno = EACCES;
    const char* nf = getenv("TAVO_FAULT_NOFLOCK");
    no_flock = nf && strcmp(nf, "1") == 0;
    const char* nd = getenv("TAVO_FAULT_NO_DIRECTORY_LOCK");
    no_directory_lock = nd && strcmp(nd, "1") == 0;
    const char* fd = getenv("TAVO_FAULT_FROZEN_DIRECTORY_TIMES");
    frozen_directory_times = fd && strcmp(fd, "1") == 0;
    const char* log = getenv("TAVO_FAULT_LOG");
    if (log) {
        int (*real_open)(const char*, int, ...) =
            (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
        log_fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
}

static int inside(const char* path)
{
    return watched_length && path && strncmp(path, watched, watched_length) == 0 &&
           path[watched_length] == '/';
}

static int watched_fd(int fd) { return fd >= 0 && fd < MAX_FDS && tracked[fd]; }

/* Counts one call; returns 1 when it must fail (kill mode does not return). */
static int count(const char* name)
{
    ++calls;
    if (log_fd >= 0) {
        char line[64];
        int n = snprintf(line, sizeof line, "%ld %s\n", calls, name);
        real_write(log_fd, line, (size_t)n);
    }
    if (fault_at <= 0 || calls < fault_at)
        return 0;
    if (mode == 0 && calls == fault_at)
        kill(getpid(), SIGKILL);
    if (mode == 4)
        return 0;
    if (mode == 1 || mode == 3)
        return calls == fault_at;
    return 1;
}

#define REAL(ret, name, ...)                                                                       \
    static ret (*real)(__VA_ARGS__);                                                               \
    if (!real)                                                                                     \
    real = (ret(*)(__VA_ARGS__))dlsym(RTLD_NEXT, name)

#define FAIL_IF(cond, name)                                                                        \
    if ((cond) && count(name) && mode != 3) {                                                      \
        errno = fault_errno;                                                                       \
        return -1;                                                                                 \
    }

/* A file inside the watched directory, opened as a file (a directory opened for its lock
 * is not watched). */
static int watched_open(const char* path, int flags)
{
    return inside(path) && !(flags & O_DIRECTORY);
}

static int track(int fd, int watch)
{
    if (fd >= 0 && fd < MAX_FDS)
        tracked[fd] = (unsigned char)watch;
    return fd;
}

typedef int (*open_function)(const char*, int, ...);

/* `real`: the wrapper's own pointer to the next definition of `symbol`, looked up once. */
static int open_common(open_function* real, const char* symbol, const char* path, int flags,
                       mode_t m)
{
    if (!*real)
        *real = (open_function)dlsym(RTLD_NEXT, symbol);
    FAIL_IF(watched_open(path, flags), "open");
    if (mode == 4 && swap_in && watched_open(path, flags) && calls == fault_at) {
        int (*real_rename)(const char*, const char*) =
            (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
        real_rename(swap_in, path);
    }
    return track((*real)(path, flags, m), watched_open(path, flags));
}

int open(const char* path, int flags, ...)
{
    va_list a;
    va_start(a, flags);
    mode_t m = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(a, mode_t) : 0;
    va_end(a);
    static open_function real;
    return open_common(&real, "open", path, flags, m);
}

int open64(const char* path, int flags, ...)
{
    va_list a;
    va_start(a, flags);
    mode_t m = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(a, mode_t) : 0;
    va_end(a);
    static open_function real;
    return open_common(&real, "open64", path, flags, m);
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list a;
    va_start(a, flags);
    mode_t m = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(a, mode_t) : 0;
    va_end(a);
    REAL(int, "openat", int, const char*, int, ...);
    int watch = dir == AT_FDCWD && watched_open(path, flags);
    FAIL_IF(watch, "open");
    return track(real(dir, path, flags, m), watch);
}

int __open_2(const char* path, int flags)
{
    static open_function real;
    return open_common(&real, "__open_2", path, flags, 0);
}

ssize_t read(int fd, void* buffer, size_t size)
{
    REAL(ssize_t, "read", int, void*, size_t);
    FAIL_IF(watched_fd(fd), "read");
    return real(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size)
{
    if (mode == 3) {
        if (watched_fd(fd) && count("write") && size >= 2)
            return real_write(fd, buffer, size / 2);
        return real_write(fd, buffer, size);
    }
    FAIL_IF(watched_fd(fd), "write");
    return real_write(fd, buffer, size);
}

int close(int fd)
{
    REAL(int, "close", int);
    int watch = watched_fd(fd);
    if (watch)
        tracked[fd] = 0;
    if (watch && count("close") && mode != 3) {
        real(fd); /* the descriptor is gone, as after a real failed close */
        errno = fault_errno;
        return -1;
    }
    return real(fd);
}

int fsync(int fd)
{
    REAL(int, "fsync", int);
    FAIL_IF(watched_fd(fd), "fsync");
    return real(fd);
}

int fdatasync(int fd)
{
    REAL(int, "fdatasync", int);
    FAIL_IF(watched_fd(fd), "fdatasync");
    return real(fd);
}

int fstat(int fd, struct stat* info)
{
    REAL(int, "fstat", int, struct stat*);
    FAIL_IF(watched_fd(fd), "fstat");
    int result = real(fd, info);
    if (result == 0 && frozen_directory_times && S_ISDIR(info->st_mode)) {
        const struct timespec long_past = {1000000000, 0};
        info->st_mtim = long_past;
        info->st_ctim = long_past;
    }
    return result;
}

int flock(int fd, int operation)
{
    REAL(int, "flock", int, int);
    if (no_flock)
        return 0;
    static int (*real_fstat)(int, struct stat*);
    if (!real_fstat)
        real_fstat = (int (*)(int, struct stat*))dlsym(RTLD_NEXT, "fstat");
    struct stat info;
    if (no_directory_lock && real_fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EBADF;
        return -1;
    }
    FAIL_IF(watched_fd(fd), "flock");
    return real(fd, operation);
}

int rename(const char* from, const char* to)
{
    REAL(int, "rename", const char*, const char*);
    FAIL_IF(inside(from) || inside(to), "rename");
    return real(from, to);
}

int unlink(const char* path)
{
    REAL(int, "unlink", const char*);
    FAIL_IF(inside(path), "unlink");
    return real(path);
}

int access(const char* path, int how)
{
    REAL(int, "access", const char*, int);
    FAIL_IF(inside(path), "access");
    return real(path, how);
}
