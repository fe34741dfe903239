// Inside the DOS layer: the facts of the host boundary as the services meet them, recorded
// for boundary_notes() (boundary.h). Only the facts: the interpreter above words them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "boundary.h"
#include "names.h"

namespace dos {

// The reports the interpreter gave (set_boundary_reports), for the services to run.
const BoundaryReports& boundary_reports();

// The current directory's DOS form `dos_path` did not fit a buffer for `limit` characters.
void note_directory_too_long(const std::string& dos_path, std::size_t limit);
// The current directory `host_path` could not be named: no drive holds it.
void note_directory_outside(const std::string& host_path);
// A file looked for was not found (drive 1 = A, its DOS path below the root, its host path).
void note_missing_file(int drive, const std::string& dos_path, const std::string& host_path);
// The DOS name `name` in the directory `dos_directory` ("D:\share") could stand for each of
// `names`, which a PC could not hold side by side, so it was refused (access denied).
void note_name_clash(const std::string& dos_directory, const std::string& name,
                     const std::vector<DosName>& names);
// A link on the way from the DOS name `dos_name` was not followed (see links.h): `hop` is
// the link or the file refused, `folder` the folder others can write.
void note_refused_link(const std::string& dos_name, LinkRefusal why, const std::string& hop,
                       const std::string& folder);
// The program would not write over the file at `host_path`: it holds something else.
void note_foreign_content(const std::string& host_path);
// A change into the directory `host_path` failed: its DOS form `dos_path` would be longer
// than the `limit` of a current directory.
void note_directory_too_deep(const std::string& dos_path, std::size_t limit,
                             const std::string& host_path);
// The shell stands in a directory whose DOS form `deep` is longer than `limit`: DOS starts
// in `above`, the deepest directory above it that it can name.
void note_started_above(const std::string& deep, std::size_t limit, const std::string& above);

}  // namespace dos
