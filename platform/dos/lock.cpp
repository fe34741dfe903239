// Advisory locks on the directory that holds a file (flock on the directory itself). A
// lock on the file would not do: a rewrite renames the file away and creates a new one,
// so two programs could each hold a lock on a different file of the same name. Locking
// the directory needs no write access and leaves nothing behind on the disk. Where the
// file system cannot lock a directory (NFS emulates flock with byte-range locks, which
// need a file open for writing), a lock file in that directory, .tavo.lock, is locked
// instead; every program meets the same file system there, so all of them use the file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos.h"
#include "drives.h"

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

int take(int handle, int kind)
{
    int result;
    do {
        result = ::flock(handle, kind == lock_exclusive ? LOCK_EX : LOCK_SH);
    } while (result < 0 && errno == EINTR);
    return result;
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
    if (take(handle, kind) < 0) {
        last_error = error_general_failure;
        return -1;
    }
    return 0;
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
    if (handle >= 0)
        ::close(handle);
    last_error = error_general_failure;
    return -1;
}

void dir_unlock(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

}  // namespace dos
