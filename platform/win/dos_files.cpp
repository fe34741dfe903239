// Files over Windows handles: the existence test, rename (MoveFileEx over an existing file,
// written through), delete, and buffered text-mode streams whose translation and buffering
// are text_stream.cpp's, over ReadFile and WriteFile here; _commit is FlushFileBuffers.
// The directory locks are byte-range locks on a lock file, .tavo.lock, in the directory
// that holds the file: Windows locks no directory, and the file itself is renamed away by a
// rewrite while another program may wait for it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos.h"
#include "text_stream.h"
#include "win_internal.h"

namespace dos {

struct File : Stream {
    bool in_use = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    int drive = 0;
    std::wstring path;  // the Windows path it was opened by
    char storage[4096] = {};
};

namespace {

constexpr int max_open_files = 8;
File files[max_open_files];

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The failure of a call that ran inside device_call, as the DOS error.
int failed()
{
    last_error = dos_error_of(GetLastError());
    return -1;
}

// Opens an ordinary file only: a device name or a folder in its place is refused before
// anything reads or writes it.
HANDLE open_file(const std::wstring& path, char kind)
{
    DWORD access = kind == 'r' ? GENERIC_READ : GENERIC_WRITE;
    DWORD how = kind == 'r' ? OPEN_EXISTING : kind == 'w' ? CREATE_ALWAYS : OPEN_ALWAYS;
    HANDLE handle = CreateFileW(path.c_str(), access, share_all, nullptr, how,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (kind == 'a')
        SetFilePointer(handle, 0, nullptr, FILE_END);
    return handle;
}

}  // namespace

Stream* stream_of(File* file) { return file; }

int stream_read(Stream& stream, char* buffer, std::size_t bytes)
{
    File& file = static_cast<File&>(stream);
    DWORD done = 0;
    int result = device_call(file.drive, false, [&] {
        return ReadFile(file.handle, buffer, DWORD(bytes), &done, nullptr) ? 0 : -1;
    });
    return result < 0 ? failed() : int(done);
}

int stream_write(Stream& stream, const char* data, std::size_t bytes)
{
    File& file = static_cast<File&>(stream);
    DWORD done = 0;
    int result = device_call(file.drive, true, [&] {
        return WriteFile(file.handle, data, DWORD(bytes), &done, nullptr) ? 0 : -1;
    });
    if (result < 0 && GetLastError() == ERROR_DISK_FULL)
        return 0;
    return result < 0 ? failed() : int(done);
}

int access(const char* path, int mode)
{
    std::wstring windows;
    int drive;
    if (!to_windows_path(path, false, windows, drive))
        return -1;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    int result = device_call(drive, false, [&] {
        attributes = GetFileAttributesW(windows.c_str());
        return attributes == INVALID_FILE_ATTRIBUTES ? -1 : 0;
    });
    if (result < 0)
        return failed();
    if ((mode & 2) && (attributes & FILE_ATTRIBUTE_READONLY)) {
        last_error = error_access_denied;
        return -1;
    }
    return 0;
}

namespace {

// Windows cannot replace a file that is open. DOS can, and a program that replaces a file
// it still has open (a failed rewrite putting the old copy back over the new one) loses
// its stream of the replaced file: what the stream held is written, and the stream then
// fails.
void let_go_of(const std::wstring& path)
{
    for (File& file : files) {
        if (!file.in_use || file.handle == INVALID_HANDLE_VALUE ||
            CompareStringOrdinal(file.path.c_str(), -1, path.c_str(), -1, TRUE) != CSTR_EQUAL)
            continue;
        if (file.writing)
            stream_flush(file);
        CloseHandle(file.handle);
        file.handle = INVALID_HANDLE_VALUE;
        file.failed = true;
    }
}

}  // namespace

int rename(const char* from, const char* to)
{
    std::wstring source, target;
    int drive, target_drive;
    if (!to_windows_path(from, true, source, drive) ||
        !to_windows_path(to, true, target, target_drive))
        return -1;
    if (drive != target_drive) {
        last_error = error_not_same_device;
        return -1;
    }
    let_go_of(target);
    int result = device_call(drive, true, [&] {
        return MoveFileExW(source.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : -1;
    });
    return result < 0 ? failed() : 0;
}

int remove(const char* path)
{
    std::wstring windows;
    int drive;
    if (!to_windows_path(path, true, windows, drive))
        return -1;
    int result = device_call(drive, true, [&] { return DeleteFileW(windows.c_str()) ? 0 : -1; });
    return result < 0 ? failed() : 0;
}

File* fopen(const char* path, const char* mode)
{
    File* file = stream_slot(files, path, mode);
    std::wstring windows;
    int drive;
    if (!file || !to_windows_path(path, mode[0] != 'r', windows, drive))
        return nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
    int result = device_call(drive, mode[0] != 'r', [&] {
        handle = open_file(windows, mode[0]);
        return handle == INVALID_HANDLE_VALUE ? -1 : 0;
    });
    if (result < 0) {
        failed();
        return nullptr;
    }
    stream_start(*file, file->storage, sizeof file->storage, mode[0] != 'r',
                 std::strchr(mode, 'b') != nullptr);
    file->in_use = true;
    file->handle = handle;
    file->drive = drive;
    file->path = windows;
    return file;
}

// A rewrite's new file: on Windows a new file takes its folder's inherited rights, which is
// what the old copy had unless someone changed them by hand.
File* fcreate_as(const char* path, const char*) { return fopen(path, "w"); }

// The Linux build notes a linked history that is no history for a hint; here the program's
// own message says enough.
void note_foreign_file(const char*) {}

// Every look-up here asks Windows, which keeps its own caches coherent: nothing to forget.
void disk_reset() {}

int _commit(File* file)
{
    if (!file || !file->in_use)
        return -1;
    if (file->writing && !stream_flush(*file))
        return -1;
    int result = device_call(file->drive, true,
                             [&] { return FlushFileBuffers(file->handle) ? 0 : -1; });
    return result < 0 ? failed() : 0;
}

int fclose(File* file)
{
    if (!file || !file->in_use)
        return EOF;
    bool good = !file->writing || stream_flush(*file);  // false once a write has failed
    if (file->handle == INVALID_HANDLE_VALUE || !CloseHandle(file->handle))
        good = false;
    file->in_use = false;
    file->handle = INVALID_HANDLE_VALUE;
    return good ? 0 : EOF;
}

// ---- Directory locks ------------------------------------------------------------------

namespace {

constexpr long default_wait_ms = 5000;
constexpr DWORD poll_ms = 10;

struct Lock {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool held = false;
    std::string directory;  // DOS path, for the message
};
constexpr int max_locks = 4;
Lock locks[max_locks];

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

// LockFileEx cannot wait with a limit: the lock is tried every 10 ms until the wait is over.
bool take(Lock& lock, int kind)
{
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == lock_exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(lock_wait_ms());
    for (;;) {
        OVERLAPPED at{};
        if (LockFileEx(lock.file, flags, 0, 1, 0, &at)) {
            lock.held = true;
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            last_error = error_general_failure;
            return false;
        }
        if (GetTickCount64() >= deadline)
            break;
        Sleep(poll_ms);
    }
    last_error = error_lock_violation;
    std::fprintf(stderr,
                 "tavo: another tavo holds the history in %s; waited %ld ms (TAVO_LOCK_WAIT)\n",
                 lock.directory.c_str(), lock_wait_ms());
    return false;
}

void release(Lock& lock)
{
    if (lock.held) {
        OVERLAPPED at{};
        UnlockFileEx(lock.file, 0, 1, 0, &at);
        lock.held = false;
    }
}

}  // namespace

int dir_lock(const char* path, int kind)
{
    std::wstring windows;
    int drive;
    if (!path || (kind != lock_shared && kind != lock_exclusive)) {
        last_error = error_invalid_parameter;
        return -1;
    }
    if (!to_windows_path(path, false, windows, drive))
        return -1;
    std::wstring directory = windows.substr(0, windows.find_last_of(L'\\'));
    if (directory.size() == 2)
        directory += L'\\';
    int slot = 0;
    while (slot < max_locks && locks[slot].file != INVALID_HANDLE_VALUE)
        ++slot;
    if (slot == max_locks) {
        last_error = error_too_many_open_files;
        return -1;
    }
    Lock& lock = locks[slot];
    int result = device_call(drive, false, [&] {
        DWORD attributes = GetFileAttributesW(directory.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return -1;
        }
        std::wstring name = directory + (directory.back() == L'\\' ? L"" : L"\\") + L".tavo.lock";
        lock.file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (lock.file == INVALID_HANDLE_VALUE)  // a drive that cannot be written
            lock.file = CreateFileW(name.c_str(), GENERIC_READ, share_all, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        return lock.file == INVALID_HANDLE_VALUE ? -1 : 0;
    });
    if (result < 0) {
        DWORD error = GetLastError();
        last_error = error == ERROR_FILE_NOT_FOUND ? error_path_not_found : dos_error_of(error);
        lock.file = INVALID_HANDLE_VALUE;
        return -1;
    }
    to_dos_path(directory, lock.directory);
    if (take(lock, kind))
        return slot;
    CloseHandle(lock.file);
    lock.file = INVALID_HANDLE_VALUE;
    return -1;
}

int dir_relock(int handle, int kind)
{
    if (handle < 0 || handle >= max_locks || locks[handle].file == INVALID_HANDLE_VALUE ||
        (kind != lock_shared && kind != lock_exclusive)) {
        last_error = error_invalid_parameter;
        return -1;
    }
    release(locks[handle]);
    return take(locks[handle], kind) ? 0 : -1;
}

void dir_unlock(int handle)
{
    if (handle < 0 || handle >= max_locks || locks[handle].file == INVALID_HANDLE_VALUE)
        return;
    release(locks[handle]);
    CloseHandle(locks[handle].file);
    locks[handle].file = INVALID_HANDLE_VALUE;
}

}  // namespace dos
