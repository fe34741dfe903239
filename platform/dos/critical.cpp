// The critical-error interface (INT 24h) on the host: which host faults met by a DOS call
// are device faults (critical_handler.cpp puts them to the installed handler with the
// drive, the read/write bit and the DOS error code).
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "dos.h"
#include "drives.h"
#include "over_host.h"

namespace dos {
namespace {

bool root_missing(int drive)
{
    std::string root = drive_root(drive);
    if (root.empty())
        return false;
    int saved_errno = errno;
    struct stat st;
    bool missing = ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    errno = saved_errno;
    return missing;
}

bool marked_read_only(int drive)
{
    if (drive < 1 || drive > 26)
        return false;
    const char root[] = {char('A' + drive - 1), ':', '\\', '\0'};
    int saved_error = last_error;
    Resolved place;
    bool read_only = resolve(root, place) && place.read_only;
    last_error = saved_error;
    return read_only;
}

// The critical-error code of a failed host operation, or no_fault for an ordinary error
// (EACCES and ENOSPC among them).
unsigned fault_code(int drive, bool write, int host_error)
{
    if (root_missing(drive))
        return critical_not_ready;
    switch (host_error) {
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ESTALE: return critical_not_ready;
    case EROFS: return critical_write_protect;
    case EIO: return write ? critical_write_fault : critical_read_fault;
    default: return no_fault;
    }
}

}  // namespace

unsigned device_attempt(int drive, bool write, const std::function<int()>& operation,
                        int& result)
{
    if (write && marked_read_only(drive) && !root_missing(drive)) {
        result = -1;
        errno = EROFS;
        return critical_write_protect;
    }
    result = operation();
    return result < 0 ? fault_code(drive, write, errno) : no_fault;
}

}  // namespace dos
