// Windows: opening and closing give the screen back cell for cell, the stack survives a
// close in the middle, and text in the top window is cut, scrolled and positioned.
#include <cstring>

#include "../support/dialog_fixture.h"
#include "emulated.h"
#include "window.h"

namespace {

class WindowTest : public DialogTest {};

// Without a frame the window covers exactly rows x cols cells, and its text starts at (top, left)
// itself.
Window* open_plain(int top, int left, int rows, int cols, int fg = 7, int bg = 1)
{
    return win_open(top, left, rows, cols, fg, bg, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0);
}
// rows and cols are the text area; the frame adds one cell on every side, so text starts at (top +
// 1, left + 1).
Window* open_framed(int top, int left, int rows, int cols, int frame = 2, const char* title = " T ",
                    const char* footer = "F")
{
    return win_open(top, left, rows, cols, 7, 1, frame, 15, 1, title, 14, 1, footer, 10, 1);
}

// ---- Open and close ---------------------------------------------------------------------

TEST_F(WindowTest, OpenDrawsBlankedFramedTitledWindow)
{
    fill_pattern();
    set_cursor(3, 7);
    Window* w = open_framed(4, 10, 3, 8, 2, " T ", "F");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(top_window, w);
    // Three rows and eight columns plus the frame. The limits are the last text row and column on
    // the screen, inclusive: 4 + 3 = 7 and 10 + 8 = 18.
    EXPECT_EQ(w->height, 5);
    EXPECT_EQ(w->width, 10);
    EXPECT_EQ(w->row_limit, 7);
    EXPECT_EQ(w->col_limit, 18);
    EXPECT_EQ(cell(4, 10), (Cell{0xC9, 0x1F}));
    EXPECT_EQ(cell(4, 19), (Cell{0xBB, 0x1F}));
    EXPECT_EQ(cell(8, 10), (Cell{0xC8, 0x1F}));
    EXPECT_EQ(cell(8, 19), (Cell{0xBC, 0x1F}));
    EXPECT_EQ(cell(6, 10), (Cell{0xBA, 0x1F}));
    // Title at left + (10 - 3) / 2, footer at left + (10 - 1) / 2.
    EXPECT_EQ(text(4, 13, 3), " T ");
    EXPECT_EQ(cell(4, 14).attr, 0x1E);
    EXPECT_EQ(cell(8, 14), (Cell{'F', 0x1A}));
    for (int row = 5; row <= 7; ++row)
        for (int col = 11; col <= 18; ++col)
            EXPECT_EQ(cell(row, col), (Cell{' ', 0x17})) << row << "," << col;
    // Drawing a window must leave the hardware cursor where it was.
    EXPECT_EQ(cursor(), std::make_pair(3, 7));
    win_close(w);
}

TEST_F(WindowTest, OpenThenCloseLeavesEveryCellAndCursor)
{
    for (int frame : {0, 1, 2}) {
        fill_pattern();
        set_cursor(20, 33);
        Screen before = screen();
        // The unframed window is as wide as the screen, so both edge columns are saved and
        // restored too.
        Window* w = frame == 0 ? open_plain(2, 0, 5, 80) : open_framed(2, 3, 5, 40, frame);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(screen(), before);
        EXPECT_EQ(win_close(w), 0);
        EXPECT_EQ(screen(), before) << "frame " << frame;
        EXPECT_EQ(cursor(), std::make_pair(20, 33));
        EXPECT_EQ(top_window, nullptr);
    }
}

TEST_F(WindowTest, UnframedWindowKeepsNoFrameFields)
{
    // Frame colours, title and footer are passed on purpose: with frame 0 they must be dropped,
    // not stored.
    Window* w = win_open(1, 1, 2, 2, 7, 1, 0, 9, 9, "x", 9, 9, "y", 9, 9);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->frame, 0);
    EXPECT_EQ(w->frame_fg, 0);
    EXPECT_EQ(w->title, nullptr);
    EXPECT_EQ(w->footer, nullptr);
    win_close(w);
}

TEST_F(WindowTest, OpenFailsCleanlyWhenMemoryRunsOut)
{
    // win_open() allocates twice. Whichever fails, nothing may be drawn and the new window must
    // not be linked in, so first stays on top with no window above it.
    for (int failing : {1, 2}) {
        fill_pattern();
        Screen before = screen();
        Window* first = open_plain(0, 0, 2, 2);
        ASSERT_NE(first, nullptr);
        Screen with_first = screen();
        dos::heap_fail_at(failing);
        EXPECT_EQ(open_framed(5, 5, 4, 10), nullptr) << "allocation " << failing;
        EXPECT_EQ(screen(), with_first);
        EXPECT_EQ(top_window, first);
        EXPECT_EQ(first->above, nullptr);
        EXPECT_EQ(win_close(first), 0);
        EXPECT_EQ(screen(), before);
    }
}

