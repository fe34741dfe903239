// The host's arguments as the program's command line: where a command interpreter would
// build a command tail, the habits of a Linux shell and the host's own paths are met
// before the program parses anything. The program's parser is not changed: it is given a
// command line that means, in DOS terms, what the Linux user meant.
#pragma once

#include <string>
#include <vector>

namespace dos {

struct Arguments {
    std::vector<std::string> texts;  // texts[0] is the program's name
    // The text is a DOS path that DOS itself made from a host directory (by its own naming
    // of host names): a later translation of host text must leave it alone.
    std::vector<bool> named_by_dos;
    std::vector<char*> pointers;  // what argv() returns; the parser may shorten the texts
};

Arguments take_host_arguments(int argc, char** argv);

// The habits, each only as the sole argument: "-" is /B (as cd -), "--help" and "-h" are
// /?; "--version" is answered here: true when the caller is to print the banner and stop.
bool apply_shell_habits(Arguments& arguments);

// An argument that as a whole names an existing host directory by a host path (it holds a
// '/' and the host finds a directory there, exact case) becomes that directory's DOS path.
// One that no drive holds stays as it is, and a hint will say how to map it; so do all
// others (switches, DOS paths, "C:/UTIL"), unless such a directory exists.
void name_host_directories(Arguments& arguments);

// The other arguments, typed text in the locale's charset, become code-page bytes
// (codepage::from_host); those named by DOS are code-page text already.
void typed_arguments_to_code_page(Arguments& arguments);

// The argument vector for the program: pointers into `arguments`, ending in a null pointer.
int argc(const Arguments& arguments);
char** argv(Arguments& arguments);

}  // namespace dos
