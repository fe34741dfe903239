// Inside the DOS layer: DOS paths resolved against the drive map and the host filesystem.
#pragma once

#include <string>
#include <vector>

#include "host_face.h"  // what the interpreter sees of the drives

namespace dos {

struct Resolved {
    int drive = 0;                   // 1 = A
    std::string host_path;           // absolute host path
    bool read_only = false;          // the drive is marked read-only in the map
    std::string dos_path;            // the same place as DOS names it, "\src\x", names as on disk
    std::vector<std::string> names;  // the host names below the drive root
    bool found = true;               // false: the last name does not exist (kept as written)
};

// Resolves a DOS path (with or without a drive, absolute or relative to that drive's
// current directory) component by component, case-insensitively (see look_up in names.h).
// A last component that does not exist is kept as written (for files about to be
// created). Returns false, with last_error set, for an unknown drive or a missing
// directory on the way.
bool resolve(const char* path, Resolved& out);

// The non-empty parts of `text` between the characters `separator` accepts.
std::vector<std::string> split(const std::string& text, bool (*separator)(char));

// The DOS path ("D:\SYNC\TAVO.DAT") of an absolute host path, named by the drive with the
// deepest root that holds it, each name by its DOS name there (see dos_name_in); empty when
// no drive holds it or one of its names is in a clash.
std::string dos_path_of(const std::string& host_path);

// Finds the DOS name `name` in the host directory `directory` (see look_up in names.h): the
// one name whose DOS name equals it ignoring case. Returns the host name as on disk, or
// empty (also when the name could stand for more than one).
std::string find_entry(const std::string& directory, const std::string& name);

// The per-drive current directories, one "C:\src" line per mapped drive whose directory
// is known, each ending in a line break: what the shell function carries in TAVO_DIRS.
std::string drive_directories();
// Takes what a path-changer left in its hand-off file: per-drive "C:\src" lines, and a
// first line naming the directory that becomes current, as a host path ("/srv/x", named
// by the drive with the deepest root) or a DOS path ("D:\WORK"). Lines that name no
// reachable directory are skipped. Returns false when the first line was not taken.
bool adopt_handoff(const std::string& text);

}  // namespace dos
