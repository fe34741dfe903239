// The hand-off file: the host directory to change to on its first line (empty when there
// is none to go to), then the per-drive directories, one "C:\src" line each.
#include "handoff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "links.h"

namespace {
// The folder the program started in, taken before anything changes the working directory
// (as the program's static data is set up): a relative TAVO_CD_FILE names a file there, not
// in the folder the program changes to.
struct StartFolder {
    std::string path;
    int error = 0;  // why it could not be read
};
StartFolder read_start_folder()
{
    StartFolder folder;
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here))
        folder.path = here;
    else
        folder.error = errno;
    return folder;
}
const StartFolder start_folder = read_start_folder();

constexpr const char* not_regular = "not a regular file";

std::string refusal_text(const FollowedLinks& chain)
{
    switch (chain.refusal) {
    case LinkRefusal::link_owner: return "the link " + chain.hop + " belongs to another user";
    case LinkRefusal::link_folder:
        return "the link " + chain.hop + " lies in " + chain.folder + ", which others can write";
    case LinkRefusal::target_owner:
        return "its target " + chain.hop + " belongs to another user";
    case LinkRefusal::target_folder:
        return "its target " + chain.hop + " lies in " + chain.folder + ", which others can write";
    default: return std::strerror(ELOOP);
    }
}

// Whether `path` is /proc/PID/fd/N of a process of the running user: a shell that keeps its
// hand-off file open, its name already removed (elvish, xonsh), names it so. The kernel lets
// only that process's owner open such a name, and it opens the very file the descriptor
// holds, so it is opened as it is, not followed as a link; the file is checked as any other.
bool own_descriptor(const std::string& path)
{
    const auto digits = [&](std::size_t from, std::size_t& end) {
        end = from;
        while (end < path.size() && path[end] >= '0' && path[end] <= '9')
            ++end;
        return end > from;
    };
    std::size_t pid_end = 0, fd_end = 0;
    if (path.compare(0, 6, "/proc/") != 0 || !digits(6, pid_end) ||
        path.compare(pid_end, 4, "/fd/") != 0 || !digits(pid_end + 4, fd_end) ||
        fd_end != path.size())
        return false;
    struct stat process;
    return ::stat(path.substr(0, pid_end).c_str(), &process) == 0 &&
           process.st_uid == ::geteuid();
}

// Opens the hand-off file for writing, or gives -1 and the reason.
int open_handoff(std::string& reason)
{
    std::string path = std::getenv("TAVO_CD_FILE");
    if (path[0] != '/') {
        if (start_folder.error) {
            reason = std::strerror(start_folder.error);
            return -1;
        }
        path = start_folder.path + (start_folder.path == "/" ? "" : "/") + path;
    }
    struct stat info;
    const bool descriptor = own_descriptor(path);
    // Every link on the way, in a folder of the path as in its last name, is followed with
    // the checks of links.h; a path that cannot be followed (a folder missing) is opened as
    // it is, for the host's own reason.
    FollowedLinks chain;
    if (!descriptor) {
        chain = follow_links(path, true);
        if (!chain.followed && chain.refusal != LinkRefusal::none) {
            reason = refusal_text(chain);
            return -1;
        }
        if (chain.followed)
            path = chain.path;
    }
    // O_NONBLOCK: a FIFO without a reader would block the open; with one it is refused
    // below all the same. O_NOFOLLOW: the links have been followed, with their checks. A
    // file that was not there is created, never taken over when one appears meanwhile; one
    // that was there must be the very file checked.
    const bool create = !descriptor && !(chain.followed && chain.exists);
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                      (descriptor ? 0 : O_NOFOLLOW) | (create ? O_CREAT | O_EXCL : 0);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        reason = errno == ENXIO ? not_regular : std::strerror(errno);
        return -1;
    }
    const bool seen = ::fstat(fd, &info) == 0;
    const bool replaced = seen && chain.followed && chain.exists &&
                          (info.st_dev != chain.device || info.st_ino != chain.inode);
    if (!seen)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = not_regular;
    else if (replaced)
        reason = "its file was replaced while it was opened";
    else if (info.st_uid != ::geteuid())
        reason = "its file belongs to another user";
    else
        return fd;
    ::close(fd);
    return -1;
}
}  // namespace

bool handoff_write(const std::string& host_directory, const std::string& drive_directories,
                   std::string& reason)
{
    const char* name = std::getenv("TAVO_CD_FILE");
    if (!name || !*name)
        return true;
    // Not O_TRUNC: on ext4 a file truncated to nothing and written again is flushed to the
    // disk when it is closed (auto_da_alloc), which would cost every run a disk write. The
    // shell function empties the file before the run; what is left beyond the text of a
    // longer earlier hand-off is cut below.
    int fd = open_handoff(reason);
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
            reason = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        done += std::size_t(n);
    }
    if (::ftruncate(fd, off_t(done)) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // close is not retried on EINTR: the descriptor is gone either way.
    if (::close(fd) == 0 || errno == EINTR)
        return true;
    reason = std::strerror(errno);
    return false;
}
