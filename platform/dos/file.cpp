// DOS file services over host files: the existence test, rename, delete and buffered
// text-mode streams. Streams sit on POSIX open/read/write rather than stdio, so that every
// host call can be observed and failed by a test shim. The text-mode translation and the
// buffering are text_stream.cpp's, over stream_read and stream_write here. Every host call
// runs through device_call, so device faults reach the critical-error handler.
// A DOS file is a regular file: a FIFO, socket or device node under a drive is refused
// (access denied) without ever being opened in a way that could block. A symbolic link is
// followed; one whose target is missing is refused too, since creating through it would
// put a file somewhere the user did not name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "dos.h"
#include "drives.h"
#include "emulated.h"
#include "large_tables.h"
#include "links.h"
#include "names.h"
#include "notes.h"
#include "text_stream.h"

namespace dos {

// Every field starts as zero, so the table of streams lies in zeroed storage and costs
// nothing at start. The buffers lie apart from it (stream_buffers): the table is small, and
// a stream's first use touches the one page of its buffer that it writes into.
constexpr std::size_t stream_buffer_bytes = 8192;
struct File : Stream {
    bool in_use = false;
    int fd = 0;  // meaningful while in_use
    int drive = 0;
};

namespace {
// The run time's table of streams: a fixed number of them, as on DOS.
constexpr int max_open_files = 20;
File files[max_open_files];
// One buffer holds a whole history rewrite, so the new file reaches the host in one write.
TAVO_LARGE_TABLE char stream_buffers[max_open_files][stream_buffer_bytes];

// Back to the state of an unused stream; the buffer's old bytes do not matter.
void clear_stream(File* file) { *file = File{}; }

int dos_error(int host_errno, bool write)
{
    switch (host_errno) {
    case ENOENT: return error_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG: return error_path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case ENOTEMPTY: return error_access_denied;
    case EMFILE:
    case ENFILE: return error_too_many_open_files;
    case EXDEV: return error_not_same_device;
    case ENOSPC:
    case EDQUOT: return error_disk_full;
    case EIO: return write ? error_write_fault : error_read_fault;
    default: return error_general_failure;
    }
}

// Runs one host call through the device layer; on failure sets last_error from errno.
template <class Call>
int host_call(int drive, bool write, Call call)
{
    int saved_errno = 0;
    int result = device_call(drive, write, [&] {
        int r;
        do {
            r = call();
        } while (r < 0 && errno == EINTR);
        saved_errno = errno;
        return r;
    });
    if (result < 0)
        last_error = dos_error(saved_errno, write);
    return result;
}

// What a host entry is, as far as opening it goes: a symbolic link is followed. One lstat
// tells it for anything but a link. `seen` is what was found (the link's target).
enum class EntryKind { absent, openable, special, dangling };
struct Entry {
    EntryKind kind = EntryKind::absent;
    bool link = false;
    struct stat seen {};
};

// Leaves errno as it was.
Entry entry_of(const std::string& host_path)
{
    int saved = errno;
    Entry entry;
    struct stat& info = entry.seen;
    if (::lstat(host_path.c_str(), &info) == 0) {
        entry.link = S_ISLNK(info.st_mode);
        bool followed = !entry.link || ::stat(host_path.c_str(), &info) == 0;
        if (!followed)
            entry.kind = errno == ENOENT ? EntryKind::dangling : EntryKind::absent;
        else
            entry.kind = S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) ? EntryKind::openable
                                                                        : EntryKind::special;
    }
    errno = saved;
    return entry;
}

EntryKind entry_kind(const std::string& host_path) { return entry_of(host_path).kind; }

// Whether the entry must not be opened: it exists and is neither a regular file nor a
// directory, or it is a symbolic link whose target is missing.
bool refused_entry(const Entry& entry)
{
    return entry.kind == EntryKind::special || entry.kind == EntryKind::dangling;
}

// Whether what was opened as `fd` is the entry checked before the open: the same file
// (device and inode) when one was there, else one the open created. A file reached through
// a link, or in a folder others can write, must also belong to the running user: there,
// whoever else can write chooses the file.
bool opened_as_checked(int fd, const std::string& host_path, const Entry& checked, int flags)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return false;
    if (checked.kind == EntryKind::absent) {
        if (!(flags & O_CREAT))
            return false;
    } else if (now.st_dev != checked.seen.st_dev || now.st_ino != checked.seen.st_ino) {
        return false;
    }
    if (!S_ISREG(now.st_mode))
        return true;  // a directory: open_stream refuses it as DOS does
    return now.st_uid == ::geteuid() || (!checked.link && !others_can_write(folder_of(host_path)));
}

