// The emulated 80 x 25 text screen drawn on the terminal: only cells whose two bytes differ
// from the shadow copy are handed to ncurses, which in turn sends only what changed on the
// terminal. The PC screen is centred in a larger terminal and cropped evenly on each side in
// a smaller one (so the middle of the screen, where pop-ups sit, stays in view).
#define _XOPEN_SOURCE_EXTENDED 1
#include "terminal_draw.h"

#include <array>
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#include <curses.h>
#include <langinfo.h>

#include "bda.h"
#include "bios.h"
#include "machine.h"
#include "terminal_glyphs.h"

namespace {

constexpr int screen_rows = 25;

struct Geometry {
    int rows = 0, cols = 0, lines = 0, columns = 0;
    bool mono = false;
    bool operator==(const Geometry&) const = default;
};

struct DrawState {
    DrawCapabilities caps;
    std::array<bool, 256> locale_can_show{};  // outside UTF-8: the glyph has a narrow form
    std::vector<std::uint8_t> shadow;
    Geometry geometry;
    bool valid = false;
    int cursor_visibility = -1;
    int cursor_y = -1, cursor_x = -1;
};
DrawState state;

int colour_pair(const CellStyle& s)
{
    if (state.caps.colours == 16)
        return 1 + s.bg * 16 + s.fg;
    if (state.caps.colours == 8)
        return 1 + s.bg * 7 + (s.fg < s.bg ? s.fg : s.fg - 1);
    return 0;
}

void init_colour_pairs()
{
    if (state.caps.colours == 16) {
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(short(1 + bg * 16 + fg), short(fg), short(bg));
    } else if (state.caps.colours == 8) {
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                if (fg != bg)
                    init_pair(short(colour_pair({fg, bg})), short(fg), short(bg));
    }
}

// Outside UTF-8, which glyphs the locale's own character set holds (Latin-1 has the
// accented letters, the C locale only ASCII).
void learn_locale_glyphs()
{
    for (int code = 0; code < 256; ++code) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t mb{};
        const std::size_t n = std::wcrtomb(bytes, wchar_t(glyph_unicode(std::uint8_t(code))), &mb);
        state.locale_can_show[code] = n == 1 && (static_cast<unsigned char>(bytes[0]) >= 0xA0 ||
                                                 (bytes[0] >= 0x20 && bytes[0] < 0x7F));
    }
}

CellStyle style_of(std::uint8_t attribute, bool mono)
{
    const bool sixteen = state.caps.colours == 16;
    if (mono)
        return mono_style(attribute, sixteen);
    CellStyle s = colour_style(attribute, sixteen);
    if (state.caps.colours == 0 && s.bg != 0)
        s.reverse = true;
    return s;
}

attr_t attributes_of(const CellStyle& s)
{
    attr_t a = A_NORMAL;
    if (s.bold)
        a |= A_BOLD;
    if (s.blink)
        a |= A_BLINK;
    if (s.underline)
        a |= A_UNDERLINE;
    if (s.reverse)
        a |= A_REVERSE;
    return a;
}

void put_cell(int y, int x, std::uint8_t code, std::uint8_t attribute, bool mono)
{
    CellStyle s = style_of(attribute, mono);
    // An 8-colour terminal has no pair for a colour on itself: such a cell shows nothing.
    if (state.caps.colours == 8 && s.fg == s.bg) {
        s.invisible = true;
        s.fg = s.bg == 7 ? 0 : 7;
    }
    if (s.invisible)
        code = ' ';
    const attr_t a = attributes_of(s);
    const short pair = short(colour_pair(s));
    if (state.caps.utf8 || state.locale_can_show[code]) {
        const wchar_t text[2] = {wchar_t(glyph_unicode(code)), L'\0'};
        cchar_t cell;
        setcchar(&cell, text, a, pair, nullptr);
        mvwadd_wch(stdscr, y, x, &cell);
        return;
    }
    const NarrowGlyph g = narrow_glyph(code);
    const chtype c = g.acs ? NCURSES_ACS(g.acs) : chtype(static_cast<unsigned char>(g.ascii));
    mvwaddch(stdscr, y, x, c | a | COLOR_PAIR(pair));
}

