// Files over DOS handles: the existence test (function 43h), rename (56h, the target
// deleted first, since DOS refuses to rename over a file), delete (41h), and buffered
// text-mode streams, as the DOS C run time has them: on reading CR LF becomes one line end
// and a 0x1A byte ends the file; on writing a line end becomes CR LF.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos.h"
#include "dos_internal.h"

namespace dos {

struct File {
    bool in_use;
    Word handle;
    bool writing;
    bool text;
    bool at_end;  // the file is read to its end
    bool ctrl_z;  // a 0x1A byte was met: the text ends there
    bool failed;  // a read or a write failed
    std::size_t next;
    std::size_t filled;
    char buffer[1024];
};

namespace {

constexpr int error_invalid_function = 1;

// The run time's table of streams. The program has two open at most.
constexpr int max_open_files = 6;
File files[max_open_files];

bool fill(File* file)
{
    if (file->at_end || file->failed)
        return false;
    cpu.ax = 0x3F00;
    cpu.bx = file->handle;
    cpu.cx = sizeof file->buffer;
    cpu.dx = near_offset(file->buffer);
    if (!int21()) {
        file->failed = true;
        return false;
    }
    file->next = 0;
    file->filled = cpu.ax;
    if (cpu.ax == 0)
        file->at_end = true;
    return cpu.ax > 0;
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
    if (file->next && !file->failed) {
        if (!write_handle(file->handle, file->buffer, file->next, false)) {
            if (cpu.carry == false)
                last_error = error_disk_full;  // nothing written
            file->failed = true;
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

bool open_handle(const char* path, char kind, Word& handle)
{
    if (kind == 'r') {
        if (!int21_path(0x3D00, path))
            return false;
    } else if (kind == 'w') {
        cpu.cx = 0;
        if (!int21_path(0x3C00, path))
            return false;
    } else {
        if (!int21_path(0x3D01, path)) {
            if (last_error != error_file_not_found)
                return false;
            cpu.cx = 0;
            if (!int21_path(0x3C00, path))
                return false;
        }
        Word opened = cpu.ax;
        cpu.ax = 0x4202;
        cpu.bx = opened;
        cpu.cx = cpu.dx = 0;
        if (!int21())
            return false;
        cpu.ax = opened;
    }
    handle = cpu.ax;
    return true;
}

}  // namespace

int access(const char* path, int mode)
{
    if (!path) {
        last_error = error_invalid_parameter;
        return -1;
    }
    if (!int21_path(0x4300, path))
        return -1;
    if ((mode & 2) && (cpu.cx & 0x01)) {  // read-only attribute
        last_error = error_access_denied;
        return -1;
    }
    return 0;
}

int rename(const char* from, const char* to)
{
    cpu.di = near_offset(to);
    if (int21_path(0x5600, from))
        return 0;
    if (last_error != error_access_denied || access(to, 0) != 0 || access(from, 0) != 0) {
        last_error = last_error ? last_error : error_access_denied;
        return -1;
    }
    if (remove(to) != 0)
        return -1;
    cpu.di = near_offset(to);
    return int21_path(0x5600, from) ? 0 : -1;
}

int remove(const char* path) { return int21_path(0x4100, path) ? 0 : -1; }

// Function 60h: the name DOS itself uses for the file, through SUBST, JOIN and network
// redirections. Where DOS lacks the function, the full path.
char* _truename(const char* path, char* buffer, int size)
{
    char name[128];
    cpu.si = near_offset(path);
    cpu.di = near_offset(name);
    cpu.ax = 0x6000;
    if (!int21()) {
        if (last_error != error_invalid_function)
            return nullptr;
        return _fullpath(buffer, path, size < 0 ? 0 : std::size_t(size));
    }
    if (std::strlen(name) >= std::size_t(size < 0 ? 0 : size)) {
        last_error = error_path_not_found;
        return nullptr;
    }
    return std::strcpy(buffer, name);
}

File* fopen(const char* path, const char* mode)
{
    if (!path || !mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') ||
        std::strchr(mode, '+')) {
        last_error = error_invalid_parameter;
        return nullptr;
    }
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
    Word handle;
    if (!open_handle(path, mode[0], handle))
        return nullptr;
    std::memset(file, 0, sizeof *file - sizeof file->buffer);
    file->in_use = true;
    file->handle = handle;
    file->writing = mode[0] != 'r';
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

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file)
{
    if (size == 0 || count == 0)
        return 0;
    return put_text(file, static_cast<const char*>(data), size * count) ? count : 0;
}

int fprintf(File* file, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Longer texts than the program ever writes are refused rather than cut.
    if (length < 0 || std::size_t(length) >= sizeof text)
        return -1;
    return put_text(file, text, std::size_t(length)) ? length : -1;
}

int ferror(File* file) { return file && file->failed ? 1 : 0; }

// Function 68h (DOS 3.3); before it, closing a duplicate of the handle updates the
// directory entry the same way.
int _commit(File* file)
{
    if (!file || !file->in_use)
        return -1;
    if (file->writing && !flush(file))
        return -1;
    cpu.ax = 0x6800;
    cpu.bx = file->handle;
    if (int21())
        return 0;
    if (last_error != error_invalid_function)
        return -1;
    cpu.ax = 0x4500;
    cpu.bx = file->handle;
    if (!int21())
        return -1;
    cpu.bx = cpu.ax;
    cpu.ax = 0x3E00;
    return int21() ? 0 : -1;
}

int fclose(File* file)
{
    if (!file || !file->in_use)
        return EOF;
    bool good = !file->writing || flush(file);
    if (file->writing && file->failed)
        good = false;
    cpu.ax = 0x3E00;
    cpu.bx = file->handle;
    if (!int21())
        good = false;
    file->in_use = false;
    return good ? 0 : EOF;
}

// One program runs at a time under DOS: the lock only checks that the directory holding
// `path` is there, as the emulated DOS reports a missing one.
int dir_lock(const char* path, int)
{
    char directory[130];
    std::size_t length = std::strlen(path);
    if (length >= sizeof directory) {
        last_error = error_path_not_found;
        return -1;
    }
    std::strcpy(directory, path);
    char* cut = std::strrchr(directory, '\\');
    char* colon = std::strchr(directory, ':');
    char current[130];
    if (cut && cut != directory && !(colon && cut == colon + 1)) {
        *cut = '\0';  // a directory below the root: its attributes say whether it is one
        if (!int21_path(0x4300, directory) || !(cpu.cx & 0x10)) {
            last_error = error_path_not_found;
            return -1;
        }
        return 0;
    }
    // The root or the current directory of a drive: reading the drive's directory tells
    // whether the drive is there.
    int drive = colon ? (directory[0] & ~0x20) - 'A' + 1 : 0;
    return _getdcwd(drive ? drive : _getdrive(), current, sizeof current) ? 0 : -1;
}

int dir_relock(int, int) { return 0; }
void dir_unlock(int) {}

}  // namespace dos
