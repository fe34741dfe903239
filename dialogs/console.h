// Console output at the cursor and the cursor routines that dialogs use next to windows;
// everything goes through the video and keyboard BIOS, so it works inside a critical error.
#pragma once

#include <cstdint>

#include "keyboard.h"

// Mode 0 shows every byte as a glyph; any other mode acts on tabs and control characters
// (a line feed is followed by a carriage return). Returns 0.
std::int16_t screen_printf(std::int16_t mode, std::int16_t fg, std::int16_t bg, const char* format,
                           ...) __attribute__((format(printf, 4, 5)));
// Waits for a key and echoes it when ordinary: 0 for an ordinary key, 1 for an extended one.
std::int16_t read_key_echo(KeyCode* key);
std::int16_t hide_cursor();
// Always the normal underline shape, whatever shape was in force before.
std::int16_t show_cursor();
