// On DOS the command interpreter has built the command tail: the arguments are the
// program's command line as they are. No Linux shell habit (-, --help, --version), no host
// path, no charset to convert from.
#pragma once

namespace dos {

struct Arguments {
    int count;
    char** values;
};

inline Arguments take_host_arguments(int argc, char** argv) { return {argc, argv}; }
inline bool apply_shell_habits(Arguments&, const char*, const char*) { return false; }
inline void name_host_directories(Arguments&) {}
inline void typed_arguments_to_code_page(Arguments&) {}
inline int argc(const Arguments& arguments) { return arguments.count; }
inline char** argv(Arguments& arguments) { return arguments.values; }

}  // namespace dos
