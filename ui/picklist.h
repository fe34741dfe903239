// The pick-list menu: a framed, titled list with a highlight bar, hot letters and
// per-entry status lines, drawn over the screen and restored when it closes.
#pragma once

#include <cstdint>

struct StatusText {
    const char* text;
    std::int16_t fg, bg, row, col;
};

extern std::int16_t pick_list_depth;

// pick_list's `frame_kind`: no frame, or a kind of draw_box (box_single, box_double).
constexpr std::int16_t pick_list_no_frame = 0;
// pick_list's `title_below`: the title on the menu's top line, or on its bottom line (the
// frame's lines when framed).
constexpr std::int16_t pick_list_title_above = 0;
constexpr std::int16_t pick_list_title_below = 1;

std::int16_t pick_list(std::int16_t top, std::int16_t left, const char* const* items,
                       std::int16_t count, std::int16_t rows, std::int16_t fg, std::int16_t bg,
                       std::int16_t frame_kind, const char* title, std::int16_t title_below,
                       const StatusText* status);