Geometry current_geometry()
{
    Geometry g;
    g.rows = screen_rows;
    g.cols = peek16(bda_segment, bda_video_columns);
    if (g.cols < 1 || g.cols > 132)
        g.cols = 80;
    g.lines = LINES;
    g.columns = COLS;
    g.mono = display_segment() == video_segment_mono;
    return g;
}

const std::uint8_t* page_memory()
{
    const Word page = peek8(bda_segment, bda_active_page);
    Word page_size = peek16(bda_segment, bda_video_page_size);
    if (page_size == 0)
        page_size = 4096;
    return memory_pointer(display_segment(), Word(page * page_size));
}

void set_cursor_visibility(int visible)
{
    if (visible == state.cursor_visibility)
        return;
    curs_set(visible);
    state.cursor_visibility = visible;
}

// Places the cursor; true when it moved or changed visibility.
bool place_cursor(const Geometry& g, int top, int left)
{
    const Byte page = peek8(bda_segment, bda_active_page);
    const Word position = peek16(bda_segment, Word(bda_cursor_positions + 2 * (page & 7)));
    const Word shape = peek16(bda_segment, bda_cursor_shape);
    const int row = high_byte(position), col = low_byte(position);
    const int y = row + top, x = col + left;
    const bool shown = (high_byte(shape) & 0x20) == 0 && row < g.rows && col < g.cols && y >= 0 &&
                       y < g.lines && x >= 0 && x < g.columns;
    const bool changed = shown != (state.cursor_visibility == 1) ||
                         (shown && (y != state.cursor_y || x != state.cursor_x));
    if (shown)
        wmove(stdscr, y, x);
    set_cursor_visibility(shown ? 1 : 0);
    state.cursor_y = y;
    state.cursor_x = x;
    return changed;
}

}  // namespace

DrawCapabilities draw_setup()
{
    state = DrawState{};
    state.caps.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!state.caps.utf8)
        learn_locale_glyphs();
    state.caps.colours = 0;
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 129)
            state.caps.colours = 16;
        else if (COLORS >= 8 && COLOR_PAIRS >= 57)
            state.caps.colours = 8;
    }
    init_colour_pairs();
    return state.caps;
}

void draw_invalidate()
{
    state.valid = false;
    state.cursor_visibility = -1;
}

void draw_screen(bool full)
{
    const Geometry g = current_geometry();
    if (full || !state.valid || !(g == state.geometry)) {
        state.geometry = g;
        state.shadow.assign(std::size_t(g.rows * g.cols * 2), 0);
        werase(stdscr);
        full = true;
    }
    const int top = (g.lines - g.rows) / 2, left = (g.columns - g.cols) / 2;
    const std::uint8_t* memory = page_memory();
    bool changed = full;
    for (int row = 0; row < g.rows; ++row) {
        for (int col = 0; col < g.cols; ++col) {
            const std::size_t i = std::size_t(row * g.cols + col) * 2;
            if (!full && memory[i] == state.shadow[i] && memory[i + 1] == state.shadow[i + 1])
                continue;
            state.shadow[i] = memory[i];
            state.shadow[i + 1] = memory[i + 1];
            changed = true;
            const int y = row + top, x = col + left;
            if (y >= 0 && y < g.lines && x >= 0 && x < g.columns)
                put_cell(y, x, memory[i], memory[i + 1], g.mono);
        }
    }
    state.valid = true;
    if (place_cursor(g, top, left))
        changed = true;
    if (!changed)
        return;  // busy polling of the keyboard costs one comparison, no output
    wnoutrefresh(stdscr);
    doupdate();
}
