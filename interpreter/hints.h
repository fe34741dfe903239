// Hints for a Linux user, on standard error after the program's own message: some failures
// come from the way the host's directories meet DOS (a drive map that does not reach, a
// directory deeper than DOS can name, no history yet), which the program's messages, kept
// as they are, cannot explain. DOS records what it saw (boundary.h), the interpreter what
// it saw on the command line; the exit prints the hints that the exit status confirms.
// The lock's reports and a hand-off not written are said here too, as they happen.
#pragma once

#include <string>

namespace interpreter {

// A host directory given on the command line that no drive holds.
void note_uncovered_directory(const std::string& host_path);
// A drive letter of the command line that the drive map does not hold.
void note_unmapped_drive(char letter);

// The folder of this program's shell files (share/tavo under its prefix, or the shell
// folder of the source tree whose build/ holds it); empty when neither is there.
std::string shell_folder();
// The folder the running program is in.
std::string program_folder();
// For `shell` (bash, zsh, fish, the POSIX shells of tavo.sh, elvish, xonsh): its start-up
// file and the line that loads the function from `folder`, quoted for that shell, and in
// `first` what to run once before (elvish, when `use` would not find this module), else "".
// False for another shell.
bool shell_load_line(const std::string& shell, const std::string& folder, std::string& rc,
                     std::string& line, std::string& first);
// The user's shell: $SHELL's base name (ksh as the ksh93 or mksh it links to).
std::string user_shell();

// Writes the hints that apply to an exit with `status` to standard error.
void print_hints(int status);

// Gives DOS the interpreter's reports (boundary.h): the hints at every exit, the words of
// the lock's reports and of a hand-off not written.
void install_reports();

}  // namespace interpreter
