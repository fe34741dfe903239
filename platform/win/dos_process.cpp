// Programs and the ways out on Windows: the path-changer found as cmd.exe finds a command
// and run with a hand-off file of its own, the end of every way out with the hand-off of
// the final directories to tavo.cmd (platform/dos/exit_routines.cpp has the exit
// routines), Windows' device errors as critical errors (platform/dos/critical_handler.cpp
// asks the handler), and the heap.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos.h"
#include "win_internal.h"

namespace dos {
namespace {

// ---- Critical errors ----------------------------------------------------------------

unsigned fault_code(int drive, bool write, DWORD error)
{
    if (root_missing(drive))
        return critical_not_ready;
    switch (error) {
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_UNRECOGNIZED_MEDIA: return critical_not_ready;
    case ERROR_WRITE_PROTECT: return critical_write_protect;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return write ? critical_write_fault : critical_read_fault;
    default: return no_fault;
    }
}

// ---- Exit ---------------------------------------------------------------------------

std::wstring environment(const wchar_t* name)
{
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A directory as cmd.exe reads it from the hand-off file: in the console's code page, or
// by its short name where the page cannot hold a name of it.
std::string handoff_line(const std::wstring& directory)
{
    std::string text = wide_to_text(directory);
    if (text.find('?') != std::string::npos) {
        wchar_t short_name[MAX_PATH + 1];
        DWORD length = GetShortPathNameW(directory.c_str(), short_name, MAX_PATH + 1);
        if (length > 0 && length <= MAX_PATH)
            text = wide_to_text(short_name);
    }
    return text + "\r\n";
}

// The final directory, then every other drive's, to the file named by TAVO_CD_FILE.
bool handoff_write(const std::wstring& file_name)
{
    HANDLE file = CreateFileW(file_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The first line is the final directory, even one without a drive letter (a network
    // path), since tavo.cmd takes the first line it reads for it.
    int drive = current_drive();
    std::wstring final_directory = drive ? drive_directory(drive) : std::wstring();
    if (!drive) {
        wchar_t here[MAX_PATH + 1];
        DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, here);
        if (length > 0 && length <= MAX_PATH)
            final_directory = here;
    }
    std::string text = final_directory.empty() ? std::string() : handoff_line(final_directory);
    std::wstring others = drive_lines(drive);
    for (std::size_t at = 0; at < others.size();) {
        std::size_t end = others.find(L'\n', at);
        text += handoff_line(others.substr(at, end - at));
        at = end + 1;
    }
    DWORD done = 0;
    bool written = WriteFile(file, text.data(), DWORD(text.size()), &done, nullptr) &&
                   done == text.size();
    return CloseHandle(file) && written;
}

// ---- The path-changer ---------------------------------------------------------------

bool has_extension(const std::wstring& name)
{
    std::size_t dot = name.find_last_of(L'.');
    return dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos;
}

bool is_file(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program as cmd.exe finds a command: a name with a drive or a folder as it is, else
// in the current directory, then along PATH; a name without an extension with each
// extension of PATHEXT in turn.
std::wstring find_program(const char* name)
{
    std::wstring wide;
    if (!bytes_to_wide(name, wide) || wide.empty())
        return {};
    std::vector<std::wstring> extensions{L""};
    if (!has_extension(wide)) {
        std::wstring list = environment(L"PATHEXT");
        if (list.empty())
            list = L".COM;.EXE;.BAT;.CMD";
        extensions.clear();
        for (std::size_t at = 0; at <= list.size();) {
            std::size_t end = list.find(L';', at);
            if (end == std::wstring::npos)
                end = list.size();
            if (end > at)
                extensions.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    std::vector<std::wstring> folders;
    if (wide.find_first_of(L"\\/:") != std::wstring::npos) {
        std::wstring windows;
        int drive;
        if (!to_windows_path(name, false, windows, drive))
            return {};
        wide = windows;
        folders.push_back(L"");
    } else {
        folders.push_back(drive_directory(current_drive()));
        std::wstring path = environment(L"PATH");
        for (std::size_t at = 0; at < path.size();) {
            std::size_t end = path.find(L';', at);
            if (end == std::wstring::npos)
                end = path.size();
            std::wstring folder = path.substr(at, end - at);
            at = end + 1;
            if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
                folder = folder.substr(1, folder.size() - 2);
            if (!folder.empty())
                folders.push_back(folder);
        }
    }
    for (std::wstring folder : folders) {
        if (!folder.empty() && folder.back() != L'\\')
            folder += L'\\';
        for (const std::wstring& extension : extensions)
            if (is_file(folder + wide + extension))
                return folder + wide + extension;
    }
    return {};
}

bool is_batch(const std::wstring& program)
{
    if (program.size() < 4)
        return false;
    std::wstring tail = program.substr(program.size() - 4);
    for (wchar_t& c : tail)
        c = wchar_t(c >= L'a' && c <= L'z' ? c - 32 : c);
    return tail == L".BAT" || tail == L".CMD";
}

// One argument as the C run time splits a command line: quoted where it holds a blank or
// a quote, backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// cmd.exe reads a batch file's command line again, so an argument holding one of its
// special characters could run a command of its own: such a batch file is not started.
bool safe_for_batch(const std::wstring& argument)
{
    return argument.find_first_of(L"\"%!^&|<>()\r\n") == std::wstring::npos;
}

// What the path-changer left in its hand-off file: its directory becomes the current one,
// and the other drives' directories are taken as it left them.
void take_changer_directories(const std::wstring& file_name)
{
    HANDLE file = CreateFileW(file_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char buffer[4096];
    DWORD done = 0;
    bool read = ReadFile(file, buffer, sizeof buffer - 1, &done, nullptr);
    CloseHandle(file);
    if (!read)
        return;
    std::string text(buffer, done), final_directory;
    std::vector<std::string> others;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        if (final_directory.empty())
            final_directory = line;
        else
            others.push_back(line);
    }
    for (const std::string& line : others)
        chdir(line.c_str());
    if (!final_directory.empty() && chdir(final_directory.c_str()) == 0 &&
        final_directory[1] == ':')
        _chdrive((final_directory[0] & ~0x20) - 'A' + 1);
}

}  // namespace

// ---- Critical errors ----------------------------------------------------------------

unsigned device_attempt(int drive, bool write, const std::function<int()>& operation,
                        int& result)
{
    result = operation();
    if (result >= 0)
        return no_fault;
    DWORD error = GetLastError();
    unsigned code = fault_code(drive, write, error);
    if (code == no_fault)
        SetLastError(error);
    return code;
}

// ---- Console, processes and exit ----------------------------------------------------

bool console_available() { return console_present(); }

int printf(const char* format, ...)
{
    console_suspend();
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::string text(std::size_t(length), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        console_write(text);
    }
    va_end(again);
    return length;
}

int spawnlp(int, const char* name, ...)
{
    std::vector<std::wstring> arguments;
    va_list args;
    va_start(args, name);
    while (const char* argument = va_arg(args, const char*)) {
        std::wstring wide;
        if (!bytes_to_wide(argument, wide)) {
            va_end(args);
            last_error = error_invalid_parameter;
            return -1;
        }
        arguments.push_back(wide);
    }
    va_end(args);
    std::wstring program = name ? find_program(name) : std::wstring();
    if (program.empty()) {
        last_error = error_file_not_found;
        return -1;
    }
    std::wstring line, application = program;
    if (is_batch(program)) {
        // cmd.exe expands %NAME% even inside quotes: a batch file in such a folder is not
        // started either.
        if (program.find(L'%') != std::wstring::npos) {
            last_error = error_invalid_parameter;
            return -1;
        }
        for (std::size_t i = 1; i < arguments.size(); ++i)
            if (!safe_for_batch(arguments[i])) {
                last_error = error_invalid_parameter;
                return -1;
            }
        application = environment(L"ComSpec");
        if (application.empty())
            application = L"C:\\windows\\system32\\cmd.exe";
        line = L"cmd /d /c \"" + quoted(program);
        for (std::size_t i = 1; i < arguments.size(); ++i)
            line += L" " + arguments[i];
        line += L"\"";
    } else {
        line = quoted(program);
        for (std::size_t i = 1; i < arguments.size(); ++i)
            line += L" " + quoted(arguments[i]);
    }
    // The path-changer's own hand-off file, in the folder for temporary files.
    wchar_t folder[MAX_PATH + 1], handoff[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || !GetTempFileNameW(folder, L"tav", 0, handoff)) {
        last_error = dos_error_of(GetLastError());
        return -1;
    }
    std::wstring outer = environment(L"TAVO_CD_FILE");
    bool had_outer = GetEnvironmentVariableW(L"TAVO_CD_FILE", nullptr, 0) > 0;
    SetEnvironmentVariableW(L"TAVO_CD_FILE", handoff);
    console_suspend();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &startup, &process);
    DWORD error = GetLastError();
    SetEnvironmentVariableW(L"TAVO_CD_FILE", had_outer ? outer.c_str() : nullptr);
    if (!started) {
        DeleteFileW(handoff);
        last_error = dos_error_of(error);
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    take_changer_directories(handoff);
    DeleteFileW(handoff);
    return int(status);
}

void finish(int code)
{
    console_shutdown();
    console_end_line();
    std::fflush(nullptr);
    std::wstring file_name = environment(L"TAVO_CD_FILE");
    if (!file_name.empty() && !handoff_write(file_name)) {
        DWORD error = GetLastError();
        char reason[256] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       error, 0, reason, sizeof reason, nullptr);
        reason[std::strcspn(reason, "\r\n")] = '\0';
        std::fprintf(stderr, "tavo: cannot write the hand-off file %s (TAVO_CD_FILE): %s\n",
                     wide_to_text(file_name).c_str(), reason);
        if (code == 0)
            code = exit_cannot_open;
    }
    std::fflush(nullptr);
    ExitProcess(UINT(code));
}

// ---- Memory -------------------------------------------------------------------------

void* malloc(std::size_t bytes) { return std::malloc(bytes); }
void* calloc(std::size_t count, std::size_t bytes) { return std::calloc(count, bytes); }
void free(void* block) { std::free(block); }

}  // namespace dos
