// Inside the DOS layer: DOS paths resolved against the drive map and the host filesystem.
#pragma once

#include <string>

namespace dos {

struct Resolved {
    int drive = 0;           // 1 = A
    std::string host_path;   // absolute host path
    bool read_only = false;  // the drive is marked read-only in the map
};

// Resolves a DOS path (with or without a drive, absolute or relative to that drive's
// current directory) component by component, case-insensitively, exact name first.
// A last component that does not exist is kept as written (for files about to be
// created). Returns false, with last_error set, for an unknown drive or a missing
// directory on the way.
bool resolve(const char* path, Resolved& out);

}  // namespace dos
