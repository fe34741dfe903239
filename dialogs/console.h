// Console output at the cursor and the cursor routines that dialogs use next to windows;
// everything goes through the video and keyboard BIOS, so it works inside a critical error.
#pragma once

#include <cstdint>

#include "keyboard.h"

// screen_printf's `mode`: every byte shown as a glyph, or tabs and control characters acted
// on (a line feed followed by a carriage return).
constexpr std::int16_t print_glyphs = 0;
constexpr std::int16_t print_controls = 1;

// Formats at most 149 characters and writes them at the cursor in fg on bg, the cursor
// moving on, as `mode` says. Returns 0.
std::int16_t screen_printf(std::int16_t mode, std::int16_t fg, std::int16_t bg, const char* format,
                           ...) __attribute__((format(printf, 4, 5)));
// Waits for a key and echoes it when ordinary: 0 for an ordinary key, 1 for an extended one.
std::int16_t read_key_echo(KeyCode* key);
// Hides the cursor. Returns 0.
std::int16_t hide_cursor();
// Shows the cursor in the normal underline shape, whatever shape was in force before.
// Returns 0.
std::int16_t show_cursor();
