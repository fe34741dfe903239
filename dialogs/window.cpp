// The window stack: open, close (top or middle), text output and positioning in the top
// window, scrolling, and the swap of a window with the screen under it that closing uses.
#include "window.h"

#include <cstring>

#include "dos.h"
#include "region.h"
#include "video.h"

// The stack is a doubly linked list headed here: `below` leads to older windows, `above` to newer
// ones, and the top window's `above` is null. Each window's `saved` holds the screen as it was
// beneath it, older windows included, so windows have to be lifted from the top down and put back
// from the bottom up. Text output and scrolling are accepted for the top window only, since
// nothing covers its cells.
Window* top_window = nullptr;

namespace {

std::int16_t frame_size(const Window* w) { return w->frame > 0 ? 1 : 0; }
// The limits leave out the frame, so this is the number of usable rows: with top 8 and 6 rows,
// row_limit is 14 and the result 6, while a framed window's bottom line is row 15.
std::int16_t interior_rows(const Window* w) { return w->row_limit - w->top; }
std::int16_t interior_cols(const Window* w) { return w->col_limit - w->left; }
std::int16_t bottom_of(const Window* w) { return w->top + w->height - 1; }
std::int16_t right_of(const Window* w) { return w->left + w->width - 1; }

// Writes a title or footer centred on a frame line.
void put_centred(std::int16_t row, const Window* w, const char* text, std::int16_t length,
                 std::int16_t fg, std::int16_t bg)
{
    if (length == 0)
        return;
    // An 18-character title on a window 43 wide at column 18 starts at 18 + (43 - 18) / 2 = 30.
    set_cursor(row, w->left + (w->width - length) / 2);
    put_string_color(text, fg, bg);
}

void draw_window(const Window* w)
{
    // This covers the frame's cells as well, so it has to come before the frame and titles are
    // drawn.
    scroll_region(0, w->fg, w->bg, w->top, w->left, bottom_of(w), right_of(w), 0);
    if (w->frame <= 0)
        return;
    // Frame 1 becomes 0, a single line; 2 and above stay non-zero, a double line.
    draw_frame(w->top, w->left, bottom_of(w), right_of(w), w->frame_fg, w->frame_bg, w->frame - 1);
    put_centred(w->top, w, w->title, std::int16_t(std::strlen(w->title)), w->title_fg, w->title_bg);
    put_centred(bottom_of(w), w, w->footer, std::int16_t(std::strlen(w->footer)), w->footer_fg,
                w->footer_bg);
}

}  // namespace

Window* win_open(std::int16_t top, std::int16_t left, std::int16_t rows, std::int16_t cols,
                 std::int16_t fg, std::int16_t bg, std::int16_t frame, std::int16_t frame_fg,
                 std::int16_t frame_bg, const char* title, std::int16_t title_fg,
                 std::int16_t title_bg, const char* footer, std::int16_t footer_fg,
                 std::int16_t footer_bg)
{
    std::int16_t cursor_row, cursor_col;
    get_cursor(&cursor_row, &cursor_col);
    std::int16_t extra = frame > 0 ? 2 : 0;
    std::int16_t height = rows + extra, width = cols + extra;

    auto* w = static_cast<Window*>(dos::calloc(1, sizeof(Window)));
    if (w == nullptr) {
        set_cursor(cursor_row, cursor_col);
        return nullptr;
    }
    // Two bytes are kept for each cell, frame included: 6 rows of 41 columns with a frame need 8 *
    // 43 * 2 = 688 bytes.
    w->saved = static_cast<std::uint8_t*>(dos::calloc(std::size_t(height) * width * 2, 1));
    if (w->saved == nullptr) {
        dos::free(w);
        set_cursor(cursor_row, cursor_col);
        return nullptr;
    }
    w->top = top;
    w->left = left;
    w->height = height;
    w->width = width;
    w->fg = fg;
    w->bg = bg;
    w->row_limit = top + rows;
    w->col_limit = left + cols;
    // An unframed window keeps the null title and footer that calloc left; draw_window returns
    // before it would take their length.
    if (frame > 0) {
        w->frame = frame;
        w->frame_fg = frame_fg;
        w->frame_bg = frame_bg;
        w->title_fg = title_fg;
        w->title_bg = title_bg;
        w->footer_fg = footer_fg;
        w->footer_bg = footer_bg;
        w->title = title;
        w->footer = footer;
    }

    if (top_window != nullptr) {
        w->below = top_window;
        top_window->above = w;
    }
    top_window = w;

    // The background must be saved before drawing, or closing would bring back the window itself.
    save_region(top, left, bottom_of(w), right_of(w), w->saved);
    draw_window(w);
    set_cursor(cursor_row, cursor_col);
    return w;
}

std::int16_t swap_region(std::int16_t top, std::int16_t left, std::int16_t bottom,
                         std::int16_t right, std::uint8_t* buffer)
{
    std::size_t size = std::size_t(bottom - top + 1) * std::size_t(right - left + 1) * 2;
    auto* screen = static_cast<std::uint8_t*>(dos::malloc(size));
    // Nothing has been touched yet, so on failure both the screen and the buffer are as they were.
    if (screen == nullptr)
        return -1;
    // The screen is copied aside first, because restore_region overwrites it while `buffer` is
    // still needed as the source.
    save_region(top, left, bottom, right, screen);
    restore_region(top, left, bottom, right, buffer);
    std::memcpy(buffer, screen, size);
    dos::free(screen);
    return 0;
}

