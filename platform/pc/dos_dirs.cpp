// Drives and directories through DOS: the current directory of a drive (function 47h), the
// full path of a name (worked out here, as the C run time does, without touching the
// disk), chdir (3Bh), and the current drive (0Eh, 19h).
#include <cstring>

#include "ascii.h"
#include "dos.h"
#include "dos_internal.h"

namespace dos {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }
// Where `path` goes on after its drive ("D:"), or `path` itself when it names none.
const char* after_drive(const char* path)
{
    return path + (ascii_is_letter(path[0]) && path[1] == ':' ? 2 : 0);
}
int drive_of(const char* path)
{
    return after_drive(path) != path ? ascii_upper(path[0]) - 'A' + 1 : _getdrive();
}

char* copy_out(const char* text, char* buffer, std::size_t size)
{
    std::size_t length = std::strlen(text);
    if (!buffer || length >= size) {
        last_error = error_path_not_found;
        return nullptr;
    }
    std::memcpy(buffer, text, length + 1);
    return buffer;
}

// Drops the last name of "C:\A\B" (never the root's backslash).
void drop_last(char* path)
{
    char* cut = std::strrchr(path, '\\');
    if (cut && cut > path + 2)
        *cut = '\0';
    else if (cut)
        cut[1] = '\0';
}

}  // namespace

// Function 47h takes no length: MS-DOS fills 64 bytes at most, but other DOSes fill more
// (DOSBox lets a directory grow to 80 characters). The buffer has room for the longest
// answer any DOS gives, and an answer with no end inside it is refused.
char* _getdcwd(int drive, char* buffer, int size)
{
    if (drive == 0)
        drive = _getdrive();
    char text[3 + dos_answer_bytes] = {char('A' + drive - 1), ':', '\\'};
    cpu.ax = 0x4700;
    cpu.dx = Word(drive);
    cpu.si = near_offset(text + 3);
    if (!int21()) {
        last_error = error_invalid_drive;
        return nullptr;
    }
    if (!answer_ended(text + 3)) {
        last_error = error_path_not_found;
        return nullptr;
    }
    return copy_out(text, buffer, size < 0 ? 0 : std::size_t(size));
}

char* _getcwd(char* buffer, int size) { return _getdcwd(0, buffer, size); }

char* _fullpath(char* absolute, const char* path, std::size_t size)
{
    int drive = drive_of(path);
    const char* rest = after_drive(path);
    char full[128 + 128];
    if (is_separator(rest[0])) {
        full[0] = char('A' + drive - 1);
        std::strcpy(full + 1, ":\\");
    } else if (!_getdcwd(drive, full, 128)) {
        return nullptr;
    }
    while (*rest) {
        while (is_separator(*rest))
            ++rest;
        std::size_t length = std::strcspn(rest, "\\/");
        if (length == 0)
            break;
        if (length == 2 && rest[0] == '.' && rest[1] == '.') {
            drop_last(full);
        } else if (!(length == 1 && rest[0] == '.')) {
            std::size_t end = std::strlen(full);
            if (end + 1 + length >= sizeof full) {
                last_error = error_path_not_found;
                return nullptr;
            }
            if (full[end - 1] != '\\')
                full[end++] = '\\';
            std::memcpy(full + end, rest, length);
            full[end + length] = '\0';
        }
        rest += length;
    }
    return copy_out(full, absolute, size);
}

int chdir(const char* path)
{
    const char* rest = after_drive(path);
    if (rest[0] == '\0') {  // "D:" names a drive, not a directory
        last_error = error_path_not_found;
        return -1;
    }
    return int21_path(0x3B00, path) ? 0 : -1;
}

// Function 0Eh reports no error: a drive that is not there leaves the current one as it
// was, which the caller sees with _getdrive.
int _chdrive(int drive)
{
    cpu.ax = 0x0E00;
    cpu.dx = Word(drive - 1);
    int21();
    if (_getdrive() != drive) {
        last_error = error_invalid_drive;
        return -1;
    }
    return 0;
}

int _getdrive()
{
    cpu.ax = 0x1900;
    int21();
    return low_byte(cpu.ax) + 1;
}

}  // namespace dos
