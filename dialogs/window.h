// Pop-up windows on the text screen: a stack of framed or plain rectangles, each keeping the
// screen that lies under it so that closing it (top or middle of the stack) gives the screen
// back cell for cell. Also the frame drawer that windows and buttons share.
#pragma once

#include <cstdint>

struct Window {
    std::int16_t top, left;      // top-left edge (the frame's corner when framed)
    std::int16_t height, width;  // frame included
    std::int16_t fg, bg;         // interior colours
    std::int16_t frame;          // 0 none, 1 single line, 2 or more double line
    std::int16_t frame_fg, frame_bg;
    std::int16_t title_fg, title_bg;
    std::int16_t footer_fg, footer_bg;
    std::int16_t cur_row, cur_col;  // text position, relative to the interior's first cell
    std::int16_t row_limit;         // top + rows
    std::int16_t col_limit;         // left + cols
    const char* title;              // the caller's strings, not copied
    const char* footer;
    std::uint8_t* saved;  // height x width cells under the window, owned
    Window* above;        // opened after this one, or null
    Window* below;        // opened before this one, or null
};

// win_open's `frame`: none, single line, double line (any value above 2 draws double too).
constexpr std::int16_t window_no_frame = 0;
constexpr std::int16_t window_single_frame = 1;
constexpr std::int16_t window_double_frame = 2;

// The most recently opened window still open; null when none is.
extern Window* top_window;

Window* win_open(std::int16_t top, std::int16_t left, std::int16_t rows, std::int16_t cols,
                 std::int16_t fg, std::int16_t bg, std::int16_t frame, std::int16_t frame_fg,
                 std::int16_t frame_bg, const char* title, std::int16_t title_fg,
                 std::int16_t title_bg, const char* footer, std::int16_t footer_fg,
                 std::int16_t footer_bg);
std::int16_t win_close(Window* window);
std::int16_t win_print(Window* window, const char* text);
std::int16_t win_print_centred(Window* window, const char* text, std::int16_t width,
                               std::int16_t row);
void win_set_pos(std::int16_t row, std::int16_t col);
std::int16_t win_goto(std::int16_t row, std::int16_t col);
std::int16_t win_fit_row(Window* window);
std::int16_t win_scroll(Window* window, std::int16_t lines, std::int16_t down);
std::int16_t win_swap(Window* window);

// Exchanges a screen rectangle with a SavedRegion of the same size; a second call undoes it.
std::int16_t swap_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                         std::int16_t right, std::uint8_t* buffer);
// A single-line frame when `double_line` is 0, else a double-line one; the inside is kept.
void draw_frame(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                std::int16_t fg, std::int16_t bg, std::int16_t double_line);