// Opens a regular file without blocking on a FIFO or a device (O_NONBLOCK until fopen has
// seen that it is a regular file). A refusal is an ordinary error (EACCES), never a device
// fault: opening a FIFO without a reader fails with ENXIO, which would read as "not ready".
// A name that was free when checked is created, never taken over when a file appears there
// meanwhile (O_EXCL).
int open_regular(const std::string& host_path, int flags, mode_t mode = 0666)
{
    const Entry checked = entry_of(host_path);
    if (refused_entry(checked)) {
        errno = EACCES;
        return -1;
    }
    if (checked.kind == EntryKind::absent && (flags & O_CREAT))
        flags |= O_EXCL;
    int fd = ::open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0 && errno == ENXIO && entry_kind(host_path) == EntryKind::special)
        errno = EACCES;
    if (fd >= 0 && !opened_as_checked(fd, host_path, checked, flags)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

bool resolve_for(const char* path, Resolved& where)
{
    if (!path) {
        last_error = error_invalid_parameter;
        return false;
    }
    return resolve(path, where);
}
}  // namespace

Stream* stream_of(File* file) { return file; }

int stream_read(Stream& stream, char* buffer, std::size_t bytes)
{
    File& file = static_cast<File&>(stream);
    return host_call(file.drive, false,
                     [&] { return static_cast<int>(::read(file.fd, buffer, bytes)); });
}

int stream_write(Stream& stream, const char* data, std::size_t bytes)
{
    File& file = static_cast<File&>(stream);
    return host_call(file.drive, true,
                     [&] { return static_cast<int>(::write(file.fd, data, bytes)); });
}

int access(const char* path, int mode)
{
    Resolved where;
    if (!resolve_for(path, where))
        return -1;
    if (!where.found) {  // the look-up has just seen that it is not there
        last_error = error_file_not_found;
        note_missing_file(where.drive, where.dos_path, where.host_path);
        return -1;
    }
    int host_mode = F_OK;
    if (mode & 2)
        host_mode |= W_OK;
    if (mode & 4)
        host_mode |= R_OK;
    int result = host_call(where.drive, false, [&] {
        int r = ::access(where.host_path.c_str(), host_mode);
        if (r < 0 && errno == ENOENT && entry_kind(where.host_path) == EntryKind::dangling)
            errno = EACCES;  // a link to nothing is not a missing file
        return r;
    });
    if (result != 0 && last_error == error_file_not_found)
        note_missing_file(where.drive, where.dos_path, where.host_path);
    return result == 0 ? 0 : -1;
}

int rename(const char* from, const char* to)
{
    Resolved source, target;
    if (!resolve_for(from, source) || !resolve_for(to, target))
        return -1;
    if (source.drive != target.drive) {
        last_error = error_not_same_device;
        return -1;
    }
    int result = host_call(source.drive, true, [&] {
        return ::rename(source.host_path.c_str(), target.host_path.c_str());
    });
    if (result == 0)
        view_renamed(source.host_path, target.host_path);
    return result == 0 ? 0 : -1;
}

int remove(const char* path)
{
    Resolved where;
    if (!resolve_for(path, where))
        return -1;
    int result = host_call(where.drive, true, [&] { return ::unlink(where.host_path.c_str()); });
    if (result == 0)
        view_removed(where.host_path);
    return result == 0 ? 0 : -1;
}

namespace {
// Gives the new file `fd` the owner, group and permissions of `rights`. Only root can give
// a file away; a user who may not set the group keeps the own one (the permissions still
// apply). Set-id bits are never copied onto a history.
int take_rights(int fd, const struct stat& rights)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return -1;
    if ((now.st_uid != rights.st_uid || now.st_gid != rights.st_gid) &&
        ::fchown(fd, rights.st_uid, rights.st_gid) != 0 && now.st_gid != rights.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), rights.st_gid);
    return ::fchmod(fd, rights.st_mode & 0777);
}

