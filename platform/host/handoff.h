// The hand-off to the shell function: at every exit the final current directory (a host
// path) and the per-drive directories are written to the file named by TAVO_CD_FILE.
#pragma once

#include <string>

// Writes the hand-off file when TAVO_CD_FILE is set; does nothing otherwise. Returns false
// when the file could not be written whole, with errno telling why.
bool handoff_write(const std::string& host_directory, const std::string& drive_directories);
