// The program's exit statuses, for every layer: the one list of them. The exit-status
// tables of the README and the manual follow it.
#pragma once

enum ExitCode : int {
    exit_success = 0,          // also /S left with Esc
    exit_usage = 1,            // usage text shown
    exit_bad_input = 2,        // also: history file missing or empty
    exit_cannot_change = 3,    // also: current directory unreadable, rename failed
    exit_cannot_open = 4,      // a file cannot be opened; also /S without a terminal
    exit_bad_header = 5,       // also: first path line missing, program corrupted
    exit_short_history = 6,    // fewer directory lines than the header says
    exit_hardware_error = 7,   // "Exit program" of the critical-error handler, or its default
    exit_bad_environment = 8,  // a malformed setting of the environment stops the start-up
    exit_history_busy = 9,     // another run held the history's lock longer than the wait
};
