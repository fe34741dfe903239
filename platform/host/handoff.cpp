// The hand-off file: the host directory to change to on its first line (empty when there
// is none to go to), then the per-drive directories, one "C:\src" line each.
#include "handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

bool handoff_write(const std::string& host_directory, const std::string& drive_directories)
{
    const char* name = std::getenv("TAVO_CD_FILE");
    if (!name || !*name)
        return true;
    // Not O_TRUNC: on ext4 a file truncated to nothing and written again is flushed to the
    // disk when it is closed (auto_da_alloc), which would cost every run a disk write. The
    // shell function empties the file before the run; what is left beyond the text of a
    // longer earlier hand-off is cut below.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A line break in the directory would split the first line: then no directory at all.
    std::string text = host_directory.find('\n') == std::string::npos ? host_directory : "";
    text += "\n" + drive_directories;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int saved = n < 0 ? errno : ENOSPC;
            ::close(fd);
            errno = saved;
            return false;
        }
        done += std::size_t(n);
    }
    // Cut at the end of the text (not possible, nor needed, for a device or a pipe).
    if (::ftruncate(fd, off_t(done)) != 0 && errno != EINVAL) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    // close is not retried on EINTR: the descriptor is gone either way.
    return ::close(fd) == 0 || errno == EINTR;
}