TEST_F(WindowTest, CloseRefusedWhenNoTemporaryBuffer)
{
    fill_pattern();
    Screen before = screen();
    Window* w = open_framed(5, 5, 4, 20);
    Screen shown = screen();
    // Closing needs a temporary buffer. When it cannot be had, the window stays open, drawn and on
    // the stack, and the same call succeeds once memory is available.
    dos::heap_fail_at(1);
    EXPECT_EQ(win_close(w), -1);
    EXPECT_EQ(screen(), shown);
    EXPECT_EQ(top_window, w);
    EXPECT_EQ(win_close(w), 0);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(win_close(nullptr), -1);
}

// ---- The stack --------------------------------------------------------------------------

struct Layer {
    int top, left, rows, cols;
    const char* text;
};
// Every pair overlaps. The first has a frame and covers rows 3 to 12 and columns 5 to 36; the
// third covers rows 9 to 18 and columns 35 to 66, so they share rows 9 to 12 of columns 35 and 36.
// Closing the middle one must keep the third in front there.
constexpr Layer layers[3] = {
    {3, 5, 8, 30, "first window"},
    {6, 20, 8, 30, "second window"},
    {9, 35, 8, 30, "third window"},
};

Window* open_layer(int i)
{
    const Layer& l = layers[i];
    // The expression gives frame 1, 0 and 2 for layers 0, 1 and 2, so the stack mixes framed and
    // unframed windows. Each has its own background, i + 1, which shows whose cell is visible.
    Window* w = win_open(l.top, l.left, l.rows, l.cols, 7, Byte(i + 1), i == 1 ? 0 : 1 + i / 2, 15,
                         Byte(i + 1), " title ", 14, 1, "", 0, 0);
    // Printed straight away, while the window is still on top; once covered it would refuse the
    // text.
    win_print(w, l.text);
    return w;
}

// The screen after opening the given layers (in order) over the pattern.
Screen reference(std::initializer_list<int> open)
{
    DialogTest::fill_pattern();
    std::vector<Window*> windows;
    for (int i : open)
        windows.push_back(open_layer(i));
    Screen s = DialogTest::screen();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        win_close(*it);
    return s;
}

TEST_F(WindowTest, ClosingTheMiddleWindowKeepsTheOthers)
{
    Screen only_first_and_third = reference({0, 2});
    Screen only_third = reference({2});
    fill_pattern();
    Screen original = screen();

    Window* w1 = open_layer(0);
    Window* w2 = open_layer(1);
    Window* w3 = open_layer(2);
    EXPECT_EQ(win_close(w2), 0);
    EXPECT_EQ(screen(), only_first_and_third);
    EXPECT_EQ(top_window, w3);
    // The two neighbours of the closed window are linked to each other.
    EXPECT_EQ(w3->below, w1);
    EXPECT_EQ(w1->above, w3);

    // This time the lowest window goes: the third must stay unchanged, and what it keeps for
    // restoring must become the pattern, as its own close shows.
    EXPECT_EQ(win_close(w1), 0);  // the first, below the top
    EXPECT_EQ(screen(), only_third);
    EXPECT_EQ(w3->below, nullptr);
    EXPECT_EQ(win_close(w3), 0);
    EXPECT_EQ(screen(), original);
    EXPECT_EQ(top_window, nullptr);
}

TEST_F(WindowTest, OnlyTheTopWindowTakesText)
{
    Window* w1 = open_framed(2, 2, 3, 10);
    Window* w2 = open_framed(10, 10, 3, 10);
    Screen before = screen();
    // A covered window refuses to print or scroll, and the screen stays as it was. Once w2 is
    // closed, w1 is on top again and takes text.
    EXPECT_EQ(win_print(w1, "no"), -1);
    EXPECT_EQ(win_scroll(w1, 1, 0), -1);
    EXPECT_EQ(screen(), before);
    win_close(w2);
    EXPECT_EQ(win_print(w1, "yes"), 0);
    EXPECT_EQ(text(3, 3, 3), "yes");
    win_close(w1);
}

// ---- Text -------------------------------------------------------------------------------

