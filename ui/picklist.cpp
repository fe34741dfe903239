// The pick-list menu: preparation (working arrays, layout, hot letters), drawing, the key
// loop that moves the highlight bar and scrolls the page, and the finish that puts the
// screen and the cursor back.
#include "picklist.h"

#include <cstring>

#include "dos.h"
#include "keyboard.h"
#include "region.h"
#include "video.h"

// Runs a menu as one blocking call: pick_list fills a local PickList, and the helpers share it by
// reference until its buffers are released. After draw shows the first page, key_loop owns control
// until a key yields a result. A move of the bar calls leave while the old entry is still current,
// then changes the entry and bar row, then calls arrive, because leave uses the current entry to
// find the status row to put back. The depth counter outlives a call, so a menu opened over
// another does not bring the cursor back when it closes.
std::int16_t pick_list_depth = 0;

namespace {

// Everything one call works with: the caller's parameters, the layout worked out from them
// and the state of the bar.
struct PickList {
    const char* const* items;
    std::int16_t count, rows, fg, bg;
    const StatusText* status;

    std::int16_t* lengths;
    std::int16_t* hot;
    std::uint8_t* saved;
    bool hot_letters;

    // Screen coordinates are inclusive: the first group is the whole menu, frame included, and the
    // second is the area the entries occupy.
    std::int16_t top, left, width, height;
    std::int16_t entry_col, first_row, last_row, bar_width;
    std::int16_t title_row, title_col;

