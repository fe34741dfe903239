// The resolution of DOS paths against the host filesystem, name by name through the code
// page's case pairs, and back: a host directory named by the drive with the deepest root
// that holds it. The drive table itself (drive_table.h) is defined here.
#include "drives.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ascii.h"
#include "codepage.h"
#include "dos.h"
#include "drive_table.h"
#include "emulated.h"
#include "names.h"
#include "notes.h"

namespace dos {

// Going in, start_of_path picks the drive and the names to start from, split cuts the text into
// parts, and resolve walks those parts on disk, building a list of host names from which both the
// host path and the DOS path are made. Going back, name_host_directory picks the root that holds a
// host path, and join_dos asks for each name's DOS name in its own directory. Both directions read
// the drive table and change none of its entries. A failure going in leaves its reason in
// last_error; going back, the return value tells it.
int last_error = 0;

Drive drives[drive_count + 1];
// Zero is no drive, so a path without a letter fails with error_invalid_drive until a drive is
// selected.
int current = 0;
std::string working_host_directory;
std::string start_host;
std::string started_above;

std::string join_host(const std::string& root, const Components& names)
{
    // The root "/" adds no text of its own, since each name brings its slash: "/" with srv and x
    // gives "/srv/x", not "//srv/x".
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

// On failure `dos` keeps the names translated before the one that failed.
bool dos_names_below(const std::string& root, const Components& names, Components& dos)
{
    dos.clear();
    std::string here = root;
    for (const auto& name : names) {
        DosName d;
        if (!dos_name_in(here, name, d))
            return false;
        dos.push_back(std::move(d.text));
        // The walk goes on with the host name, not the DOS name just found, because the next
        // look-up needs a real host directory.
        here += (here == "/" ? "" : "/") + name;
    }
    return true;
}

// `path` is left untouched on failure; resolve passes its result field straight in.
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
    // No names means the root itself, which DOS writes as "\".
    if (path.empty())
        path.assign(1, '\\');
    return true;
}

bool is_directory(const std::string& host_path)
{
    struct stat info;
    return ::stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// The part of `path` below `root`, or false when `root` does not hold it.
bool below(const std::string& path, const std::string& root, std::string& rest)
{
    if (root == "/") {
        rest = path;
        return !path.empty() && path[0] == '/';
    }
    if (path.compare(0, root.size(), root) != 0)
        return false;
    // A shared beginning is not enough: "/srv/data2" starts with "/srv/data" but does not lie
    // below it. A path equal to the root passes and leaves `rest` empty.
    if (path.size() > root.size() && path[root.size()] != '/')
        return false;
    rest = path.substr(root.size());
    return true;
}

}  // namespace

bool name_host_directory(const std::string& path, int& drive, Components& names)
{
    std::size_t best_length = 0;
    drive = 0;
    for (int d = 1; d <= drive_count; ++d) {
        if (!drives[d].mapped)
            continue;
        // Both spellings of the root are tried, since a host path may arrive with its symbolic
        // links resolved or not.
        for (const std::string* root : {&drives[d].root, &drives[d].canonical}) {
            std::string rest;
            if (root->empty() || !below(path, *root, rest))
                continue;
            // With C on "/srv" and D on "/srv/data", "/srv/data/x" goes to D with the single name
            // x. On equal lengths the lower drive letter stays.
            if (drive == 0 || root->size() > best_length) {
                drive = d;
                best_length = root->size();
                names = split(rest, is_slash);
            }
        }
    }
    return drive != 0;
}

// When the result is unnameable, `drive` and `names` still tell which drive holds the directory.
HostNaming dos_names(const std::string& path, int& drive, Components& names)
{
    if (!name_host_directory(path, drive, names))
        return HostNaming::outside;
    std::string ignored;
    if (!join_dos(drives[drive].root, names, ignored))
        return HostNaming::unnameable;
    return HostNaming::named;
}

std::string dos_directory_of(int drive, const Components& names)
{
    std::string below;
    if (!join_dos(drives[drive].root, names, below))
        return "";
    return std::string(1, letter_of(drive)) + ":" + below;
}

// The drive and colon count too: 127 characters pass, 128 do not. A directory DOS cannot name
// yields empty text and so is not reported as too deep.
bool too_deep(int drive, const Components& names)
{
    return dos_directory_of(drive, names).size() > longest_directory;
}

int drive_of(const char* path)
{
    return ascii_is_letter(path[0]) && path[1] == ':' ? ascii_upper(path[0]) - 'A' + 1 : current;
}

// Collapses repeated slashes, "." and ".." and drops a trailing slash: "/srv//data/../x/"
// is "/srv/x".
std::string tidied_host_path(const std::string& path)
{
    // This works on the text alone: ".." removes the name before it even if that name is a
    // symbolic link on disk.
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
    // The last part has no separator after it, so the loop has not stored it yet.
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string find_entry(const std::string& directory, const std::string& name)
{
    std::string found;
    if (look_up(directory, name, found) == Lookup::found)
        return found;
    // Set after the look-up, so every result but a found name, a clash included, reads as a
    // missing entry.
    errno = ENOENT;
    return "";
}

bool start_of_path(const char* path, int& drive, Components& names, Components& parts)
{
    drive = drive_of(path);
    if (!mapped(drive)) {
        last_error = error_invalid_drive;
        return false;
    }
    const Drive& d = drives[drive];
    const char* rest = path + (ascii_is_letter(path[0]) && path[1] == ':' ? 2 : 0);
    names.clear();
    if (!is_separator(rest[0])) {
        // Only a relative path needs the current directory, so "C:\x" still works while "C:x"
        // fails. "C:" alone counts as relative.
        if (!d.known) {
            last_error = error_path_not_found;
            return false;
        }
        names = d.directory;
    }
    parts = split(rest, [](char c) { return is_separator(c); });
    return true;
}

namespace {

// DOS ignores the blanks that end a name ("BETA " is "BETA"). A host folder can hold a
// name that ends in a blank, and then the blanks count: they are dropped only when no
// host name of `directory` ends in one. A name of blanks alone is left as it is.
void drop_trailing_blanks(const std::string& directory, std::string& part)
{
    // Returning here for a name without trailing blanks also spares reading the directory.
    std::size_t end = part.find_last_not_of(' ');
    if (end == std::string::npos || end + 1 == part.size())
        return;
    for (const std::string& name : view_names(directory))
        if (!name.empty() && name.back() == ' ')
            return;
    part.erase(end + 1);
}

}  // namespace

// On failure only `found` in `out` may have been written; the other fields are filled once the
// whole path has resolved.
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
        // At the root ".." stays there. The name it removes was already checked as a directory, so
        // "C:\none\..\x" fails if "none" is missing.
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
        // With "/srv" as root and src present, "C:\src\new.txt" ends as "/srv/src/new.txt" with
        // `found` false. A name that bytes_to_name rejects falls through to the path error below.
        if (result == Lookup::missing && last && codepage::bytes_to_name(part, created)) {
            names.push_back(created);  // about to be created: kept as written
            out.found = false;
            break;
        }
        // Only names before the last must be directories; the last may be a file.
        if (result == Lookup::missing ||
            (!last && !is_directory(here + (here == "/" ? "" : "/") + found))) {
            last_error = error_path_not_found;
            return false;
        }
        names.push_back(found);
    }
    // The walk does not prove that DOS can name the result: names from the current directory or a
    // name still to be created are first checked here.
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

std::string drive_root(int drive) { return mapped(drive) ? drives[drive].root : ""; }

// Outside every drive and unnameable both become empty here; name_host_path tells them apart.
std::string dos_path_of(const std::string& host_path)
{
    std::string dos_path;
    return name_host_path(host_path, dos_path) == HostNaming::named ? dos_path : "";
}

}  // namespace dos
