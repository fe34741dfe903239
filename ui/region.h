// Rectangles of the text screen: save and restore (retrace-timed on a CGA), BIOS scroll,
// attribute fill, box frames and positioned strings.
#pragma once

#include <cstdint>

extern std::int16_t screen_last_row;  // the last row scroll_region and fill_region_attr take: 24

// Kinds of draw_box (and of pick_list's frame): a line style of code page 437; any other
// kind is the character that every edge is drawn with.
constexpr std::int16_t box_single = -1;
constexpr std::int16_t box_double = -2;

// The characters of a frame, and the two line styles of code page 437 (IBM PC character set:
// DAh BFh C0h D9h C4h B3h single, C9h BBh C8h BCh CDh BAh double).
struct BoxCharacters {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr BoxCharacters single_box_characters = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr BoxCharacters double_box_characters = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Rectangles are given by their first and last rows and columns, all included, on the
// active page; a buffer holds 2 bytes (character, attribute) per cell, row after row.

// Copies the rectangle's cells into `buffer`: 0, or -1 (nothing copied) in a CGA graphics
// mode (4-6).
std::int16_t save_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                         std::int16_t right, std::uint8_t* buffer);
// Puts cells saved by save_region back: 0, or -1 (nothing copied) in a CGA graphics mode.
std::int16_t restore_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                            std::int16_t right, const std::uint8_t* buffer);
// Copies `count` cells from byte `offset` of the display segment into `buffer`.
void read_video_cells(std::int16_t count, std::uint16_t offset, std::uint8_t* buffer);
// Copies `count` cells from `buffer` to byte `offset` of the display segment.
void write_video_cells(std::int16_t count, std::uint16_t offset, const std::uint8_t* buffer);
// Scrolls the rectangle up (`down` 0) or down by `lines` (0 blanks it all), filling with
// blanks in fg on bg (a bg of 8-15 sets the blink bit): 0, or -1 (nothing done) when the
// rectangle or `lines` does not fit the screen.
std::int16_t scroll_region(std::int16_t lines, std::int16_t fg, std::int16_t bg, std::int16_t top,
                           std::int16_t left, std::int16_t bottom, std::int16_t right,
                           std::int16_t down);
// Gives every cell of the rectangle the attribute of fg on bg, characters kept: 0, or -1
// (nothing done) when the rectangle is empty or cannot lie on the 80 x 25 screen.
std::int16_t fill_region_attr(std::int16_t top, std::int16_t left, std::int16_t bottom,
                              std::int16_t right, std::int16_t fg, std::int16_t bg);
// Draws the rectangle's edges in `kind` (box_single, box_double or a character), the inside
// left as it is and the cursor put back.
void draw_box(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
              std::int16_t fg, std::int16_t bg, std::int16_t kind);
// Moves the cursor to a cell and writes the string there with put_string_color; 0.
std::int16_t put_string_at(std::int16_t row, std::int16_t col, std::int16_t fg, std::int16_t bg,
                           const char* text);