    // The two move together: current - (bar_row - first_row) is the index of the entry on the
    // page's first row, which is why no page top is stored.
    std::int16_t current, bar_row;
    // One full status row: 80 cells of 2 bytes each.
    std::uint8_t status_row[160];
};

// Hot values above Z are folded down by 32, so a ... z match A ... Z.
std::int16_t fold(std::int16_t value) { return value > 90 ? std::int16_t(value - 32) : value; }

// Lengths and unfolded hot values of the entries; returns the greatest length.
std::int16_t measure_entries(PickList& p)
{
    std::int16_t longest = 0;
    for (std::int16_t i = 0; i < p.count; ++i) {
        const char* entry = p.items[i];
        p.lengths[i] = std::int16_t(std::strlen(entry));
        if (p.lengths[i] > longest)
            longest = p.lengths[i];
        const char* c = entry;
        while (*c == ' ')
            ++c;
        // An empty entry keeps the 0 that calloc left, and an all-blank one gets a space. Two of
        // either kind count as duplicates and turn hot letters off.
        if (*c != '\0')
            p.hot[i] = std::int16_t(static_cast<std::int8_t>(*c));
        else if (c != entry)
            p.hot[i] = ' ';
    }
    return longest;
}

// What surrounds the entries: a frame or none, and the title (length 0: none) on the top or
// the bottom line.
struct Outline {
    bool framed;
    std::int16_t title_length;
    bool title_below;
};

// For top 5, left 10, longest 8 and 4 rows in a frame, the menu is 10 wide and 6 high, with
// entries from column 11 on rows 6 to 9. The title goes on row 5, or on row 10 when below; a title
// of 5 characters starts at column 12.
void lay_out(PickList& p, std::int16_t top, std::int16_t left, std::int16_t longest,
             const Outline& outline)
{
    const bool framed = outline.framed, titled = outline.title_length > 0;
    const bool title_below = outline.title_below;
    p.top = top;
    p.left = left;
    p.bar_width = longest;
    p.width = framed ? std::int16_t(longest + 2) : longest;
    // A framed menu puts its title on a frame line, so only an unframed one needs an extra row for
    // it.
    p.height = std::int16_t(p.rows + (framed ? 2 : titled ? 1 : 0));
    p.entry_col = framed ? std::int16_t(left + 1) : left;
    p.first_row = std::int16_t(framed || (titled && !title_below) ? top + 1 : top);
    p.last_row = std::int16_t(p.first_row + p.rows - 1);
    if (title_below)
        p.title_row = framed ? std::int16_t(top + p.rows + 1) : std::int16_t(top + p.rows);
    else
        p.title_row = top;
    p.title_col = std::int16_t(left + (p.width - outline.title_length) / 2);
}

// Hot letters are on only when no two entries share a folded hot value.
bool all_different(const std::int16_t* hot, std::int16_t count)
{
    for (std::int16_t i = 0; i < count; ++i)
        for (std::int16_t j = std::int16_t(i + 1); j < count; ++j)
            if (hot[i] == hot[j])
                return false;
    return true;
}

void release(PickList& p)
{
    dos::free(p.saved);
    dos::free(p.hot);
    dos::free(p.lengths);
}

std::int16_t bottom(const PickList& p) { return std::int16_t(p.top + p.height - 1); }
std::int16_t right(const PickList& p) { return std::int16_t(p.left + p.width - 1); }
std::int16_t bar_right(const PickList& p) { return std::int16_t(p.entry_col + p.bar_width - 1); }

void highlight(const PickList& p)
{
    fill_region_attr(p.bar_row, p.entry_col, p.bar_row, bar_right(p), p.bg, p.fg);
}

void unhighlight(const PickList& p)
{
    fill_region_attr(p.bar_row, p.entry_col, p.bar_row, bar_right(p), p.fg, p.bg);
}

// The result follows p.current, so leave and arrive must see the same index for a status row to be
// saved and restored as a pair.
const StatusText* current_status(const PickList& p)
{
    if (p.status == nullptr || p.status[p.current].text == nullptr)
        return nullptr;
    return &p.status[p.current];
}

void arrive(PickList& p)
{
    highlight(p);
    if (const StatusText* s = current_status(p)) {
        // The row is saved before the text overwrites it, and after highlight, so a status row
        // shared with the bar comes back highlighted and unhighlight can still clear it.
        save_region(s->row, 0, s->row, 79, p.status_row);
        set_cursor(s->row, s->col);
        put_string_color(s->text, s->fg, s->bg);
    }
}

void leave(PickList& p)
{
    if (const StatusText* s = current_status(p))
        restore_region(s->row, 0, s->row, 79, p.status_row);
}

void clear_entry_area(const PickList& p)
{
    scroll_region(0, p.fg, p.bg, p.first_row, p.entry_col, p.last_row, bar_right(p), 0);
}

// Needs page_top + rows to be at most count. Shorter strings do not erase longer ones beneath
// them, so callers blank the area first.
void show_page(const PickList& p, std::int16_t page_top)
{
    for (std::int16_t i = 0; i < p.rows; ++i) {
        const auto row = std::int16_t(p.first_row + i);
        put_string_at(row, p.entry_col, p.fg, p.bg, p.items[page_top + i]);
    }
}

void scroll_one_line(const PickList& p, std::int16_t down)
{
    scroll_region(1, p.fg, p.bg, p.first_row, p.entry_col, p.last_row, bar_right(p), down);
}

void draw(PickList& p, std::int16_t frame_kind, const char* title)
{
    set_cursor_shape(1, 0, 0);
    // The screen must be saved before the next call blanks the rectangle.
    save_region(p.top, p.left, bottom(p), right(p), p.saved);
    scroll_region(0, p.fg, p.bg, p.top, p.left, bottom(p), right(p), 0);
    if (frame_kind != 0)
        draw_box(p.top, p.left, bottom(p), right(p), p.fg, p.bg, frame_kind);
    if (title[0] != '\0') {
        set_cursor(p.title_row, p.title_col);
        put_string_color(title, p.fg, p.bg);
    }
    show_page(p, 0);
    p.current = 0;
    p.bar_row = p.first_row;
}

// ---- Keys that move the bar ------------------------------------------------------------
// Each starts with the bar where it is and ends by arriving at its new place.

bool scrolling(const PickList& p) { return p.rows < p.count; }

void key_up(PickList& p)
{
    leave(p);
    unhighlight(p);
    if (p.bar_row > p.first_row) {
        --p.bar_row;
        --p.current;
    } else if (scrolling(p) && p.current > 0) {
        scroll_one_line(p, 1);
        --p.current;
        put_string_at(p.first_row, p.entry_col, p.fg, p.bg, p.items[p.current]);
    } else {
        // Kept: wrapping never changes the page, so this lands on the first page's last row.
        p.current = std::int16_t(p.rows - 1);
        p.bar_row = p.last_row;
    }
    arrive(p);
}

void key_down(PickList& p)
{
    leave(p);
    unhighlight(p);
    if (p.bar_row < p.last_row) {
        ++p.bar_row;
        ++p.current;
    } else if (scrolling(p) && p.current < p.count - 1) {
        scroll_one_line(p, 0);
        ++p.current;
        put_string_at(p.last_row, p.entry_col, p.fg, p.bg, p.items[p.current]);
    } else {
        // Kept: lands on the last page's first row, the page is not redrawn.
        p.current = std::int16_t(p.count - p.rows);
        p.bar_row = p.first_row;
    }
    arrive(p);
}

// Shows the page at `page_top` with the bar `r` rows below its first row.
void go_to_page(PickList& p, std::int16_t page_top, std::int16_t r)
{
    show_page(p, page_top);
    p.current = std::int16_t(page_top + r);
    p.bar_row = std::int16_t(p.first_row + r);
}

void key_page_up(PickList& p)
{
    if (p.current == 0)
        return;
    const std::int16_t r = std::int16_t(p.bar_row - p.first_row);
    leave(p);
    // Blanking also resets the bar's attributes, so the page keys need no unhighlight.
    clear_entry_area(p);
    // Otherwise the new page top is at least 1, since r is below rows. With 10 entries in 4 rows,
    // entry 9 (r 3) goes to page top 2 and entry 5, while entry 7 goes to entry 0.
    if (p.current < 2 * p.rows)
        go_to_page(p, 0, 0);
    else
        go_to_page(p, std::int16_t(p.current - r - p.rows), r);
    arrive(p);
}

void key_page_down(PickList& p)
{
    if (p.current == p.count - 1)
        return;
    const std::int16_t r = std::int16_t(p.bar_row - p.first_row);
    leave(p);
    clear_entry_area(p);
    // Testing the entry rather than the page top keeps a full page in range. With 10 entries in 4
    // rows, entry 1 (r 1) goes to page top 4 and entry 5, while entry 3 jumps to the last entry,
    // 9.
    if (p.current + p.rows > p.count - p.rows)
        go_to_page(p, std::int16_t(p.count - p.rows), std::int16_t(p.rows - 1));
    else
        go_to_page(p, std::int16_t(p.current - r + p.rows), r);
    arrive(p);
}

void key_home(PickList& p)
{
    leave(p);
    clear_entry_area(p);
    go_to_page(p, 0, 0);
    arrive(p);
}

void key_end(PickList& p)
{
    leave(p);
    clear_entry_area(p);
    go_to_page(p, std::int16_t(p.count - p.rows), std::int16_t(p.rows - 1));
    arrive(p);
}

// The entry whose hot value the key chooses, or -1.
std::int16_t hot_choice(const PickList& p, KeyCode key)
{
    if (!p.hot_letters)
        return -1;
    const std::int16_t folded = fold(key);
    for (std::int16_t i = 0; i < p.count; ++i)
        if (p.hot[i] == folded)
            return i;
    return -1;
}

// Runs keys until one ends the menu; returns the result.
std::int16_t key_loop(PickList& p)
{
    for (;;) {
        KeyCode key = get_key_code();
        // Replaced before the hot-letter search, so Space cannot choose an all-blank entry.
        if (key == ui::KEY_SPACE)
            key = ui::KEY_DOWN;
        switch (key) {
        case ui::KEY_UP: key_up(p); continue;
        case ui::KEY_DOWN: key_down(p); continue;
        case ui::KEY_HOME: key_home(p); continue;
        case ui::KEY_END: key_end(p); continue;
        case ui::KEY_ESC: return -1;
        case ui::KEY_ENTER: return p.current;
        default: break;
        }
        // When all entries fit, the page keys fall through to the hot-letter search and then the
        // beep.
        if (scrolling(p) && key == ui::KEY_PGUP) {
            key_page_up(p);
            continue;
        }
        if (scrolling(p) && key == ui::KEY_PGDN) {
            key_page_down(p);
            continue;
        }
        const std::int16_t chosen = hot_choice(p, key);
        if (chosen >= 0)
            return chosen;
        ui::beep();
    }
}

void finish(PickList& p, std::int16_t cursor_row, std::int16_t cursor_col)
{
    // The status row may lie outside the menu's rectangle, so it is put back separately, and
    // first, so that the menu's saved cells win where they overlap.
    leave(p);
    restore_region(p.top, p.left, bottom(p), right(p), p.saved);
    // Only the outermost menu restores the cursor shape; an inner one leaves it hidden for the
    // menu beneath.
    if (--pick_list_depth == 0) {
        if (is_mono())
            set_cursor_shape(cursor_shown, cursor_mono_start, cursor_mono_end);
        else
            set_cursor_shape(cursor_shown, cursor_colour_start, cursor_colour_end);
    }
    set_cursor(cursor_row, cursor_col);
    release(p);
}

}  // namespace

