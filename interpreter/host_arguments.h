// The host's arguments as the program's command line: where a command interpreter would
// build a command tail, the habits of a Linux shell and the host's own paths are met
// before the program parses anything. The program's parser is not changed: it is given a
// command line that means, in DOS terms, what the Linux user meant.
#pragma once

#include <string>
#include <vector>

namespace interpreter {

struct Arguments {
    std::vector<std::string> texts;  // texts[0] is the program's name
    // The text is a DOS path that DOS itself made from a host directory (by its own naming
    // of host names): a later translation of host text must leave it alone.
    std::vector<bool> named_by_dos;
    std::vector<char*> pointers;  // what argv() returns; the parser may shorten the texts
};

Arguments take_host_arguments(int argc, char** argv);

// The habits, each only as the sole argument: "-" is the directory the user came from (as
// cd -: the most recent history entry that is not the current directory, changed to as a
// path argument would be; /B when there is none, so that the program says why).
// "--version" prints `banner` and a line break; "--help" and "-h" print `banner`, the
// program's `usage` text and the Linux forms, or, with no usage text (a damaged one), are
// the program's /?.
enum class HabitOutcome {
    go_on,     // the arguments go on to the program (changed for "-" and a damaged usage)
    answered,  // the habit was answered here: the caller ends with status 0
};
HabitOutcome apply_shell_habits(Arguments& arguments, const char* banner, const char* usage);

// An argument that as a whole names an existing host directory by a host path (it holds a
// '/' and the host finds a directory there, exact case) becomes that directory's DOS path.
// A leading "~" or "~user" is expanded first, as the shell would have. A host path whose
// directory does not exist (one starting with "~", "./" or "../", or whose first name is an
// existing directory) becomes the DOS path it would have: its deepest existing directory's
// DOS path and the rest, so that it fails as a missing directory does. One that no drive
// holds stays as it is, and a hint will say how to map it; so do all others (switches, DOS
// paths, "C:/UTIL", "/Tnothere"). A drive letter the map lacks is noted for a hint.
void name_host_directories(Arguments& arguments);

// The other arguments, typed text in the locale's charset, become code-page bytes
// (codepage::from_host); those named by DOS are code-page text already.
void typed_arguments_to_code_page(Arguments& arguments);

// The argument vector for the program: pointers into `arguments`, ending in a null pointer.
int argc(const Arguments& arguments);
char** argv(Arguments& arguments);

}  // namespace interpreter
