// The emulated 80 x 25 text screen drawn on the terminal: only cells whose two bytes differ
// from the shadow copy are handed to ncurses, which in turn sends only what changed on the
// terminal. The PC screen is centred in a larger terminal; in a smaller one the visible
// window follows the cells the latest update changed (see draw_window_start). Under NO_COLOR
// no colour is sent: light backgrounds become reverse video and bright foregrounds bold.
#define _XOPEN_SOURCE_EXTENDED 1
#include "terminal_draw.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include "bda.h"
#include "bios.h"
#include "machine.h"
#include "terminal_glyphs.h"

// ncurses' own character output, into the buffer of the screen being updated (exported by
// libtinfo since ncurses 5.0; the headers only declare the putchar() form).
extern "C" int _nc_outch(int);

namespace {

constexpr int screen_rows = 25;

// The PC screen (rows, cols), the terminal (term_rows, term_cols) and the adapter.
struct Geometry {
    int rows = 0, cols = 0, term_rows = 0, term_cols = 0;
    bool mono = false;
    bool same_screen(const Geometry& o) const
    {
        return rows == o.rows && cols == o.cols && mono == o.mono;
    }
    bool operator==(const Geometry&) const = default;
};

// Lines or columns [first, last] of the PC screen; empty when last < first.
struct Span {
    int first = INT_MAX, last = -1;
    bool empty() const { return last < first; }
    int length() const { return last - first + 1; }
    bool holds(int v) const { return v >= first && v <= last; }
    void add(int v)
    {
        first = std::min(first, v);
        last = std::max(last, v);
    }
};

// The cells an update changed, and the row it wrote last (where the eye goes: a pick list
// draws its bar last, a pop-up its selected button).
struct Update {
    Span rows, cols;
    int focus_row = 0;
};

// The PC screen cell shown in the terminal's top-left corner (negative: a margin, when the
// terminal is larger).
struct View {
    int row = 0, col = 0;
    bool operator==(const View&) const = default;
};

struct DrawState {
    DrawCapabilities caps;
    bool plain = false;                       // NO_COLOR: attributes only, by lightness
    std::array<bool, 256> locale_can_show{};  // outside UTF-8: the glyph has a narrow form
    std::vector<std::uint8_t> shadow;         // what the terminal was last given, cell by cell
    std::vector<int> changed;                 // cells that differ from the shadow
    Geometry geometry;
    Update update;  // the latest update that changed anything
    View view;
    bool view_known = false;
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

// How light each PC colour looks: Rec. 601 luma of the colour adapter's text palette
// (00h/55h/AAh/FFh levels, brown with half green), 0-255.
constexpr std::array<int, 16> colour_lightness = {0,  19,  100, 119, 51,  70,  101, 170,
                                                  85, 104, 185, 204, 136, 155, 236, 255};
static_assert(colour_lightness.size() == 16);

// NO_COLOR: a cell whose background is lighter than its foreground in reverse video, a bright
// foreground in bold, so a bar or a selected button stays apart from its neighbours.
CellStyle plain_style(std::uint8_t attribute)
{
    CellStyle s;
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    s.fg = s.bg = 0;
    s.blink = (attribute & 0x80) != 0;
    s.bold = fg >= 8;
    s.reverse = colour_lightness[bg] > colour_lightness[fg];
    s.invisible = fg == bg;
    return s;
}

CellStyle style_of(std::uint8_t attribute, bool mono)
{
    const bool sixteen = state.caps.colours == 16;
    if (state.plain && !mono)
        return plain_style(attribute);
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
    g.term_rows = LINES;
    g.term_cols = COLS;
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
    draw_send(visible ? "cnorm" : "civis");
    state.cursor_visibility = visible;
}

// Places the cursor; true when it moved or changed visibility.
bool place_cursor(const Geometry& g, const View& view)
{
    const Byte page = peek8(bda_segment, bda_active_page);
    const Word position = peek16(bda_segment, Word(bda_cursor_positions + 2 * (page & 7)));
    const Word shape = peek16(bda_segment, bda_cursor_shape);
    const int row = high_byte(position), col = low_byte(position);
    const int y = row - view.row, x = col - view.col;
    const bool shown = (high_byte(shape) & 0x20) == 0 && row < g.rows && col < g.cols && y >= 0 &&
                       y < g.term_rows && x >= 0 && x < g.term_cols;
    const bool changed = shown != (state.cursor_visibility == 1) ||
                         (shown && (y != state.cursor_y || x != state.cursor_x));
    if (shown)
        wmove(stdscr, y, x);
    set_cursor_visibility(shown ? 1 : 0);
    state.cursor_y = y;
    state.cursor_x = x;
    return changed;
}

int follow(int extent, int size, int current, const Span& changed, int focus)
{
    return draw_window_start({extent, size, current, changed.first, changed.last, focus});
}

// The cell the program wrote last on the shown page, or -1 when that was elsewhere.
int last_written_cell(const Geometry& g)
{
    const std::uint8_t* page = page_memory();
    const std::uint32_t base = std::uint32_t(page - memory_pointer(0, 0));
    const std::uint32_t last = video_memory_last_write();
    if (last < base || last >= base + std::uint32_t(g.rows * g.cols * 2))
        return -1;
    return int((last - base) / 2);
}

// Compares video memory with the shadow: the changed cells, and the update they make.
void find_changes(const Geometry& g, const std::uint8_t* memory)
{
    state.changed.clear();
    Update u;
    for (int i = 0; i < g.rows * g.cols; ++i) {
        if (memory[2 * i] == state.shadow[2 * i] && memory[2 * i + 1] == state.shadow[2 * i + 1])
            continue;
        state.changed.push_back(i);
        u.rows.add(i / g.cols);
        u.cols.add(i % g.cols);
    }
    if (state.changed.empty())
        return;
    const int focus = last_written_cell(g);
    const bool inside = focus >= 0 && u.rows.holds(focus / g.cols) && u.cols.holds(focus % g.cols);
    u.focus_row = inside ? focus / g.cols : u.rows.first;
    state.update = u;
}

View follow_update(const Geometry& g)
{
    View current = state.view;
    if (!state.view_known)
        current = {(g.rows - g.term_rows) / 2, (g.cols - g.term_cols) / 2};
    const Update& u = state.update;
    // Text starts at the left edge: columns too wide are shown from there, whichever cell
    // of the row was written last.
    return {follow(g.rows, g.term_rows, current.row, u.rows, u.focus_row),
            follow(g.cols, g.term_cols, current.col, u.cols, u.cols.first)};
}

void put_screen_cell(const Geometry& g, const View& view, const std::uint8_t* memory, int i)
{
    const int y = i / g.cols - view.row, x = i % g.cols - view.col;
    if (y >= 0 && y < g.term_rows && x >= 0 && x < g.term_cols)
        put_cell(y, x, memory[2 * i], memory[2 * i + 1], g.mono);
}

}  // namespace

DrawCapabilities draw_setup()
{
    state = DrawState{};
    state.caps.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!state.caps.utf8)
        learn_locale_glyphs();
    state.caps.colours = 0;
    const char* no_color = std::getenv("NO_COLOR");
    state.plain = no_color != nullptr && *no_color != '\0';
    if (!state.plain && has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 129)
            state.caps.colours = 16;
        else if (COLORS >= 8 && COLOR_PAIRS >= 57)
            state.caps.colours = 8;
    }
    init_colour_pairs();
    return state.caps;
}

