// The configuration DOS boots from: the drive map (TAVO_DRIVES, else the home directory
// from $HOME or /etc/passwd as C: and / as Z:), the code page, the drives' directories the
// shell carries (TAVO_DIRS) and the working directory the program starts in.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ascii.h"
#include "codepage.h"
#include "dos.h"
#include "drive_table.h"
#include "drives.h"
#include "names.h"
#include "notes.h"

namespace dos {

namespace {

bool parse_entry(const std::string& entry, std::string& error)
{
    if (entry.size() < 4 || !ascii_is_letter(entry[0]) || entry[1] != ':' || entry[2] != '=') {
        error = "a drive is a letter, \":=\" and an absolute directory, as in D:=/srv/data";
        return false;
    }
    int drive = ascii_upper(entry[0]) - 'A' + 1;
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
        if (root.find(',') != std::string::npos) {  // "/x,ro,ro": no root holds a comma
            error = "the directory cannot hold \",\" (only \",ro\" follows it)";
            return false;
        }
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

void take_drive_line(const std::string& line)
{
    if (line.size() < 3 || !ascii_is_letter(line[0]) || line[1] != ':' || line[2] != '\\')
        return;
    Resolved place;
    if (!resolve(line.c_str(), place) || !is_directory(place.host_path) ||
        too_deep(place.drive, place.names))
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

}  // namespace dos
