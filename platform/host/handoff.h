// The hand-off to the shell function: at every exit the final current directory (a host
// path) and the per-drive directories are written to the file named by TAVO_CD_FILE.
#pragma once

#include <string>

// Writes the hand-off file when TAVO_CD_FILE is set; does nothing otherwise. Returns false
// when the file could not be written whole, with `reason` saying why. The file is opened
// as the history is: never in a way that could block, a regular file only, through links
// only as links.h allows; a relative name is one in the folder the program started in.
bool handoff_write(const std::string& host_directory, const std::string& drive_directories,
                   std::string& reason);
