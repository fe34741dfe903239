// The pick-list menu: a framed, titled list with a highlight bar, hot letters and
// per-entry status lines, drawn over the screen and restored when it closes.
#pragma once

#include <cstdint>

struct StatusText {
    const char* text;
    std::int16_t fg, bg, row, col;
};

extern std::int16_t pick_list_depth;

std::int16_t pick_list(std::int16_t top, std::int16_t left, const char* const* items,
                       std::int16_t count, std::int16_t rows, std::int16_t fg, std::int16_t bg,
                       std::int16_t frame_kind, const char* title, std::int16_t title_below,
                       const StatusText* status);