std::int16_t win_swap(Window* window)
{
    return swap_region(window->top, window->left, bottom_of(window), right_of(window),
                       window->saved);
}

namespace {

void free_window(Window* w)
{
    dos::free(w->saved);
    dos::free(w);
}

std::int16_t close_top(Window* w)
{
    // If the swap fails, the window stays linked and open. On success the window's own image lands
    // in `saved` and is freed with it.
    if (win_swap(w) != 0)
        return -1;
    top_window = w->below;
    if (top_window != nullptr)
        top_window->above = nullptr;
    free_window(w);
    return 0;
}

// Lifts the windows above `w`, lifts `w`, unlinks it and puts the others back, so that each
// keeps as its background the screen without `w`.
std::int16_t close_below_top(Window* w)
{
    if (w->above == nullptr)
        return -1;
    // After its swap each upper window holds its own image in `saved`, and the screen shows what
    // lay under it. With A, B and C open, closing B lifts C here and B next.
    for (Window* x = top_window; x != w; x = x->below) {
        if (win_swap(x) != 0)
            return -1;
        if (x->below == nullptr)
            break;
    }
    if (win_swap(w) != 0)
        return -1;
    if (w->below != nullptr)
        w->below->above = w->above;
    w->above->below = w->below;
    // Going upwards, each window is drawn again and saves the screen as it now is: C's background
    // becomes A without B. `w` still supplies the starting link, so it is freed only afterwards.
    for (Window* x = w->above; x != nullptr; x = x->above)
        if (win_swap(x) != 0)
            return -1;
    top_window->above = nullptr;
    free_window(w);
    return 0;
}

}  // namespace

std::int16_t win_close(Window* window)
{
    if (window == nullptr)
        return -1;
    return window == top_window ? close_top(window) : close_below_top(window);
}

void win_set_pos(std::int16_t row, std::int16_t col)
{
    // Only the stored position changes, unchecked; the hardware cursor stays put until win_goto.
    if (top_window == nullptr)
        return;
    top_window->cur_row = row;
    top_window->cur_col = col;
}

std::int16_t win_goto(std::int16_t row, std::int16_t col)
{
    Window* w = top_window;
    if (w == nullptr || row > interior_rows(w) - 1 || col > interior_cols(w) - 1)
        return -1;
    w->cur_row = row;
    w->cur_col = col;
    // Row 1 of a framed window at top 8 is screen row 8 + 1 + 1 = 10.
    set_cursor(w->top + frame_size(w) + row, w->left + frame_size(w) + col);
    return 0;
}

std::int16_t win_scroll(Window* window, std::int16_t lines, std::int16_t down)
{
    if (window == nullptr || window != top_window)
        return -1;
    // The frame is left out of the scrolled area, so its lines and titles stay in place.
    std::int16_t f = frame_size(window);
    scroll_region(lines, window->fg, window->bg, window->top + f, window->left + f,
                  bottom_of(window) - f, right_of(window) - f, down);
    return 0;
}

// One line is scrolled however far below the last row the position was.
std::int16_t win_fit_row(Window* window)
{
    // Equivalent to cur_row < rows: with top 8 and row_limit 14, row 5 fits and row 6 scrolls,
    // after which the text goes on at row 5, column 0.
    if (window->cur_row + window->top < window->row_limit)
        return 0;
    win_scroll(window, 1, 0);
    window->cur_row = interior_rows(window) - 1;
    window->cur_col = 0;
    win_goto(window->cur_row, 0);
    return 1;
}

// Cut at the interior's right edge, never wrapped; every byte is shown as its glyph and
// the hardware cursor ends where the caller had it.
std::int16_t win_print(Window* window, const char* text)
{
    if (window == nullptr || window != top_window)
        return -1;
    std::int16_t cursor_row, cursor_col;
    get_cursor(&cursor_row, &cursor_col);
    // A row past the end is refused here, and win_fit_row then scrolls and places the cursor
    // itself. The room is worked out after that, as scrolling resets the column.
    win_goto(window->cur_row, window->cur_col);
    win_fit_row(window);
    int room = interior_cols(window) - window->cur_col;
    for (int i = 0; i < room && text[i] != '\0'; ++i) {
        put_char_color_advance(static_cast<unsigned char>(text[i]), window->fg, window->bg);
        // The column is kept, so the next print continues on the same row; once the row is full,
        // nothing more is written.
        ++window->cur_col;
    }
    set_cursor(cursor_row, cursor_col);
    return 0;
}

std::int16_t win_print_centred(Window* window, const char* text, std::int16_t width,
                               std::int16_t row)
{
    int length = int(std::strlen(text));
    // A 21-character message in width 41 starts at column 10. One that is too long starts at 0 and
    // win_print cuts its end.
    win_set_pos(row, length > width ? 0 : std::int16_t((width - length) / 2));
    return win_print(window, text);
}
