// The frame drawer shared by windows and buttons: single or double lines of code page 437
// (the characters of ui/region.h), the inside left alone and the cursor put back.
#include "region.h"
#include "video.h"
#include "window.h"

namespace {

void put_at(std::int16_t row, std::int16_t col, std::int16_t count, std::int16_t ch,
            std::int16_t fg, std::int16_t bg)
{
    if (count <= 0)
        return;
    set_cursor(row, col);
    put_char_attr(count, ch, fg, bg);
}

void edge_row(std::int16_t row, std::int16_t left, std::int16_t right, std::int16_t first,
              std::int16_t line, std::int16_t last, std::int16_t fg, std::int16_t bg)
{
    put_at(row, left, 1, first, fg, bg);
    put_at(row, left + 1, right - left - 1, line, fg, bg);
    put_at(row, right, 1, last, fg, bg);
}

}  // namespace

void draw_frame(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                std::int16_t fg, std::int16_t bg, std::int16_t double_line)
{
    std::int16_t cursor_row, cursor_col;
    get_cursor(&cursor_row, &cursor_col);
    const BoxCharacters& c = double_line != 0 ? double_box_characters : single_box_characters;
    edge_row(top, left, right, c.top_left, c.horizontal, c.top_right, fg, bg);
    for (std::int16_t row = top + 1; row < bottom; ++row) {
        put_at(row, left, 1, c.vertical, fg, bg);
        put_at(row, right, 1, c.vertical, fg, bg);
    }
    edge_row(bottom, left, right, c.bottom_left, c.horizontal, c.bottom_right, fg, bg);
    set_cursor(cursor_row, cursor_col);
}
