// The button bar: a row of push buttons drawn inside the top window, one of which the user
// chooses with Tab, the arrows, Enter, Esc (a button labelled "Cancel") or a hot letter.
#pragma once

#include <cstdint>

#include "keyboard.h"
#include "window.h"

struct Button {
    char label[20];        // NUL-terminated, at most 19 characters
    std::int16_t width;    // label area, the label centred in it
    std::int16_t row;      // top frame line, relative to the origin row
    std::int16_t col;      // first column of the bar, relative to the origin column
    std::int16_t up_to;    // button that Up arrow selects from this one
    std::int16_t down_to;  // button that Down arrow selects from this one
};

// Returns the index of the chosen button. `hot_keys` is cut to `count` characters and
// upper-cased in place.
std::int16_t button_bar(Window* window, Button* buttons, std::int16_t count, char* hot_keys,
                        std::int16_t origin_row, std::int16_t origin_col);
// The index of the hot key that `key` is, a-z taken as A-Z (the hot keys as upper case), or
// -1 for none.
std::int16_t button_hot_key(const char* hot_keys, KeyCode key);
void button_draw(Window* window, Button* buttons, std::int16_t index, std::int16_t origin_row,
                 std::int16_t origin_col);
void button_paint(Window* window, Button* buttons, std::int16_t index, std::int16_t selected,
                  std::int16_t origin_row, std::int16_t origin_col);