// fopen, and fcreate_as with `rights`: then the name must be free and is never followed.
File* open_stream(const char* path, const char* mode, const struct stat* rights)
{
    File* file = stream_slot(files, path, mode);
    Resolved where;
    if (!file || !resolve_for(path, where))
        return nullptr;
    bool writing = mode[0] != 'r';
    int flags = O_CLOEXEC |
                (!writing ? O_RDONLY : O_WRONLY | O_CREAT | (mode[0] == 'w' ? O_TRUNC : O_APPEND));
    if (rights)
        flags = O_CLOEXEC | O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    int fd = host_call(where.drive, writing, [&] {
        return open_regular(where.host_path, flags, rights ? 0600 : 0666);
    });
    if (fd < 0)
        return nullptr;
    if (writing)
        view_created(where.host_path);
    struct stat info {};
    if (host_call(where.drive, false, [&] { return ::fstat(fd, &info); }) != 0 ||
        !S_ISREG(info.st_mode) ||
        (rights && host_call(where.drive, true, [&] { return take_rights(fd, *rights); }) != 0)) {
        if (info.st_mode != 0 && !rights)  // DOS cannot open a directory or a device as a file
            last_error = error_access_denied;
        ::close(fd);
        return nullptr;
    }
    // The status flags are those of the open: all but O_NONBLOCK stay.
    ::fcntl(fd, F_SETFL, flags & O_APPEND);
    clear_stream(file);
    file->in_use = true;
    file->fd = fd;
    file->drive = where.drive;
    stream_start(*file, stream_buffers[file - files], stream_buffer_bytes, writing,
                 std::strchr(mode, 'b') != nullptr);
    return file;
}
}  // namespace

File* fopen(const char* path, const char* mode) { return open_stream(path, mode, nullptr); }

File* fcreate_as(const char* path, const char* model)
{
    Resolved where;
    if (!resolve_for(model, where))
        return nullptr;
    // The rights are those of the old copy itself as it is opened, never of a file a link
    // in its place would name.
    struct stat rights {};
    int fd = host_call(where.drive, false, [&] {
        return ::open(where.host_path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    });
    if (fd < 0)
        return nullptr;
    bool told = host_call(where.drive, false, [&] { return ::fstat(fd, &rights); }) == 0;
    // close is not retried on EINTR: the descriptor is gone either way.
    int saved_errno = 0;
    bool closed = device_call(where.drive, false, [&] {
                      int r = ::close(fd);
                      saved_errno = errno;
                      return r;
                  }) == 0 ||
                  saved_errno == EINTR;
    if (!closed && told)
        last_error = dos_error(saved_errno, false);
    if (!told || !closed)
        return nullptr;
    if (!S_ISREG(rights.st_mode)) {
        last_error = error_access_denied;
        return nullptr;
    }
    return open_stream(path, "w", &rights);
}

void note_foreign_file(const char* path)
{
    Resolved where;
    if (path && resolve(path, where))
        note_foreign_content(where.host_path);
}

namespace {
// The DOS name of a link's target (see dos_path_of); empty when DOS cannot name it, or when
// the target's own name has only an alias there: a rewrite renames the target away and
// creates it again by name, which would create a file named by the alias instead.
std::string dos_name_of(const std::string& host_path)
{
    if (host_path.empty())
        return "";
    const std::size_t slash = host_path.rfind('/');
    DosName name;
    if (!dos_name_in(slash == 0 ? "/" : host_path.substr(0, slash), host_path.substr(slash + 1),
                     name) ||
        name.alias)
        return "";
    return dos_path_of(host_path);
}
}  // namespace

char* _truename(const char* path, char* buffer, int size)
{
    Resolved where;
    if (!resolve_for(path, where))
        return nullptr;
    std::string name = std::string(1, char('A' + where.drive - 1)) + ":" + where.dos_path;
    struct stat info;
    if (::lstat(where.host_path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        FollowedLinks chain = follow_links(where.host_path);
        if (chain.refusal != LinkRefusal::none)
            note_refused_link(name, chain.refusal, chain.hop, chain.folder);
        name = chain.followed ? dos_name_of(chain.path) : "";
        if (name.empty()) {  // refused, a loop, or a target on no drive of the map
            last_error = error_access_denied;
            return nullptr;
        }
    }
    if (!buffer || size <= 0 || name.size() >= static_cast<std::size_t>(size)) {
        last_error = error_path_not_found;
        return nullptr;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

// The views of directories are all DOS holds of its disks; data is written at each call.
void disk_reset() { views_drop(); }

int _commit(File* file)
{
    if (!file || !file->in_use)
        return -1;
    if (file->writing && !stream_flush(*file))
        return -1;
    return host_call(file->drive, true, [&] { return ::fsync(file->fd); }) == 0 ? 0 : -1;
}

// Returns EOF when the stream could not be written out whole or closed.
int fclose(File* file)
{
    if (!file || !file->in_use)
        return EOF;
    bool good = !file->writing || stream_flush(*file);  // false once a write has failed
    // close is not retried on EINTR: the descriptor is gone either way.
    int saved_errno = 0;
    int closed = device_call(file->drive, file->writing, [&] {
        int r = ::close(file->fd);
        saved_errno = errno;
        return r;
    });
    if (closed < 0 && saved_errno != EINTR) {
        last_error = dos_error(saved_errno, file->writing);
        good = false;
    }
    clear_stream(file);
    return good ? 0 : EOF;
}

}  // namespace dos