std::int16_t pick_list(std::int16_t top, std::int16_t left, const char* const* items,
                       std::int16_t count, std::int16_t rows, std::int16_t fg, std::int16_t bg,
                       std::int16_t frame_kind, const char* title, std::int16_t title_below,
                       const StatusText* status)
{
    PickList p{};
    p.items = items;
    p.count = count;
    p.rows = rows;
    p.fg = fg;
    p.bg = bg;
    p.status = status;

    p.lengths = static_cast<std::int16_t*>(dos::calloc(std::size_t(count), sizeof(std::int16_t)));
    if (p.lengths != nullptr)
        p.hot = static_cast<std::int16_t*>(dos::calloc(std::size_t(count), sizeof(std::int16_t)));
    // This covers both failures, since hot stays null when lengths could not be had.
    if (p.hot == nullptr) {
        release(p);
        return -1;
    }

    std::int16_t longest = measure_entries(p);
    const std::int16_t title_length = std::int16_t(std::strlen(title));
    // A long title widens the entry area and the bar as well as the menu.
    if (title_length > longest)
        longest = title_length;
    const Outline outline{
        .framed = frame_kind != 0, .title_length = title_length, .title_below = title_below != 0};
    lay_out(p, top, left, longest, outline);

    // Two bytes per cell, so a 10 by 6 menu takes 120. The size depends on the layout, so this
    // comes after lay_out.
    p.saved = static_cast<std::uint8_t*>(dos::malloc(2 * std::size_t(p.width) * p.height));
    if (p.saved == nullptr) {
        release(p);
        return -1;
    }
    for (std::int16_t i = 0; i < count; ++i)
        p.hot[i] = fold(p.hot[i]);
    // "Open" and "options" both fold to 79, which turns hot letters off for the whole menu, not
    // just for that pair.
    p.hot_letters = all_different(p.hot, count);

    std::int16_t cursor_row = 0, cursor_col = 0;
    // Read before draw, which moves the cursor; finish needs the caller's position.
    get_cursor(&cursor_row, &cursor_col);
    draw(p, frame_kind, title);
    arrive(p);
    // Counted only once the menu is up, so the early returns above leave the depth balanced with
    // the decrement in finish.
    ++pick_list_depth;

    const std::int16_t result = key_loop(p);
    finish(p, cursor_row, cursor_col);
    return result;
}
