// Rectangles of the text screen: save and restore straight to video memory (timed against
// the CRT status register on a CGA text mode), BIOS scroll, attribute fill, box frames and
// positioned strings.
#include "region.h"

#include <algorithm>

#include "bda.h"
#include "machine.h"
#include "video.h"

std::int16_t screen_last_row = 24;

namespace {

constexpr int byte_step_limit = 94;        // cells copied byte by byte between blocks
constexpr int vertical_block_limit = 240;  // cells copied in one vertical retrace
constexpr Word page_step = 4096;

constexpr Byte status_retrace = 0x01, status_vertical_retrace = 0x08;

// B000h when the equipment word says the initial video mode is 80x25 monochrome.
Word video_segment()
{
    return (peek16(bda_segment, bda_equipment) & 0x30) == 0x30 ? video_segment_mono
                                                               : video_segment_colour;
}

Byte crt_status() { return inp(Word(peek16(bda_segment, bda_crt_base_port) + 6)); }

bool ega_active()
{
    Byte info = peek8(bda_segment, bda_ega_info);
    return info != 0 && !(info & 0x08);
}

// A copy between video memory and a host buffer: to the screen from `from` when it is set,
// otherwise from the screen into `into`.
struct CellCopy {
    Word segment;
    Word offset;
    Byte* into;
    const Byte* from;

    void move(std::size_t bytes)
    {
        if (from) {
            memory_write(segment, offset, from, bytes);
            from += bytes;
        } else {
            memory_read(segment, offset, into, bytes);
            into += bytes;
        }
        offset = Word(offset + bytes);
    }
};

// Each byte moves alone, with interrupts off, just after a retrace interval has begun.
void copy_by_bytes(CellCopy& copy, int cells)
{
    for (int i = 0; i < 2 * cells; ++i) {
        while (crt_status() & status_retrace) {
        }
        disable_interrupts();
        while (!(crt_status() & status_retrace)) {
        }
        copy.move(1);
        enable_interrupts();
    }
}

void copy_in_vertical_retrace(CellCopy& copy, int cells)
{
    while (crt_status() & status_vertical_retrace) {
    }
    disable_interrupts();
    while (!(crt_status() & status_vertical_retrace)) {
    }
    copy.move(2 * std::size_t(cells));
    enable_interrupts();
}

// Plain block moves except on a CGA text mode, where video memory is touched only in
// retrace: blocks of up to 240 cells in a vertical retrace, each followed by up to 94 cells
// byte by byte; what is left at 94 cells or fewer goes byte by byte.
void copy_cells(CellCopy copy, int count)
{
    if (count <= 0)
        return;
    if (copy.segment == video_segment_mono) {
        copy.move(2 * std::size_t(count));
        return;
    }
    int left = count;
    while (left > 0) {
        if (ega_active() || std::int8_t(peek8(bda_segment, bda_video_mode)) > 3) {
            copy.move(2 * std::size_t(left));
            return;
        }
        if (left <= byte_step_limit) {
            copy_by_bytes(copy, left);
            return;
        }
        int block = std::min(left, vertical_block_limit);
        copy_in_vertical_retrace(copy, block);
        left -= block;
        int bytewise = std::min(left, byte_step_limit);
        copy_by_bytes(copy, bytewise);
        left -= bytewise;
    }
}

struct Rectangle {
    std::int16_t top, left, bottom, right;
};

// Copies a rectangle cell run by cell run (one run when it spans whole rows); -1 in the
// CGA graphics modes, where nothing is copied.
std::int16_t copy_region(const Rectangle& r, Byte* into, const Byte* from)
{
    std::int16_t mode, columns, page;
    get_video_mode(&mode, &columns, &page);
    if (mode >= 4 && mode <= 6)
        return -1;
    int width = r.right - r.left + 1;
    auto address = [&](int row) { return Word(page * page_step + (row * columns + r.left) * 2); };
    auto copy = [&](int row, int cells, int skip) {
        copy_cells({video_segment(), address(row), into ? into + skip : nullptr,
                    from ? from + skip : nullptr},
                   cells);
    };
    if (width == columns) {
        copy(r.top, (r.bottom - r.top + 1) * width, 0);
        return 0;
    }
    for (int row = r.top; row <= r.bottom; ++row)
        copy(row, width, 2 * width * (row - r.top));
    return 0;
}

// The scroll's own attribute rule: the background is not cut to 0-7, so 8-15 sets bit 7.
Byte scroll_attribute(std::int16_t fg, std::int16_t bg)
{
    if (fg < 16)
        return Byte(bg * 16 + fg);
    return Byte(bg * 16 + fg - 16) | 0x80;
}

bool scroll_refused(std::int16_t lines, const Rectangle& r, std::int16_t columns)
{
    return r.left > columns || r.right > columns || lines < 0 || lines > r.bottom - r.top + 1 ||
           r.top < 0 || r.bottom < 0 || r.left < 0 || r.right < 0 || r.bottom > screen_last_row ||
           r.bottom < r.top || r.right < r.left || (r.top == r.bottom && lines > 1);
}

bool fill_refused(const Rectangle& r)
{
    int height = r.bottom - r.top + 1, width = r.right - r.left + 1;
    return r.left < 0 || r.left > 79 || r.top < 0 || r.top > screen_last_row || height <= 0 ||
           height > screen_last_row + 1 || width < 1 || width > 80;
}

// The attribute byte of one cell, written just after a retrace interval begins; interrupts
// are left off for the caller to enable at the end of the row.
void write_attribute_in_retrace(Word segment, Word offset, Byte attr)
{
    while (crt_status() & status_retrace) {
    }
    disable_interrupts();
    while (!(crt_status() & status_retrace)) {
    }
    memory_write(segment, offset, &attr, 1);
}

void put_run(std::int16_t row, std::int16_t col, std::int16_t count, Byte ch, std::int16_t fg,
             std::int16_t bg)
{
    if (count <= 0)
        return;  // a run of length 0 writes nothing
    set_cursor(row, col);
    put_char_attr(count, ch, fg, bg);
}

BoxCharacters box_characters(std::int16_t kind)
{
    if (kind == box_single)
        return single_box_characters;
    if (kind == box_double)
        return double_box_characters;
    Byte ch = Byte(kind);
    return {ch, ch, ch, ch, ch, ch};
}

}  // namespace

