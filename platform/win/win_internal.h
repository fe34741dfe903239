// Inside the Windows back end: DOS paths (code-page bytes) and Windows paths (UTF-16), the
// drives' current directories, Windows errors as DOS errors, and the console host.
#pragma once

#include <windows.h>

#include <string>

#include "dos.h"
#include "emulated.h"
#include "over_host.h"

namespace dos {

// ---- Names and paths (dos_paths.cpp) -------------------------------------------------
// Code-page bytes to UTF-16, false for a byte no name holds (00h-1Fh, 7Fh).
bool bytes_to_wide(const std::string& bytes, std::wstring& wide);
// UTF-16 text to code-page bytes for output: a character the page lacks becomes '?'.
std::string wide_to_text(const std::wstring& wide);
// The DOS name of one Windows name: its code-page bytes, or its alias.
std::string dos_name_of(const std::wstring& name);
// The DOS path of a Windows path "X:\...", false when it has no drive letter.
bool to_dos_path(const std::wstring& windows, std::string& dos_path);
// The full DOS path of `path` (drive, current directory, "." and ".." worked out) as a
// Windows path, each name that exists spelt as on disk (an alias replaced by its name).
// False with last_error set when the path is malformed; a missing name is left as written.
// Runs inside device_call on the path's drive.
bool to_windows_path(const char* path, bool write, std::wstring& windows, int& drive);
// Whether a path names a drive's root missing from the disk (an unplugged medium, a
// mapping to a folder that is gone).
bool root_missing(int drive);

// The drives' current directories as Windows paths, and the current drive (1 = A).
std::wstring drive_directory(int drive);
int current_drive();
// The other drives' directories carried to the hand-off and to child programs.
std::wstring drive_lines(int except_drive);
// Takes the current directory and the per-drive ones again after a child program ran.
void adopt_directory(const std::wstring& windows);

// ---- Errors --------------------------------------------------------------------------
// A Windows error as the DOS error a program of DOS would get.
int dos_error_of(DWORD windows_error);

// ---- The console (console.cpp) -------------------------------------------------------
void console_install();
bool console_present();
// Gives the console back as it was before the screen was shown (before output, at a
// child program); the next screen access shows it again.
void console_suspend();
// The same for good, at every way out.
void console_shutdown();
// Console output: `bytes` of code-page text to standard output, line ends as CR LF.
void console_write(const std::string& bytes);
void console_end_line();

}  // namespace dos
