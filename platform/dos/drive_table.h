// Inside the DOS layer: the drive table that the configuration fills (drive_map.cpp), the
// resolution reads (drives.cpp) and the directory services and the hand-off change
// (dirs.cpp, handoff.cpp), with the helpers they share.
#pragma once

#include <string>
#include <vector>

#include "drives.h"

namespace dos {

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
extern Drive drives[drive_count + 1];  // 1 = A
extern int current;
// The host directory this run last made the process's working directory (empty before the
// first change): only the program's own changes move it, so going there again needs no call.
extern std::string working_host_directory;
// Where the shell stood at the start, and, when DOS could not name so deep a directory, the
// directory above it that DOS started in instead (empty otherwise).
extern std::string start_host;
extern std::string started_above;

// The longest current directory DOS keeps, as its DOS path ("C:\..."): a PC never stands
// deeper than it can name, so a change below it fails as a missing directory does.
constexpr std::size_t longest_directory = 127;

inline char letter_of(int drive) { return char('A' + drive - 1); }
inline bool is_separator(char c) { return c == '\\' || c == '/'; }
inline bool is_slash(char c) { return c == '/'; }
inline bool mapped(int drive) { return drive >= 1 && drive <= drive_count && drives[drive].mapped; }

// Makes `host_path` the process's working directory.
bool enter_host_directory(const std::string& host_path);
// The host path of `names` below `root`.
std::string join_host(const std::string& root, const Components& names);
// The DOS names of host names below a drive root, each by its DOS name in its directory
// (see dos_name_in). False when DOS cannot name one of them (it is in a clash).
bool dos_names_below(const std::string& root, const Components& names, Components& dos);
// The DOS path of host names below a drive root ("\src\x"); false as dos_names_below.
bool join_dos(const std::string& root, const Components& names, std::string& path);
bool is_directory(const std::string& host_path);
// Names a host directory by the drive with the deepest root that holds it (`names` are the
// host names below that root). Fails when no drive holds it.
bool name_host_directory(const std::string& path, int& drive, Components& names);
// A host directory as DOS names it: its drive and the names below the drive's root.
HostNaming dos_names(const std::string& path, int& drive, Components& names);
// "C:\src\x": host names below the root of drive `drive` as DOS names them, with the drive;
// empty when DOS cannot name them.
std::string dos_directory_of(int drive, const Components& names);
// The DOS path of `names` below the root of drive `drive` is too long to be current.
bool too_deep(int drive, const Components& names);
// The drive a DOS path names: its letter, else the current drive.
int drive_of(const char* path);
// Where a DOS path starts: its drive, the names of the directory it is relative to (none
// for a path from the root), and the names it goes on with. False, with last_error set,
// for an unmapped drive or a relative path on a drive whose directory is unknown.
bool start_of_path(const char* path, int& drive, Components& names, Components& parts);
// A "C:\src" line: that drive's current directory, if it still names a directory.
void take_drive_line(const std::string& line);
// The process's working directory: $PWD when it names it, else the path the kernel reports.
std::string process_directory();
// Makes a host directory current: its drive is selected and its names become that
// drive's current directory. Changes nothing when DOS cannot name it; `drive` is the drive
// that holds it unless it lies outside every drive.
HostNaming take_host_directory(const std::string& path, int& drive);
// The directory the shell stands in, made current as take_host_directory does; one too
// deep for DOS to name is left for the deepest directory above it that DOS can name.
HostNaming take_start_directory(const std::string& path, int& drive);

}  // namespace dos
