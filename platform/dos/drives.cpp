// Drives mapped to host directories, one current directory per drive and one current
// drive, the resolution of DOS paths against the host filesystem, and the directory
// services of the run-time library built on them.
#include "drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codepage.h"
#include "dos.h"
#include "names.h"
#include "notes.h"

namespace dos {

int last_error = 0;

namespace {

using Components = std::vector<std::string>;

struct Drive {
    bool mapped = false;
    bool read_only = false;
    std::string root;       // host directory as the map gives it, no trailing '/'
    std::string canonical;  // the root with symbolic links resolved, when it exists
    Components directory;   // the current directory below the root, host names as on disk
    bool known = true;      // false: DOS cannot name the current directory of this drive
};

constexpr int drive_count = 26;
Drive drives[drive_count + 1];  // 1 = A
int current = 0;
// The host directory this run last made the process's working directory (empty before the
// first change): only the program's own changes move it, so going there again needs no call.
std::string working_host_directory;
// Where the shell stood at the start, and, when DOS could not name so deep a directory, the
// directory above it that DOS started in instead (empty otherwise).
std::string start_host;
std::string started_above;

// The longest current directory DOS keeps, as its DOS path ("C:\..."): a PC never stands
// deeper than it can name, so a change below it fails as a missing directory does.
constexpr std::size_t longest_directory = 127;

// Makes `host_path` the process's working directory.
bool enter_host_directory(const std::string& host_path)
{
    if (host_path == working_host_directory)
        return true;
    if (::chdir(host_path.c_str()) != 0)
        return false;
    working_host_directory = host_path;
    return true;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char letter_of(int drive) { return char('A' + drive - 1); }
bool is_separator(char c) { return c == '\\' || c == '/'; }

bool mapped(int drive) { return drive >= 1 && drive <= drive_count && drives[drive].mapped; }

std::string join_host(const std::string& root, const Components& names)
{
    const bool top = root == "/";
    std::size_t length = top ? 0 : root.size();
    for (const auto& name : names)
        length += 1 + name.size();
    if (length == 0)
        return "/";
    std::string path;
    path.reserve(length);
    if (!top)
        path += root;
    for (const auto& name : names) {
        path += '/';
        path += name;
    }
    return path;
}

// The DOS names of host names below a drive root, each by its DOS name in its directory
// (see dos_name_in). False when DOS cannot name one of them (it is in a clash).
bool dos_names_below(const std::string& root, const Components& names, Components& dos)
{
    dos.clear();
    std::string here = root;
    for (const auto& name : names) {
        DosName d;
        if (!dos_name_in(here, name, d))
            return false;
        dos.push_back(std::move(d.text));
        here += (here == "/" ? "" : "/") + name;
    }
    return true;
}

// The DOS path of host names below a drive root ("\src\x"); false as dos_names_below.
bool join_dos(const std::string& root, const Components& names, std::string& path)
{
    Components dos;
    if (!dos_names_below(root, names, dos))
        return false;
    path.clear();
    for (const auto& name : dos) {
        path += '\\';
        path += name;
    }
    if (path.empty())
        path = "\\";
    return true;
}

bool is_slash(char c) { return c == '/'; }

bool is_directory(const std::string& host_path)
{
    struct stat info;
    return ::stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The part of `path` below `root`, or false when `root` does not hold it.
bool below(const std::string& path, const std::string& root, std::string& rest)
{
    if (root == "/") {
        rest = path;
        return !path.empty() && path[0] == '/';
    }
    if (path.compare(0, root.size(), root) != 0)
        return false;
    if (path.size() > root.size() && path[root.size()] != '/')
        return false;
    rest = path.substr(root.size());
    return true;
}

// Names a host directory by the drive with the deepest root that holds it (`names` are the
// host names below that root). Fails when no drive holds it.
bool name_host_directory(const std::string& path, int& drive, Components& names)
{
    std::size_t best_length = 0;
    drive = 0;
    for (int d = 1; d <= drive_count; ++d) {
        if (!drives[d].mapped)
            continue;
        for (const std::string* root : {&drives[d].root, &drives[d].canonical}) {
            std::string rest;
            if (root->empty() || !below(path, *root, rest))
                continue;
            if (drive == 0 || root->size() > best_length) {
                drive = d;
                best_length = root->size();
                names = split(rest, is_slash);
            }
        }
    }
    return drive != 0;
}

// A host directory as DOS names it: its drive and the names below the drive's root.
HostNaming dos_names(const std::string& path, int& drive, Components& names)
{
    if (!name_host_directory(path, drive, names))
        return HostNaming::outside;
    std::string ignored;
    if (!join_dos(drives[drive].root, names, ignored))
        return HostNaming::unnameable;
    return HostNaming::named;
}

// "C:\src\x": host names below the root of drive `drive` as DOS names them, with the drive;
// empty when DOS cannot name them.
std::string dos_directory_of(int drive, const Components& names)
{
    std::string below;
    if (!join_dos(drives[drive].root, names, below))
        return "";
    return std::string(1, letter_of(drive)) + ":" + below;
}

// The DOS path of `names` below the root of drive `drive` is too long to be current.
bool too_deep(int drive, const Components& names)
{
    return dos_directory_of(drive, names).size() > longest_directory;
}

// ---- The drive map -------------------------------------------------------------------

bool parse_entry(const std::string& entry, std::string& error)
{
    if (entry.size() < 4 || !is_letter(entry[0]) || entry[1] != ':' || entry[2] != '=') {
        error = "a drive is a letter, \":=\" and an absolute directory, as in D:=/srv/data";
        return false;
    }
    int drive = upper(entry[0]) - 'A' + 1;
    std::string root = entry.substr(3);
    bool read_only = false;
    std::size_t comma = root.rfind(',');
    if (comma != std::string::npos) {
        if (root.substr(comma + 1) != "ro") {
            error = "the only option after a comma is \"ro\" (read-only)";
            return false;
        }
        read_only = true;
        root.erase(comma);
    }
    if (root.empty() || root[0] != '/') {
        error = "the directory must be an absolute host path";
        return false;
    }
    if (root.find_first_of("\r\n") != std::string::npos) {
        error = "the directory holds a line break";
        return false;
    }
    if (drives[drive].mapped) {
        error = std::string("drive ") + letter_of(drive) + ": is given twice";
        return false;
    }
    drives[drive].mapped = true;
    drives[drive].read_only = read_only;
    drives[drive].root = tidied_host_path(root);
    return true;
}

bool parse_map(const std::string& map, std::string& error)
{
    int index = 0, count = 0;
    std::size_t start = 0;
    while (start <= map.size()) {
        std::size_t end = map.find(';', start);
        if (end == std::string::npos)
            end = map.size();
        std::string entry = map.substr(start, end - start);
        ++index;
        if (!entry.empty()) {
            std::string why;
            if (!parse_entry(entry, why)) {
                error = "TAVO_DRIVES, entry " + std::to_string(index) + " \"" +
                        codepage::shown(entry) + "\": " + why;
                return false;
            }
            ++count;
        }
        start = end + 1;
    }
    if (count == 0) {
        error = "TAVO_DRIVES names no drive; write it as C:=/home/ann;D:=/srv/data,ro;Z:=/";
        return false;
    }
    return true;
}

// The home directory of the user from /etc/passwd, read directly: the program is linked
// statically, where the C library's user look-up would need its shared libraries (NSS).
// Users known only to a directory service (LDAP) are not found there: then "/".
std::string passwd_home(std::size_t field, const std::string& value)
{
    std::FILE* file = std::fopen("/etc/passwd", "re");
    if (!file)
        return "";
    std::string home;
    char line[4096];
    while (home.empty() && std::fgets(line, sizeof line, file)) {
        // name:password:uid:gid:comment:home:shell
        line[std::strcspn(line, "\n")] = '\0';
        std::vector<std::string> fields(1);
        for (const char* c = line; *c; ++c) {
            if (*c == ':')
                fields.emplace_back();
            else
                fields.back() += *c;
        }
        if (fields.size() >= 6 && fields[field] == value)
            home = fields[5];
    }
    std::fclose(file);
    return home;
}

}  // namespace

std::string home_directory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::string entry = passwd_home(2, std::to_string(::getuid()));
    return !entry.empty() && entry[0] == '/' ? entry : "/";
}

std::string home_directory_of(const std::string& user)
{
    std::string entry = user.empty() ? "" : passwd_home(0, user);
    return !entry.empty() && entry[0] == '/' ? entry : "";
}

namespace {

void default_map()
{
    drives[3].mapped = true;
    drives[3].root = tidied_host_path(home_directory());
    drives[26].mapped = true;
// g++ 12 in a Release build warns that the copy of "/" may overlap itself (-Wrestrict), a
// known false positive of its string inlining; silenced for this one line.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    drives[26].root = "/";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

// A "C:\src" line: that drive's current directory, if it still names a directory.
void take_drive_line(const std::string& line)
{
    if (line.size() < 3 || !is_letter(line[0]) || line[1] != ':' || line[2] != '\\')
        return;
    Resolved place;
    if (!resolve(line.c_str(), place) || !is_directory(place.host_path) || too_deep(place.drive, place.names))
        return;
    drives[place.drive].directory = place.names;
    drives[place.drive].known = true;
}

// The process's working directory: $PWD when it names it (keeps the user's symbolic
// links, as the shell shows them), else the path the kernel reports.
std::string process_directory()
{
    const char* pwd = std::getenv("PWD");
    struct stat here, there;
    if (pwd && pwd[0] == '/' && ::stat(".", &here) == 0 && ::stat(pwd, &there) == 0 &&
        here.st_dev == there.st_dev && here.st_ino == there.st_ino)
        return pwd;
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Makes a host directory current: its drive is selected and its names become that
// drive's current directory. Changes nothing when DOS cannot name it; `drive` is the drive
// that holds it unless it lies outside every drive.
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

int drive_of(const char* path)
{
    return is_letter(path[0]) && path[1] == ':' ? upper(path[0]) - 'A' + 1 : current;
}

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

// Collapses repeated slashes, "." and ".." and drops a trailing slash: "/srv//data/../x/"
// is "/srv/x".
std::string tidied_host_path(const std::string& path)
{
    Components names;
    for (const auto& name : split(path, is_slash)) {
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (name != ".") {
            names.push_back(name);
        }
    }
    return join_host("/", names);
}

std::vector<std::string> split(const std::string& text, bool (*separator)(char))
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (separator(c)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

bool boot(std::string& error)
{
    for (auto& drive : drives)
        drive = Drive{};
    current = 0;
    working_host_directory.clear();
    // Set but empty is the same as not set: the default map.
    views_drop();
    if (!codepage::select_from_environment(error))
        return false;
    const char* map = std::getenv("TAVO_DRIVES");
    if (map && *map) {
        if (!parse_map(map, error))
            return false;
    } else {
        default_map();
    }
    for (auto& drive : drives) {
        char buffer[PATH_MAX];
        if (drive.mapped && ::realpath(drive.root.c_str(), buffer))
            drive.canonical = buffer;
    }
    for (int d = 1; d <= drive_count && current == 0; ++d)
        if (drives[d].mapped)
            current = d;  // until the working directory names the drive
    if (const char* carried = std::getenv("TAVO_DIRS"))
        for (const auto& line :
             split(codepage::from_host(carried), [](char c) { return c == '\n'; }))
            take_drive_line(line);

    std::string start = process_directory();
    start_host = start;
    started_above.clear();
    int drive = 0;
    const HostNaming naming = take_start_directory(start, drive);
    if (naming != HostNaming::named) {
        // DOS cannot name where the program started: the current directory is unreadable.
        if (naming == HostNaming::unnameable)
            current = drive;
        else
            note_directory_outside(start);
        drives[current].known = false;
    }
    return true;
}

std::string find_entry(const std::string& directory, const std::string& name)
{
    std::string found;
    if (look_up(directory, name, found) == Lookup::found)
        return found;
    errno = ENOENT;
    return "";
}

// Where a DOS path starts: its drive, the names of the directory it is relative to (none
// for a path from the root), and the names it goes on with. False, with last_error set,
// for an unmapped drive or a relative path on a drive whose directory is unknown.
bool start_of_path(const char* path, int& drive, Components& names, Components& parts)
{
    drive = drive_of(path);
    if (!mapped(drive)) {
        last_error = error_invalid_drive;
        return false;
    }
    const Drive& d = drives[drive];
    const char* rest = path + (is_letter(path[0]) && path[1] == ':' ? 2 : 0);
    names.clear();
    if (!is_separator(rest[0])) {
        if (!d.known) {
            last_error = error_path_not_found;
            return false;
        }
        names = d.directory;
    }
    parts = split(rest, [](char c) { return is_separator(c); });
    return true;
}

// DOS ignores the blanks that end a name ("BETA " is "BETA"). A host folder can hold a
// name that ends in a blank, and then the blanks count: they are dropped only when no
// host name of `directory` ends in one. A name of blanks alone is left as it is.
static void drop_trailing_blanks(const std::string& directory, std::string& part)
{
    std::size_t end = part.find_last_not_of(' ');
    if (end == std::string::npos || end + 1 == part.size())
        return;
    for (const std::string& name : view_names(directory))
        if (!name.empty() && name.back() == ' ')
            return;
    part.erase(end + 1);
}

bool resolve(const char* path, Resolved& out)
{
    out.found = true;
    int drive = 0;
    Components names, parts;
    if (!start_of_path(path, drive, names, parts))
        return false;
    const Drive& d = drives[drive];
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == ".")
            continue;
        if (part == "..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        std::string here = join_host(d.root, names);
        drop_trailing_blanks(here, part);
        std::string found;
        const Lookup result = look_up(here, part, found);
        if (result == Lookup::unreadable) {
            std::string directory;
            if (join_dos(d.root, names, directory))
                note_name_clash(std::string(1, letter_of(drive)) + ":" + directory, part,
                                clashing_names(here, part));
            last_error = error_access_denied;
            return false;
        }
        std::string created;
        if (result == Lookup::missing && last && codepage::bytes_to_name(part, created)) {
            names.push_back(created);  // about to be created: kept as written
            out.found = false;
            break;
        }
        if (result == Lookup::missing ||
            (!last && !is_directory(here + (here == "/" ? "" : "/") + found))) {
            last_error = error_path_not_found;
            return false;
        }
        names.push_back(found);
    }
    if (!join_dos(d.root, names, out.dos_path)) {
        last_error = error_access_denied;
        return false;
    }
    out.drive = drive;
    out.host_path = join_host(d.root, names);
    out.read_only = d.read_only;
    out.names = names;
    return true;
}

HostNaming name_host_path(const std::string& host_path, std::string& dos_path)
{
    int drive;
    Components names;
    if (!name_host_directory(host_path, drive, names))
        return HostNaming::outside;
    std::string below;
    if (!join_dos(drives[drive].root, names, below))
        return HostNaming::unnameable;
    dos_path = std::string(1, letter_of(drive)) + ":" + below;
    return HostNaming::named;
}

std::string drive_map_text()
{
    std::string map;
    for (int d = 1; d <= drive_count; ++d) {
        if (!drives[d].mapped)
            continue;
        map += std::string(map.empty() ? "" : ";") + letter_of(d) + ":=" + drives[d].root;
        if (drives[d].read_only)
            map += ",ro";
    }
    return map;
}

char free_drive_letter()
{
    for (int d = 4; d <= drive_count; ++d)
        if (!drives[d].mapped)
            return letter_of(d);
    for (int d = 3; d >= 1; --d)
        if (!drives[d].mapped)
            return letter_of(d);
    return 0;
}

std::string drive_root(int drive) { return mapped(drive) ? drives[drive].root : ""; }

std::string dos_path_of(const std::string& host_path)
{
    std::string dos_path;
    return name_host_path(host_path, dos_path) == HostNaming::named ? dos_path : "";
}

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
    const char* rest = path + (is_letter(path[0]) && path[1] == ':' ? 2 : 0);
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

std::string drive_directories()
{
    std::string lines;
    for (int d = 1; d <= drive_count; ++d) {
        std::string below;
        if (drives[d].mapped && drives[d].known &&
            join_dos(drives[d].root, drives[d].directory, below))
            lines += std::string(1, letter_of(d)) + ":" + below + "\n";
    }
    return codepage::to_host(lines, false);
}

std::string current_host_directory()
{
    if (!mapped(current) || !drives[current].known)
        return "";
    return join_host(drives[current].root, drives[current].directory);
}

std::string start_host_directory() { return start_host; }

std::string handoff_host_directory()
{
    const std::string here = current_host_directory();
    return !started_above.empty() && here == started_above ? start_host : here;
}

bool adopt_handoff(const std::string& text)
{
    views_drop();  // the path-changer may have changed any directory
    working_host_directory.clear();
    std::size_t end = text.find('\n');
    std::string first = text.substr(0, end);
    if (end != std::string::npos)
        for (const auto& line : split(text.substr(end + 1), [](char c) { return c == '\n'; }))
            take_drive_line(codepage::from_host(line));
    if (first.empty())
        return false;
    if (first[0] == '/') {
        std::string path = tidied_host_path(first);
        int drive = 0;
        return is_directory(path) && take_host_directory(path, drive) == HostNaming::named &&
               enter_host_directory(current_host_directory());
    }
    // A DOS path, with or without a drive; a bare "D:" only selects the drive.
    first = codepage::from_host(first);
    int drive = drive_of(first.c_str());
    bool bare_drive = first.size() == 2 && first[1] == ':';
    return (bare_drive || chdir(first.c_str()) == 0) && _chdrive(drive) == 0;
}

}  // namespace dos
