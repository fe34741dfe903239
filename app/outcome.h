// How the program ends: every failure prints one message to standard output and ends the
// process with a fixed exit code (the codes are named in platform/seam/exit_status.h).
#pragma once

#include "exit_status.h"

// Prints the message with the program's formatted output and exits with `code`.
[[noreturn]] void fail(ExitCode code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
