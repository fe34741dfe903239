// Rectangles of the text screen: save and restore (retrace-timed on a CGA), BIOS scroll,
// attribute fill, box frames and positioned strings.
#pragma once

#include <cstdint>

extern std::int16_t screen_last_row;  // 24

// Kinds of draw_box (and of pick_list's frame): a line style of code page 437; any other
// kind is the character that every edge is drawn with.
constexpr std::int16_t box_single = -1;
constexpr std::int16_t box_double = -2;

std::int16_t save_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                         std::int16_t right, std::uint8_t* buffer);
std::int16_t restore_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                            std::int16_t right, const std::uint8_t* buffer);
void read_video_cells(std::int16_t count, std::uint16_t offset, std::uint8_t* buffer);
void write_video_cells(std::int16_t count, std::uint16_t offset, const std::uint8_t* buffer);
std::int16_t scroll_region(std::int16_t lines, std::int16_t fg, std::int16_t bg, std::int16_t top,
                           std::int16_t left, std::int16_t bottom, std::int16_t right,
                           std::int16_t down);
std::int16_t fill_region_attr(std::int16_t top, std::int16_t left, std::int16_t bottom,
                              std::int16_t right, std::int16_t fg, std::int16_t bg);
void draw_box(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
              std::int16_t fg, std::int16_t bg, std::int16_t kind);
std::int16_t put_string_at(std::int16_t row, std::int16_t col, std::int16_t fg, std::int16_t bg,
                           const char* text);