std::int16_t save_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                         std::int16_t right, std::uint8_t* buffer)
{
    return copy_region({top, left, bottom, right}, buffer, nullptr);
}

std::int16_t restore_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                            std::int16_t right, const std::uint8_t* buffer)
{
    return copy_region({top, left, bottom, right}, nullptr, buffer);
}

void read_video_cells(std::int16_t count, std::uint16_t offset, std::uint8_t* buffer)
{
    copy_cells({video_segment(), offset, buffer, nullptr}, count);
}

void write_video_cells(std::int16_t count, std::uint16_t offset, const std::uint8_t* buffer)
{
    copy_cells({video_segment(), offset, nullptr, buffer}, count);
}

std::int16_t scroll_region(std::int16_t lines, std::int16_t fg, std::int16_t bg, std::int16_t top,
                           std::int16_t left, std::int16_t bottom, std::int16_t right,
                           std::int16_t down)
{
    std::int16_t mode, columns, page;
    get_video_mode(&mode, &columns, &page);
    if (scroll_refused(lines, {top, left, bottom, right}, columns))
        return -1;
    cpu.ax = make_word(down ? 0x07 : 0x06, Byte(lines));
    cpu.bx = make_word(scroll_attribute(fg, bg), 0);
    cpu.cx = make_word(Byte(top), Byte(left));
    cpu.dx = make_word(Byte(bottom), Byte(right));
    software_interrupt(0x10);
    return 0;
}

// Retrace waits on every adapter; interrupts stay off from the first cell of a row to its
// last.
std::int16_t fill_region_attr(std::int16_t top, std::int16_t left, std::int16_t bottom,
                              std::int16_t right, std::int16_t fg, std::int16_t bg)
{
    if (fill_refused({top, left, bottom, right}))
        return -1;
    Byte attr = make_attribute(fg, bg);
    Word segment = video_segment();
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col)
            write_attribute_in_retrace(segment, Word(row * 160 + col * 2 + 1), attr);
        enable_interrupts();
    }
    return 0;
}

// Drawn top edge, sides, bottom edge, so a one-row box shows its bottom; the cursor is put
// back.
void draw_box(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
              std::int16_t fg, std::int16_t bg, std::int16_t kind)
{
    std::int16_t cursor_row, cursor_col;
    get_cursor(&cursor_row, &cursor_col);
    BoxCharacters box = box_characters(kind);
    std::int16_t edge = left == right ? 1 : std::int16_t(right - left - 1);
    put_run(top, left, 1, box.top_left, fg, bg);
    put_run(top, std::int16_t(left + 1), edge, box.horizontal, fg, bg);
    put_run(top, right, 1, box.top_right, fg, bg);
    for (std::int16_t row = std::int16_t(top + 1); row < bottom; ++row) {
        put_run(row, left, 1, box.vertical, fg, bg);
        put_run(row, right, 1, box.vertical, fg, bg);
    }
    put_run(bottom, left, 1, box.bottom_left, fg, bg);
    put_run(bottom, std::int16_t(left + 1), edge, box.horizontal, fg, bg);
    put_run(bottom, right, 1, box.bottom_right, fg, bg);
    set_cursor(cursor_row, cursor_col);
}

std::int16_t put_string_at(std::int16_t row, std::int16_t col, std::int16_t fg, std::int16_t bg,
                           const char* text)
{
    set_cursor(row, col);
    put_string_color(text, fg, bg);
    return 0;
}
