// The directory services of the run-time library on the drive table: the current directory
// of each drive and the current drive (_getcwd, _getdcwd, _fullpath, chdir, _chdrive,
// _getdrive), with the process's own working directory following the current drive's.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ascii.h"
#include "dos.h"
#include "notes.h"
#include "drive_table.h"
#include "emulated.h"
#include "drives.h"

namespace dos {

bool enter_host_directory(const std::string& host_path)
{
    if (host_path == working_host_directory)
        return true;
    if (::chdir(host_path.c_str()) != 0)
        return false;
    working_host_directory = host_path;
    return true;
}

HostNaming take_host_directory(const std::string& path, int& drive)
{
    Components names;
    const HostNaming naming = dos_names(path, drive, names);
    if (naming != HostNaming::named)
        return naming;
    if (too_deep(drive, names))
        return HostNaming::unnameable;
    drives[drive].directory = names;
    drives[drive].known = true;
    current = drive;
    return naming;
}

// The directory the shell stands in, made current as take_host_directory does; one too
// deep for DOS to name is left for the deepest directory above it that DOS can name, which
// becomes the process's working directory too, so that every command works from there.
HostNaming take_start_directory(const std::string& path, int& drive)
{
    Components names;
    const HostNaming naming = dos_names(path, drive, names);
    if (naming != HostNaming::named || !too_deep(drive, names))
        return take_host_directory(path, drive);
    const std::string deep = dos_directory_of(drive, names);
    while (too_deep(drive, names))
        names.pop_back();
    const std::string above = join_host(drives[drive].root, names);
    if (!enter_host_directory(above))
        return HostNaming::unnameable;
    drives[drive].directory = names;
    drives[drive].known = true;
    current = drive;
    started_above = above;
    note_started_above(deep, longest_directory, dos_directory_of(drive, names));
    return naming;
}

namespace {

// Copies `text` to a caller's buffer of `size` bytes; fails when it does not fit.
char* copy_out(const std::string& text, char* buffer, std::size_t size)
{
    if (!buffer || text.size() + 1 > size) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

}  // namespace

char* _getdcwd(int drive, char* buffer, int size)
{
    if (drive == 0)
        drive = current;
    if (!mapped(drive)) {
        last_error = error_invalid_drive;
        return nullptr;
    }
    const Drive& d = drives[drive];
    struct stat info;
    std::string below;
    if (device_call(drive, false, [&] { return ::stat(d.root.c_str(), &info); }) != 0 || !d.known ||
        !join_dos(d.root, d.directory, below)) {
        last_error = error_path_not_found;
        return nullptr;
    }
    std::string text = std::string(1, letter_of(drive)) + ":" + below;
    char* copied = copy_out(text, buffer, size < 0 ? 0 : std::size_t(size));
    if (!copied && drive == current && size > 0)
        note_directory_too_long(text, std::size_t(size - 1));
    return copied;
}

char* _getcwd(char* buffer, int size) { return _getdcwd(0, buffer, size); }

char* _fullpath(char* absolute, const char* path, std::size_t size)
{
    int drive = 0;
    Components names, parts;
    if (!start_of_path(path, drive, names, parts))
        return nullptr;
    Components host_names = names;
    if (!dos_names_below(drives[drive].root, host_names, names)) {
        last_error = error_path_not_found;
        return nullptr;
    }
    for (const auto& part : parts) {
        if (part == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (part != ".") {
            names.push_back(part);
        }
    }
    std::string text(1, letter_of(drive));
    text += ":";
    for (const auto& name : names)
        text += "\\" + name;
    return copy_out(names.empty() ? text + "\\" : text, absolute, size);
}

int chdir(const char* path)
{
    int drive = drive_of(path);
    const char* rest = path + (ascii_is_letter(path[0]) && path[1] == ':' ? 2 : 0);
    if (!mapped(drive)) {
        last_error = error_invalid_drive;
        return -1;
    }
    if (rest[0] == '\0') {  // "D:" names a drive, not a directory
        last_error = error_path_not_found;
        return -1;
    }
    Resolved place;
    int result = device_call(drive, false, [&] {
        if (!resolve(path, place))
            return -1;
        if (place.found && too_deep(place.drive, place.names)) {
            note_directory_too_deep(std::string(1, letter_of(place.drive)) + ":" + place.dos_path,
                                    longest_directory, place.host_path);
            last_error = error_path_not_found;
            return -1;
        }
        // The process's own working directory follows the current drive's; the host's
        // chdir tells whether the place is a directory, which is looked at only if it fails.
        if (place.found && place.drive == current) {
            if (::chdir(place.host_path.c_str()) == 0) {
                working_host_directory = place.host_path;
                return 0;
            }
            last_error = is_directory(place.host_path) ? error_access_denied : error_path_not_found;
            return -1;
        }
        if (!place.found || !is_directory(place.host_path)) {
            last_error = error_path_not_found;
            return -1;
        }
        return 0;
    });
    if (result != 0)
        return -1;
    drives[drive].directory = place.names;
    drives[drive].known = true;
    return 0;
}

int _chdrive(int drive)
{
    if (!mapped(drive)) {
        last_error = error_invalid_drive;
        return -1;
    }
    const Drive& d = drives[drive];
    struct stat info;
    int result = device_call(drive, false, [&] {
        if (!d.known)
            return ::stat(d.root.c_str(), &info);
        return enter_host_directory(join_host(d.root, d.directory)) ? 0 : -1;
    });
    if (result != 0) {
        last_error = error_invalid_drive;
        return -1;
    }
    current = drive;
    return 0;
}

int _getdrive() { return current; }

}  // namespace dos