TEST_F(WindowTest, PrintIsCutAtTheRightEdgeThenWritesNothing)
{
    fill_pattern();
    set_cursor(1, 2);
    Window* w = open_framed(8, 18, 6, 41);
    const char* fifty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    EXPECT_EQ(win_print(w, fifty), 0);
    // Text starts at column 19 and 41 characters reach column 59, just short of the frame at
    // column 60.
    EXPECT_EQ(text(9, 19, 41), std::string(fifty, 41));
    EXPECT_EQ(cell(9, 19).attr, 0x17);
    EXPECT_EQ(cell(9, 60), (Cell{0xBA, 0x1F}));
    // Columns run from 0 to 40, so 41 is one past the edge. It stays there rather than wrapping,
    // which is why the next print succeeds without writing.
    EXPECT_EQ(w->cur_col, 41);
    EXPECT_EQ(w->cur_row, 0);
    Screen after_first = screen();
    EXPECT_EQ(win_print(w, "more"), 0);
    EXPECT_EQ(screen(), after_first);
    EXPECT_EQ(cursor(), std::make_pair(1, 2));
    win_close(w);
}

TEST_F(WindowTest, PrintBelowTheLastRowScrollsOneLine)
{
    for (int frame : {0, 2}) {
        Window* w = win_open(5, 5, 3, 10, 7, 1, frame, 7, 1, "", 0, 0, "", 0, 0);
        // Shift of the text area caused by the frame, used in the screen positions below.
        int f = frame ? 1 : 0;
        const char* lines[] = {"one", "two", "three"};
        for (int i = 0; i < 3; ++i) {
            // win_set_pos() takes no window; it sets the position in the top one.
            win_set_pos(i, 0);
            win_print(w, lines[i]);
        }
        // Row 3 is one below the last of rows 0 to 2 and is accepted here. The scroll happens at
        // the next print, which puts "four" in row 2.
        win_set_pos(3, 0);
        EXPECT_EQ(win_print(w, "four"), 0);
        EXPECT_EQ(text(5 + f, 5 + f, 10), "two       ");
        EXPECT_EQ(text(6 + f, 5 + f, 10), "three     ");
        EXPECT_EQ(text(7 + f, 5 + f, 10), "four      ");
        // The last column of the scrolled-in row: its blanks carry the window's colours.
        EXPECT_EQ(cell(7 + f, 14 + f).attr, 0x17);
        EXPECT_EQ(w->cur_row, 2);
        EXPECT_EQ(w->cur_col, 4);
        // However far below, one line is scrolled and the text goes to the last row.
        win_set_pos(9, 3);
        // Returns 1 when it had to scroll and 0 when the row already fits. Scrolling also sets the
        // column to 0, so the 3 given above is lost.
        EXPECT_EQ(win_fit_row(w), 1);
        EXPECT_EQ(text(5 + f, 5 + f, 5), "three");
        EXPECT_EQ(text(7 + f, 5 + f, 5), "     ");
        EXPECT_EQ(w->cur_row, 2);
        EXPECT_EQ(w->cur_col, 0);
        EXPECT_EQ(win_fit_row(w), 0);
        if (frame) {
            EXPECT_EQ(cell(8 + f, 5).ch, 0xC8) << "the frame is not scrolled";
        }
        win_close(w);
    }
}

TEST_F(WindowTest, ControlCharactersShowAsGlyphs)
{
    Window* w = open_framed(2, 2, 3, 20);
    // In a window, tab and line feed are single cells like any other character: five characters
    // move the column to 5 and the row stays 0.
    win_print(w, "a\tb\nc");
    EXPECT_EQ(cell(3, 3).ch, 'a');
    EXPECT_EQ(cell(3, 4).ch, 9);
    EXPECT_EQ(cell(3, 5).ch, 'b');
    EXPECT_EQ(cell(3, 6).ch, 10);
    EXPECT_EQ(cell(3, 7).ch, 'c');
    EXPECT_EQ(w->cur_row, 0);
    EXPECT_EQ(w->cur_col, 5);
    win_close(w);
}

TEST_F(WindowTest, PrintCentred)
{
    struct Case {
        int length, start, written;
    } cases[] = {{21, 10, 21}, {45, 0, 41}, {41, 0, 41}, {1, 20, 1}};
    // Centring never starts left of column 0: 45 characters start there and are cut to 41. One
    // character starts at (41 - 1) / 2 = 20.
    for (const Case& c : cases) {
        Window* w = open_framed(8, 18, 6, 41);
        std::string s;
        for (int i = 0; i < c.length; ++i)
            s += char('a' + i % 26);
        EXPECT_EQ(win_print_centred(w, s.c_str(), 41, 1), 0);
        EXPECT_EQ(text(10, 19 + c.start, c.written), s.substr(0, c.written)) << c.length;
        // With a start of 0 the cell before the text belongs to the frame, so there is no blank to
        // check.
        if (c.start > 0) {
            EXPECT_EQ(cell(10, 19 + c.start - 1).ch, ' ');
        }
        EXPECT_EQ(cell(10, 60).ch, 0xBA) << c.length;
        win_close(w);
    }
}

