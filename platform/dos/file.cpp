// DOS file services over host files: the existence test, rename, delete and buffered
// text-mode streams. Streams sit on POSIX open/read/write rather than stdio, so that every
// host call can be observed and failed by a test shim. Text mode, as the DOS C run time:
// on reading CR LF becomes one line end and a 0x1A byte ends the file; on writing a line
// end becomes CR LF. Every host call runs through device_call, so device faults reach the
// critical-error handler.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string>

#include "dos.h"
#include "drives.h"

namespace dos {

// Every field starts as zero, so the table of streams lies in zeroed storage and costs
// nothing at start; `buffer` must stay last (see clear_stream).
struct File {
    bool in_use = false;
    int fd = 0;  // meaningful while in_use
    int drive = 0;
    bool writing = false;
    bool text = true;
    bool at_end = false;  // the host file is read to its end
    bool ctrl_z = false;  // a 0x1A byte was met: the text ends there
    bool failed = false;  // a host read or write failed
    std::size_t next = 0;
    std::size_t filled = 0;
    // One buffer holds a whole history rewrite, so the new file reaches the host in one write.
    char buffer[8192] = {};
};

namespace {
// The run time's table of streams: a fixed number of them, as on DOS.
constexpr int max_open_files = 20;
File files[max_open_files];

// Back to the state of an unused stream; the buffer's old bytes do not matter.
void clear_stream(File* file) { std::memset(static_cast<void*>(file), 0, offsetof(File, buffer)); }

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

bool fill(File* file)
{
    if (file->at_end || file->failed)
        return false;
    int count = host_call(file->drive, false, [&] {
        return static_cast<int>(::read(file->fd, file->buffer, sizeof file->buffer));
    });
    if (count < 0) {
        file->failed = true;
        return false;
    }
    file->next = 0;
    file->filled = static_cast<std::size_t>(count);
    if (count == 0)
        file->at_end = true;
    return count > 0;
}

int peek_byte(File* file)
{
    if (file->next == file->filled && !fill(file))
        return EOF;
    return static_cast<unsigned char>(file->buffer[file->next]);
}

int get_char(File* file)
{
    if (file->ctrl_z)
        return EOF;
    int c = peek_byte(file);
    if (c == EOF)
        return EOF;
    ++file->next;
    if (!file->text)
        return c;
    if (c == 0x1A) {
        file->ctrl_z = true;
        return EOF;
    }
    if (c == '\r' && peek_byte(file) == '\n') {
        ++file->next;
        return '\n';
    }
    return c;
}

bool flush(File* file)
{
    std::size_t done = 0;
    while (done < file->next && !file->failed) {
        int count = host_call(file->drive, true, [&] {
            return static_cast<int>(::write(file->fd, file->buffer + done, file->next - done));
        });
        if (count <= 0) {
            if (count == 0)
                last_error = error_disk_full;
            file->failed = true;
        } else {
            done += static_cast<std::size_t>(count);
        }
    }
    file->next = 0;
    return !file->failed;
}

bool put_byte(File* file, char c)
{
    if (file->next == sizeof file->buffer && !flush(file))
        return false;
    file->buffer[file->next++] = c;
    return true;
}

bool put_text(File* file, const char* text, std::size_t length)
{
    if (!file || !file->writing || file->failed)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (file->text && text[i] == '\n' && !put_byte(file, '\r'))
            return false;
        if (!put_byte(file, text[i]))
            return false;
    }
    return true;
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

int access(const char* path, int mode)
{
    Resolved where;
    if (!resolve_for(path, where))
        return -1;
    int host_mode = F_OK;
    if (mode & 2)
        host_mode |= W_OK;
    if (mode & 4)
        host_mode |= R_OK;
    int result =
        host_call(where.drive, false, [&] { return ::access(where.host_path.c_str(), host_mode); });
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
    return result == 0 ? 0 : -1;
}

int remove(const char* path)
{
    Resolved where;
    if (!resolve_for(path, where))
        return -1;
    int result = host_call(where.drive, true, [&] { return ::unlink(where.host_path.c_str()); });
    return result == 0 ? 0 : -1;
}

File* fopen(const char* path, const char* mode)
{
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') || std::strchr(mode, '+')) {
        last_error = error_invalid_parameter;
        return nullptr;
    }
    Resolved where;
    if (!resolve_for(path, where))
        return nullptr;
    File* file = nullptr;
    for (File& slot : files)
        if (!slot.in_use) {
            file = &slot;
            break;
        }
    if (!file) {
        last_error = error_too_many_open_files;
        return nullptr;
    }
    bool writing = mode[0] != 'r';
    int flags = O_CLOEXEC |
                (!writing ? O_RDONLY : O_WRONLY | O_CREAT | (mode[0] == 'w' ? O_TRUNC : O_APPEND));
    int fd = host_call(where.drive, writing,
                       [&] { return ::open(where.host_path.c_str(), flags, 0666); });
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (host_call(where.drive, false, [&] { return ::fstat(fd, &info); }) != 0 ||
        S_ISDIR(info.st_mode)) {
        if (S_ISDIR(info.st_mode))  // DOS cannot open a directory as a file
            last_error = error_access_denied;
        ::close(fd);
        return nullptr;
    }
    clear_stream(file);
    file->in_use = true;
    file->fd = fd;
    file->drive = where.drive;
    file->writing = writing;
    file->text = std::strchr(mode, 'b') == nullptr;
    return file;
}

char* fgets(char* buffer, int size, File* file)
{
    if (!buffer || size <= 0 || !file || file->writing)
        return nullptr;
    int length = 0;
    while (length < size - 1) {
        int c = get_char(file);
        if (c == EOF)
            break;
        buffer[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (file->failed || (length == 0 && size > 1))
        return nullptr;
    buffer[length] = '\0';
    return buffer;
}

int fputs(const char* text, File* file)
{
    if (!text)
        return EOF;
    return put_text(file, text, std::strlen(text)) ? 0 : EOF;
}

int fprintf(File* file, const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool written = false;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        written = put_text(file, small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, again);
        written = put_text(file, large.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return written ? length : -1;
}

int ferror(File* file) { return file && file->failed ? 1 : 0; }

int _commit(File* file)
{
    if (!file || !file->in_use)
        return -1;
    if (file->writing && !flush(file))
        return -1;
    return host_call(file->drive, true, [&] { return ::fsync(file->fd); }) == 0 ? 0 : -1;
}

// Returns EOF when the stream could not be written out whole or closed.
int fclose(File* file)
{
    if (!file || !file->in_use)
        return EOF;
    bool good = !file->writing || flush(file);
    if (file->writing && file->failed)
        good = false;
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
