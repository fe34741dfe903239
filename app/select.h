// /S: the history as a pick list.
#pragma once

#include <cstdint>

std::int16_t select_directory(char* changer);

// Whether there is a screen to show the list on and a keyboard to answer it:
// dos::console_available by default; unit tests on the emulated machine, which has no
// terminal, replace it.
extern bool (*select_screen_available)();