TEST_F(WindowTest, GotoBounds)
{
    for (int frame : {0, 1}) {
        int f = frame;
        Window* w = win_open(4, 6, 5, 12, 7, 1, frame, 7, 1, "", 0, 0, "", 0, 0);
        set_cursor(0, 0);
        // The last valid cell of 5 rows by 12 columns. One further in either direction is refused,
        // and neither the stored position nor the cursor changes.
        EXPECT_EQ(win_goto(4, 11), 0);
        EXPECT_EQ(cursor(), std::make_pair(4 + f + 4, 6 + f + 11));
        EXPECT_EQ(w->cur_row, 4);
        EXPECT_EQ(w->cur_col, 11);
        EXPECT_EQ(win_goto(5, 0), -1);
        EXPECT_EQ(win_goto(0, 12), -1);
        EXPECT_EQ(w->cur_row, 4);
        EXPECT_EQ(w->cur_col, 11);
        EXPECT_EQ(cursor(), std::make_pair(4 + f + 4, 6 + f + 11));
        win_set_pos(7, 30);  // no check, no cursor move
        EXPECT_EQ(w->cur_row, 7);
        EXPECT_EQ(w->cur_col, 30);
        EXPECT_EQ(cursor(), std::make_pair(4 + f + 4, 6 + f + 11));
        win_close(w);
    }
}

// ---- Frames and swaps -------------------------------------------------------------------

TEST_F(WindowTest, DrawFrame)
{
    struct Case {
        int flag;
        Byte tl, tr, bl, br, h, v;
    } cases[] = {{0, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
                 {1, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
                 {5, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}};
    for (const Case& c : cases) {
        fill_pattern();
        set_cursor(2, 3);
        Screen before = screen();
        // The two corners are inclusive: rows 12 to 14 and columns 22 to 37.
        draw_frame(12, 22, 14, 37, 7, 1, c.flag);
        EXPECT_EQ(cell(12, 22), (Cell{c.tl, 0x17}));
        EXPECT_EQ(cell(12, 37), (Cell{c.tr, 0x17}));
        EXPECT_EQ(cell(14, 22), (Cell{c.bl, 0x17}));
        EXPECT_EQ(cell(14, 37), (Cell{c.br, 0x17}));
        EXPECT_EQ(cell(13, 22), (Cell{c.v, 0x17}));
        EXPECT_EQ(cell(13, 37), (Cell{c.v, 0x17}));
        for (int col = 23; col <= 36; ++col) {
            EXPECT_EQ(cell(12, col), (Cell{c.h, 0x17}));
            EXPECT_EQ(cell(14, col), (Cell{c.h, 0x17}));
        }
        // Nothing else changed: the inside and every cell outside the 16 x 3 frame.
        Screen after = screen();
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                // The top and bottom rows belong to the frame over their full width, the middle
                // row just at its two ends.
                bool on_frame = (row == 12 || row == 14) ? col >= 22 && col <= 37
                                : row == 13              ? col == 22 || col == 37
                                                         : false;
                if (!on_frame) {
                    ASSERT_EQ(after[(row * 80 + col) * 2], before[(row * 80 + col) * 2])
                        << row << "," << col;
                }
            }
        EXPECT_EQ(cursor(), std::make_pair(2, 3));
    }
}

TEST_F(WindowTest, SwapRegionExchangesAndUndoes)
{
    fill_pattern();
    Screen before = screen();
    // The region of 2 rows by 4 columns uses the first 16 of these 48 bytes, so comparing the
    // whole buffer also shows that nothing past them is touched.
    std::uint8_t buffer[2 * 3 * 4 * 2];
    for (std::size_t i = 0; i < sizeof buffer; ++i)
        buffer[i] = std::uint8_t(0xA0 + i);
    std::uint8_t original[sizeof buffer];
    std::memcpy(original, buffer, sizeof buffer);
    EXPECT_EQ(swap_region(2, 3, 3, 6, buffer), 0);
    EXPECT_EQ(cell(2, 3), (Cell{0xA0, 0xA1}));
    // The last of the eight cells takes bytes 14 and 15: 0xA0 + 14 = 0xAE and 0xAF.
    EXPECT_EQ(cell(3, 6), (Cell{0xAE, 0xAF}));
    EXPECT_EQ(buffer[0], before[(2 * 80 + 3) * 2]);
    // The first swap left the old screen cells in the buffer, so the same call again restores both
    // sides.
    EXPECT_EQ(swap_region(2, 3, 3, 6, buffer), 0);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(std::memcmp(buffer, original, sizeof buffer), 0);

    // The exchange needs a temporary allocation. If it fails, neither the screen nor the buffer
    // may be half changed.
    dos::heap_fail_at(1);
    EXPECT_EQ(swap_region(2, 3, 3, 6, buffer), -1);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(std::memcmp(buffer, original, sizeof buffer), 0);
}

}  // namespace
