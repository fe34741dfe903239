// LOCKHOLD.EXE for the Wine tests: takes the lock that tavo.exe takes on a folder's
// .tavo.lock (exclusive, on its first byte), says so by creating the file READY, and
// holds it until the file RELEASE exists (at most 60 s).
// Usage: LOCKHOLD FOLDER READY RELEASE
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    std::wstring name = std::wstring(argv[1]) + L"\\.tavo.lock";
    HANDLE lock = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    OVERLAPPED at{};
    if (lock == INVALID_HANDLE_VALUE || !LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at))
        return 1;
    CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (int i = 0; i < 600 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    return 0;
}
