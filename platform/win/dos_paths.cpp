// Drives and directories as Windows has them: the real drive letters, each with the current
// directory cmd.exe keeps for it (the "=X:" variables of the environment), the process's
// own directory following the current drive's. DOS paths are code-page bytes; each name
// crosses to Windows through the console's code page, and a name the page cannot hold is
// reached by the alias of the emulated DOS, found by listing its folder.
#include <cstring>
#include <string>

#include "codepage.h"
#include "dos.h"
#include "names.h"
#include "win_internal.h"

namespace dos {

// Turns DOS paths into Windows paths and back, and keeps a current directory for each drive. A
// path is first made absolute from the stored directories alone, then walked folder by folder on
// disk to find each name's real spelling. The directory table, the current drive and the
// environment variables are shared by all these calls, and a directory is stored only after
// Windows has accepted the change. boot has to run before the services, since it selects the code
// page and fills the table. A failing service leaves its reason in last_error, which a later
// success does not clear.
int last_error = 0;

namespace {

constexpr int drive_count = 26;
// Indexed by drive number, 1 for A: to 26 for Z:, hence the extra slot; 0 means "no drive letter"
// throughout.
std::wstring directories[drive_count + 1];  // per drive, empty: its root
int drive_now = 0;                          // 0: the process's directory has no drive letter

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_separator(char c) { return c == '\\' || c == '/'; }
const char* after_drive(const char* path)
{
    // path[1] is read only after a letter in path[0], so an empty string is not read past its end.
    return path + (is_letter(path[0]) && path[1] == ':' ? 2 : 0);
}
int drive_of(const char* path)
{
    // Clearing bit 0x20 makes the letter upper case: 'c' (0x63) becomes 'C' (0x43), giving drive
    // 3. This holds only for letters, which after_drive has already checked.
    return after_drive(path) != path ? (path[0] & ~0x20) - 'A' + 1 : drive_now;
}
std::wstring root_of(int drive) { return {wchar_t(L'A' + drive - 1), L':', L'\\'}; }
int drive_of_windows(const std::wstring& path)
{
    // Only the "X:\" form counts. A network path such as \\server\share gives 0, which callers
    // take as having no drive.
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\')
        return 0;
    wchar_t c = path[0] & ~0x20;
    return c >= L'A' && c <= L'Z' ? c - L'A' + 1 : 0;
}
bool drive_exists(int drive)
{
    // Bit 0 of the mask is A:, so C: is tested with a shift of 2. The range test must come first:
    // drive 0 would shift by -1.
    return drive >= 1 && drive <= drive_count && (GetLogicalDrives() >> (drive - 1) & 1);
}

char* copy_out(const std::string& text, char* buffer, std::size_t size)
{
    // The terminator needs room too: "C:\" has 3 characters and needs a size of 4. A null buffer
    // is an error here; none is allocated for the caller.
    if (!buffer || text.size() >= size) {
        last_error = error_path_not_found;
        return nullptr;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// The UTF-16 of a UTF-8 name and back.
std::string utf8_of(const std::wstring& wide)
{
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The ++i steps over the second half; a half without its partner is
        // passed on as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        codepage::utf8_append(out, c);
    }
    return out;
}

void set_drive_variable(int drive, const std::wstring& directory)
{
    const wchar_t name[] = {L'=', wchar_t(L'A' + drive - 1), L':', L'\0'};
    SetEnvironmentVariableW(name, directory.c_str());
}

// The name of `directory` whose DOS name is the alias `alias` (ignoring case), by listing
// the folder. Two names of the folder with that DOS name: neither is taken.
enum class Found { yes, no, clash, failed };
Found find_alias(const std::wstring& directory, const std::string& alias, std::wstring& name)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((directory + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        SetLastError(error);
        // An empty result is an ordinary "no". Other errors become failed, with the Windows error
        // left set for device_attempt to judge.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Found::no
                                                                              : Found::failed;
    }
    int matches = 0;
    do {
        std::wstring entry = data.cFileName;
        // In a do-while loop, continue goes to the condition, so FindNextFileW still moves on to
        // the next entry.
        if (entry == L"." || entry == L"..")
            continue;
        if (codepage::same_ignoring_case(dos_name_of(entry), alias)) {
            ++matches;
            name = entry;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return matches == 0 ? Found::no : matches == 1 ? Found::yes : Found::clash;
}

// One name of a DOS path in the folder `directory`: as spelt on disk when it exists.
Found find_name(const std::wstring& directory, const std::string& name, std::wstring& found)
{
    // The alias is tried first, and a clash or failure ends the search. Only "no" goes on to the
    // plain lookup, since a real file may have a name of that shape.
    if (alias_shaped(name)) {
        Found alias = find_alias(directory, name, found);
        if (alias != Found::no)
            return alias;
    }
    std::wstring wide;
    // FindFirstFileExW would take * and ? as patterns and return some other file, so such names
    // are treated as absent.
    if (!bytes_to_wide(name, wide) || wide.find_first_of(L"*?<>|\"") != std::wstring::npos)
        return Found::no;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((directory + L"\\" + wide).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
    // The caller's spelling remains the answer if the length test below rejects the name on disk.
    found = wide;
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        SetLastError(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME
                   ? Found::no
                   : Found::failed;
    }
    FindClose(find);
    // A name the code page shows differently from its spelling on disk (an alias of its
    // own) is reached only by that alias.
    if (dos_name_of(data.cFileName).size() == name.size())
        found = data.cFileName;
    return Found::yes;
}

// The full DOS path of `path`, worked out as the C run time does, without the disk.
bool full_dos_path(const char* path, std::string& full)
{
    int drive = drive_of(path);
    const char* rest = after_drive(path);
    // Also catches a relative path while the process's directory has no drive letter, since drive
    // 0 does not exist.
    if (!drive_exists(drive)) {
        last_error = error_invalid_drive;
        return false;
    }
    if (is_separator(rest[0])) {
        full = {char('A' + drive - 1), ':', '\\'};
    } else {
        if (!to_dos_path(drive_directory(drive), full))
            return false;
    }
    while (*rest) {
        while (is_separator(*rest))
            ++rest;
        std::size_t length = std::strcspn(rest, "\\/");
        // Reached after trailing separators, so "C:\A\" comes out as "C:\A".
        if (length == 0)
            break;
        std::string name(rest, length);
        rest += length;
        if (name == ".")
            continue;
        if (name == "..") {
            std::size_t cut = full.find_last_of('\\');
            // Keeps the root's backslash: "C:\A\B" is cut at 4 to "C:\A", and "C:\A" at 3 to
            // "C:\". At the root itself nothing is erased, so ".." stays there.
            full.erase(cut > 2 ? cut : 3);
            continue;
        }
        if (full.back() != '\\')
            full += '\\';
        full += name;
    }
    return true;
}

}  // namespace

int dos_error_of(DWORD windows_error)
{
    // Many Windows codes share one DOS code, so the original cannot be recovered from last_error;
    // codes not listed become a general failure.
    switch (windows_error) {
    case ERROR_FILE_NOT_FOUND: return error_file_not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return error_path_not_found;
    case ERROR_TOO_MANY_OPEN_FILES: return error_too_many_open_files;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_CANT_RESOLVE_FILENAME: return error_access_denied;
    case ERROR_INVALID_DRIVE: return error_invalid_drive;
    case ERROR_NOT_SAME_DEVICE: return error_not_same_device;
    case ERROR_LOCK_VIOLATION: return error_lock_violation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return error_disk_full;
    case ERROR_WRITE_FAULT: return error_write_fault;
    case ERROR_READ_FAULT: return error_read_fault;
    case ERROR_INVALID_PARAMETER: return error_invalid_parameter;
    default: return error_general_failure;
    }
}

bool bytes_to_wide(const std::string& bytes, std::wstring& wide)
{
    wide.clear();
    for (char b : bytes) {
        // Where char is signed, a byte such as 0x82 would be negative and be refused below as a
        // control code; the unsigned value prevents that.
        const std::uint8_t code = std::uint8_t(b);
        if (code < 0x20 || code == 0x7F)
            return false;
        char32_t c = code < 0x80 ? char32_t(code) : codepage::glyph(code);
        wide += wchar_t(c);  // every code page glyph lies in the Basic Multilingual Plane
    }
    return true;
}

std::string wide_to_text(const std::wstring& wide)
{
    // Windows names cannot contain '?', so a caller can look for it to learn that a character was
    // lost, as handoff_line does.
    std::string out;
    for (wchar_t w : wide) {
        int code = w < 0x80 ? int(w) : codepage::byte_for(char32_t(w));
        out += code < 0 ? '?' : char(code);
    }
    return out;
}

std::string dos_name_of(const std::wstring& name) { return dos_name(utf8_of(name)).text; }

bool to_dos_path(const std::wstring& windows, std::string& dos_path)
{
    int drive = drive_of_windows(windows);
    if (drive == 0) {
        last_error = error_path_not_found;
        return false;
    }
    dos_path = {char('A' + drive - 1), ':', '\\'};
    // Starts after "X:\". Empty parts are skipped, so doubled or trailing backslashes do not reach
    // the result.
    std::size_t at = 3;
    while (at < windows.size()) {
        std::size_t end = windows.find(L'\\', at);
        if (end == std::wstring::npos)
            end = windows.size();
        if (end > at) {
            if (dos_path.back() != '\\')
                dos_path += '\\';
            dos_path += dos_name_of(windows.substr(at, end - at));
        }
        at = end + 1;
    }
    return true;
}

bool to_windows_path(const char* path, bool write, std::wstring& windows, int& drive)
{
    std::string full;
    if (!path || !full_dos_path(path, full))
        return false;
    // Both ways full_dos_path begins its result write an upper-case letter, so plain subtraction
    // is enough.
    drive = full[0] - 'A' + 1;
    windows = root_of(drive);
    int result = device_call(drive, write, [&] {
        // Starts from the root again inside the operation, so a repeated run does not append to
        // the path of an earlier one.
        windows = root_of(drive);
        bool missing = false;
        for (std::size_t at = 3; at < full.size();) {
            std::size_t end = full.find('\\', at);
            if (end == std::string::npos)
                end = full.size();
            std::string name = full.substr(at, end - at);
            at = end + 1;
            std::wstring found;
            Found how = Found::no;
            // Below a missing folder nothing can exist, so the remaining names are only converted.
            // The path of a file yet to be created therefore still succeeds.
            if (!missing)
                how = find_name(windows.size() == 3 ? windows.substr(0, 2) : windows, name, found);
            if (how == Found::failed)
                return -1;
            if (how == Found::clash) {
                // Access denied is not among the codes fault_code treats as a device fault, so an
                // ambiguous alias on a present drive is reported to the caller as -2.
                SetLastError(ERROR_ACCESS_DENIED);
                return -2;
            }
            if (how == Found::no) {
                missing = true;
                if (!bytes_to_wide(name, found))
                    found = L"?";  // a byte no name holds: nothing can be found there
            }
            if (windows.back() != L'\\')
                windows += L'\\';
            windows += found;
        }
        return 0;
    });
    if (result == -2) {
        last_error = error_access_denied;
        return false;
    }
    return result == 0;
}

bool root_missing(int drive)
{
    if (!drive_exists(drive))
        return false;
    // Callers may still need the error of the operation that failed, so this probe must not
    // replace it.
    DWORD saved = GetLastError();
    DWORD attributes = GetFileAttributesW(root_of(drive).c_str());
    SetLastError(saved);
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring drive_directory(int drive)
{
    // A number out of range falls back to 3, the root of C:. find_program can get here with drive
    // 0.
    if (drive < 1 || drive > drive_count || directories[drive].empty())
        return root_of(drive < 1 || drive > drive_count ? 3 : drive);
    return directories[drive];
}

int current_drive() { return drive_now; }

std::wstring drive_lines(int except_drive)
{
    std::wstring lines;
    // Each directory ends in a newline, which handoff_write relies on when it splits the text.
    // Drives with no stored directory are left out.
    for (int d = 1; d <= drive_count; ++d)
        if (d != except_drive && !directories[d].empty() && drive_exists(d))
            lines += directories[d] + L"\n";
    return lines;
}

void adopt_directory(const std::wstring& windows)
{
    // Updates only the table and the variable; moving the process is left to the caller. Paths
    // without a drive letter are ignored.
    int drive = drive_of_windows(windows);
    if (drive == 0)
        return;
    directories[drive] = windows;
    set_drive_variable(drive, windows);
}

// ---- Start-up -------------------------------------------------------------------------

bool boot(std::string&)
{
    // The console's code page, as chcp sets it; without a console, the system's OEM page.
    UINT page = GetConsoleOutputCP();
    if (page == 0)
        page = GetOEMCP();
    // Any page other than 850 is treated as 437, including UTF-8 (65001).
    codepage::select(page == 850 ? 850 : 437);
    for (int d = 1; d <= drive_count; ++d) {
        const wchar_t name[] = {L'=', wchar_t(L'A' + d - 1), L':', L'\0'};
        wchar_t value[MAX_PATH + 1];
        DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
        // A length above MAX_PATH is the size needed, with no usable text in the buffer. The drive
        // test drops a variable that points to another drive, such as "=D:" holding a path on C:.
        if (length > 0 && length <= MAX_PATH && drive_of_windows(value) == d)
            directories[d] = value;
    }
    wchar_t here[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, here);
    if (length > 0 && length <= MAX_PATH) {
        // Done after the loop so that the process's real directory replaces whatever the variable
        // said for that drive.
        drive_now = drive_of_windows(here);
        if (drive_now)
            adopt_directory(here);
    }
    return true;
}

// ---- The DOS services -------------------------------------------------------------------

char* _getdcwd(int drive, char* buffer, int size)
{
    if (drive == 0)
        drive = drive_now;
    if (!drive_exists(drive)) {
        last_error = error_invalid_drive;
        return nullptr;
    }
    // A drive whose medium is gone is not ready, as DOS finds when it reads the directory.
    device_call(drive, false, [&] { return root_missing(drive) ? -1 : 0; });
    // The outcome of device_call is not used: the path comes from the stored table.
    std::string text;
    if (!to_dos_path(drive_directory(drive), text))
        return nullptr;
    return copy_out(text, buffer, size < 0 ? 0 : std::size_t(size));
}

char* _getcwd(char* buffer, int size) { return _getdcwd(0, buffer, size); }

char* _fullpath(char* absolute, const char* path, std::size_t size)
{
    std::string full;
    // Works without the disk, so the path need not exist and names keep the caller's spelling.
    if (!path || !full_dos_path(path, full))
        return nullptr;
    return copy_out(full, absolute, size);
}

char* _truename(const char* path, char* buffer, int size)
{
    std::wstring windows;
    int drive;
    std::string text;
    // Going to Windows and back gives existing names as the disk has them, while missing ones stay
    // in the result.
    if (!to_windows_path(path, false, windows, drive) || !to_dos_path(windows, text))
        return nullptr;
    return copy_out(text, buffer, size < 0 ? 0 : std::size_t(size));
}

int chdir(const char* path)
{
    if (!path || after_drive(path)[0] == '\0') {  // "D:" names a drive, not a directory
        last_error = error_path_not_found;
        return -1;
    }
    std::wstring windows;
    int drive;
    if (!to_windows_path(path, false, windows, drive))
        return -1;
    int result = device_call(drive, false, [&] {
        DWORD attributes = GetFileAttributesW(windows.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return -1;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // GetFileAttributesW succeeded on a plain file, so an error has to be set for the
            // mapping after the call.
            SetLastError(ERROR_PATH_NOT_FOUND);
            return -1;
        }
        // The process moves only when the path is on the current drive. From C:, chdir("D:\X")
        // just records the directory, and _chdrive enters it later.
        if (drive == drive_now && !SetCurrentDirectoryW(windows.c_str()))
            return -1;
        return 0;
    });
    if (result != 0) {
        DWORD error = GetLastError();
        // A missing last name is "file not found" to Windows, but for a directory change it is
        // reported as a path error.
        last_error = error == ERROR_FILE_NOT_FOUND ? error_path_not_found : dos_error_of(error);
        return -1;
    }
    adopt_directory(windows);
    return 0;
}

int _chdrive(int drive)
{
    if (!drive_exists(drive)) {
        last_error = error_invalid_drive;
        return -1;
    }
    std::wstring windows = drive_directory(drive);
    int result = device_call(drive, false,
                             [&] { return SetCurrentDirectoryW(windows.c_str()) ? 0 : -1; });
    if (result != 0) {
        last_error = dos_error_of(GetLastError());
        return -1;
    }
    // Changed only once Windows has entered the directory, so if the stored one has since been
    // deleted, the old drive stays current.
    drive_now = drive;
    // For a drive that had no entry this stores its root, so drive_lines can list it from now on.
    adopt_directory(windows);
    return 0;
}

int _getdrive() { return drive_now; }

}  // namespace dos
