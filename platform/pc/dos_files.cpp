// Files over DOS handles: the existence test (function 43h), rename (56h, the target
// deleted first, since DOS refuses to rename over a file), delete (41h), and buffered
// text-mode streams over handles: the translation and the buffering are text_stream.cpp's,
// over stream_read (3Fh) and stream_write (40h) here.
#include <cstdio>
#include <cstring>

#include "dos.h"
#include "dos_internal.h"
#include "text_stream.h"

namespace dos {

struct File : Stream {
    bool in_use = false;
    Word handle = 0;
    char storage[1024] = {};
};

namespace {

constexpr int error_invalid_function = 1;

// The run time's table of streams. The program has two open at most.
constexpr int max_open_files = 6;
File files[max_open_files];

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

Stream* stream_of(File* file) { return file; }

int stream_read(Stream& stream, char* buffer, std::size_t bytes)
{
    cpu.ax = 0x3F00;
    cpu.bx = static_cast<File&>(stream).handle;
    cpu.cx = Word(bytes);
    cpu.dx = near_offset(buffer);
    return int21() ? int(cpu.ax) : -1;
}

// DOS reports a full disk as a write of fewer bytes than asked, with no error: that is a
// failure here, not a count to go on from.
int stream_write(Stream& stream, const char* data, std::size_t bytes)
{
    cpu.ax = 0x4000;
    cpu.bx = static_cast<File&>(stream).handle;
    cpu.cx = Word(bytes);
    cpu.dx = near_offset(data);
    if (!int21())
        return -1;
    if (cpu.ax < bytes) {
        last_error = error_disk_full;
        return -1;
    }
    return int(cpu.ax);
}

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
    char name[dos_answer_bytes];  // DOS documents 128 bytes; room for any DOS's answer
    name[0] = '\0';
    cpu.si = near_offset(path);
    cpu.di = near_offset(name);
    cpu.ax = 0x6000;
    if (!int21()) {
        if (last_error != error_invalid_function)
            return nullptr;
        return _fullpath(buffer, path, size < 0 ? 0 : std::size_t(size));
    }
    if (!answer_ended(name) || std::strlen(name) >= std::size_t(size < 0 ? 0 : size)) {
        last_error = error_path_not_found;
        return nullptr;
    }
    return std::strcpy(buffer, name);
}

File* fopen(const char* path, const char* mode)
{
    File* file = stream_slot(files, path, mode);
    Word handle;
    if (!file || !open_handle(path, mode[0], handle))
        return nullptr;
    stream_start(*file, file->storage, sizeof file->storage, mode[0] != 'r',
                 std::strchr(mode, 'b') != nullptr);
    file->in_use = true;
    file->handle = handle;
    return file;
}

// DOS keeps no owners or permissions: a new file is a new file.
File* fcreate_as(const char* path, const char*) { return fopen(path, "w"); }

void note_foreign_file(const char*) {}

// Function 0Dh: DOS writes out its buffers and reads the disk afresh. It reports nothing:
// the carry flag it leaves says nothing, and the last error stays.
void disk_reset()
{
    const int kept = last_error;
    cpu.ax = 0x0D00;
    int21();
    last_error = kept;
}

// Function 68h (DOS 3.3); before it, closing a duplicate of the handle updates the
// directory entry the same way.
int _commit(File* file)
{
    if (!file || !file->in_use)
        return -1;
    if (file->writing && !stream_flush(*file))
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
    bool good = !file->writing || stream_flush(*file);  // false once a write has failed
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
    return _getdcwd(drive, current, sizeof current) ? 0 : -1;
}

int dir_relock(int, int) { return 0; }
void dir_unlock(int) {}

}  // namespace dos
