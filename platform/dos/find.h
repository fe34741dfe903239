// DOS's way of listing a directory (INT 21h functions 4Eh and 4Fh, _dos_findfirst and
// _dos_findnext in the C run-time library), for the command interpreter's completion. Only
// the emulated DOS provides it (TAVO.EXE lists no directory), so it has a header of its own
// rather than a place in dos.h, which every back end provides.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dos {

constexpr unsigned attribute_directory = 0x10;  // _A_SUBDIR
constexpr int error_no_more_files = 18;

struct FindData {
    unsigned attributes = 0;  // attribute_directory for a directory (a link to one too)
    std::string name;         // its DOS name in that directory (see dos_name_in)
    // The search, for _dos_findnext.
    std::string host_directory, pattern;
    std::vector<std::string> host_names;
    std::size_t next = 0;
    unsigned wanted = 0;
};

// Finds the first entry of `path`'s directory whose DOS name matches its last name, ignoring
// case as the code page pairs its letters: "*" stands for any run of characters, "?" for
// any one; a name without them names one entry, as a look-up does (its alias too). Files
// always, directories when `attributes` holds attribute_directory; names DOS cannot give
// (in a clash) never. The directory's view is listed at most once (see names.h). Returns 0,
// or the DOS error (also in last_error): error_path_not_found for a directory that is not
// there, error_no_more_files when nothing matches.
int _dos_findfirst(const char* path, unsigned attributes, FindData* found);
// The next entry of the search; 0, or error_no_more_files.
int _dos_findnext(FindData* found);

}  // namespace dos
