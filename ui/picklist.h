// The pick-list menu: a framed, titled list with a highlight bar, hot letters and
// per-entry status lines, drawn over the screen and restored when it closes.
#pragma once

#include <cstdint>

#include "region.h"

// A line shown while an entry is under the bar (the screen row is saved and put back when
// the bar leaves it): text, colours and the place of its first character.
struct StatusText {
    const char* text;
    std::int16_t fg, bg, row, col;
};

// Pick lists open now; when the last one closes the cursor takes the underline shape.
extern std::int16_t pick_list_depth;

// pick_list's `frame_kind`: no frame, or a kind of draw_box (box_single, box_double).
constexpr std::int16_t pick_list_no_frame = 0;
// pick_list's `title_below`: the title on the menu's top line, or on its bottom line (the
// frame's lines when framed).
constexpr std::int16_t pick_list_title_above = 0;
constexpr std::int16_t pick_list_title_below = 1;

// Shows `count` entries, `rows` at a time (scrolling when fewer), with the menu's top-left
// corner at (top, left), in fg on bg with the bar in bg on fg, framed as `frame_kind` and
// titled `title` ("" for none); `status` is null or one StatusText per entry (a null text
// for none). Waits for a choice and puts the screen and cursor back: the entry's index, or
// -1 on Esc or when the memory for the menu cannot be had.
std::int16_t pick_list(std::int16_t top, std::int16_t left, const char* const* items,
                       std::int16_t count, std::int16_t rows, std::int16_t fg, std::int16_t bg,
                       std::int16_t frame_kind, const char* title, std::int16_t title_below,
                       const StatusText* status);
