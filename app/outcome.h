// How the program ends: every failure prints one message to standard output and ends the
// process with a fixed exit code. This is the one place that names the codes.
#pragma once

enum ExitCode : int {
    exit_success = 0,        // also /S left with Esc
    exit_usage = 1,          // usage text shown
    exit_bad_input = 2,      // also: history file missing or empty
    exit_cannot_change = 3,  // also: current directory unreadable, rename failed
    exit_cannot_open = 4,    // a file cannot be opened
    exit_bad_header = 5,     // also: first path line missing, program corrupted
    exit_short_history = 6,  // fewer directory lines than the header says
    exit_history_busy = 9,   // another run held the history's lock longer than the wait
};

// Prints the message with the program's formatted output and exits with `code`.
[[noreturn]] void fail(ExitCode code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
