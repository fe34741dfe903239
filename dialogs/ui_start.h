// Start and end of the user-interface library: the keyboard and break hooks, the
// critical-error handler, and the exit routine that takes the hooks out again.
#pragma once

#include <cstdint>

// Returns the result of the exit-routine registration (0 on success).
std::int16_t ui_init();
void ui_atexit();
