// The quiet completion mode for the shells' Tab: with TAVO_COMPLETE naming the shell
// (bash, zsh or fish) and the word to complete as the one argument, the program prints the
// candidates, one per line, and ends; it writes nothing, records nothing and hands off
// nothing. The drive map and the names DOS gives live in the program, so the shells ask.
#pragma once

namespace interpreter {

// The shell named by TAVO_COMPLETE, or null when the program is not asked to complete.
const char* completion_shell();

// Prints the candidates for `word` (null for none given) and returns the exit status: 0,
// or exit_bad_input (2) for a shell that is not bash, zsh or fish, or more than one word.
int complete_word(const char* shell, int argc, char** argv);

}  // namespace interpreter