const char* terminfo_string(const char* capability)
{
    const char* s = tigetstr(capability);
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Into ncurses' output buffer: curs_set() would flush the cursor's visibility in a write()
// of its own, and putp() sends to standard output.
void draw_send(const char* capability)
{
    if (const char* s = terminfo_string(capability))
        tputs(s, 1, _nc_outch);
}

int draw_window_start(const WindowAxis& axis)
{
    const auto [extent, size, current, first, last, focus] = axis;
    if (size >= extent)
        return -((size - extent) / 2);
    int start = current;
    if (first <= last && last - first + 1 <= size)
        start = std::clamp(start, last - size + 1, first);
    else if (first <= last)
        start = std::clamp(first, focus - size + 1, focus);
    return std::clamp(start, 0, extent - size);
}

void draw_attributes_reset() { vid_puts(A_NORMAL, 0, nullptr, _nc_outch); }

void draw_invalidate()
{
    state.valid = false;
    state.cursor_visibility = -1;
}

void draw_screen(bool full)
{
    const Geometry g = current_geometry();
    if (state.shadow.empty() || !g.same_screen(state.geometry)) {
        // A new screen starts from what the terminal shows after werase(): blanks.
        state.shadow.assign(std::size_t(g.rows * g.cols * 2), 0);
        for (std::size_t i = 0; i < state.shadow.size(); i += 2)
            state.shadow[i] = ' ', state.shadow[i + 1] = 0x07;
        state.update = {};
        state.view_known = false;
    }
    const std::uint8_t* memory = page_memory();
    find_changes(g, memory);
    const View view = follow_update(g);
    full = full || !state.valid || !(g == state.geometry) || !state.view_known ||
           !(view == state.view);
    state.geometry = g;
    state.view = view;
    state.view_known = true;
    std::memcpy(state.shadow.data(), memory, state.shadow.size());
    if (full) {
        werase(stdscr);
        for (int i = 0; i < g.rows * g.cols; ++i)
            put_screen_cell(g, view, memory, i);
    } else {
        for (int i : state.changed)
            put_screen_cell(g, view, memory, i);
    }
    bool changed = full || !state.changed.empty();
    state.valid = true;
    if (place_cursor(g, view))
        changed = true;
    if (!changed)
        return;  // busy polling of the keyboard costs one comparison, no output
    wnoutrefresh(stdscr);
    doupdate();
}
