// Console output at the cursor: tabs and line feeds acted on or shown as glyphs, the key
// read with echo, and the cursor shapes on colour and monochrome displays.
#include "../support/dialog_fixture.h"
#include "console.h"

namespace {

class ConsoleTest : public DialogTest {};

TEST_F(ConsoleTest, PrintActsOnLineFeedsAndTabs)
{
    fill_pattern();
    Screen before = screen();
    set_cursor(3, 0);
    // The first line feed moves to row 4 and two tabs lead to column 16. Each later line feed also
    // returns to column 0, so Message starts at (5,0) and the last two leave the cursor at (7,0).
    // Colours 2 on 0 make attribute 0x02.
    EXPECT_EQ(screen_printf(1, 2, 0, "\n\t\t%s\n%s\n\n", "Title", "Message"), 0);
    for (int col = 0; col < 16; ++col)
        EXPECT_EQ(cell(4, col), (Cell{' ', 0x02})) << col;
    EXPECT_EQ(text(4, 16, 5), "Title");
    EXPECT_EQ(cell(4, 20).attr, 0x02);
    EXPECT_EQ(text(5, 0, 7), "Message");
    EXPECT_EQ(cell(5, 6).attr, 0x02);
    EXPECT_EQ(cursor(), std::make_pair(7, 0));
    // Row 3 and the rest of rows 4 to 6 keep what they showed.
    Screen after = screen();
    // A row is 160 bytes, 80 cells of character and attribute.
    for (int i = 3 * 160; i < 4 * 160; ++i)
        ASSERT_EQ(after[i], before[i]) << i;
    // The cell just after Title, which spans columns 16 to 20: printing does not clear the rest of
    // the line.
    EXPECT_EQ(cell(4, 21), (Cell{before[(4 * 80 + 21) * 2], before[(4 * 80 + 21) * 2 + 1]}));
    EXPECT_EQ(cell(6, 0), (Cell{before[6 * 160], before[6 * 160 + 1]}));
}

TEST_F(ConsoleTest, TabGoesToTheNextMultipleOfEight)
{
    struct Case {
        int col, spaces;
    } cases[] = {{0, 8}, {8, 8}, {13, 3}, {15, 1}};
    // From column 13 the next stop is 16, so three blanks are written. A tab that starts on a stop
    // goes on to the next one: 8 leads to 16. The blanks take the colours asked for, 14 on 1,
    // which is 0x1E.
    for (const Case& c : cases) {
        fill_pattern();
        set_cursor(2, c.col);
        screen_printf(1, 14, 1, "\t");
        for (int i = 0; i < c.spaces; ++i)
            EXPECT_EQ(cell(2, c.col + i), (Cell{' ', 0x1E})) << c.col;
        EXPECT_NE(cell(2, c.col + c.spaces).ch, ' ');
        EXPECT_EQ(cursor(), std::make_pair(2, c.col + c.spaces));
    }
}

TEST_F(ConsoleTest, ModeZeroShowsControlCharactersAsGlyphs)
{
    set_cursor(5, 10);
    // Five characters in all, as %d still expands in mode 0, so the cursor goes from column 10 to
    // 15 on the same row.
    screen_printf(0, 4, 7, "a\n\tb%d", 7);
    EXPECT_EQ(cell(5, 10), (Cell{'a', 0x74}));
    EXPECT_EQ(cell(5, 11), (Cell{'\n', 0x74}));
    EXPECT_EQ(cell(5, 12), (Cell{'\t', 0x74}));
    EXPECT_EQ(text(5, 13, 2), "b7");
    EXPECT_EQ(cursor(), std::make_pair(5, 15));
}

// Bytes outside 32-127 go to the teletype, which keeps the colours already in the cell.
TEST_F(ConsoleTest, OtherBytesKeepTheCellColours)
{
    fill_pattern();
    set_cursor(1, 4);
    // Read before printing, since this is the attribute that must survive although colours 2 on 0
    // are asked for.
    Byte attr = cell(1, 4).attr;
    screen_printf(1, 2, 0, "\x82\x01");
    EXPECT_EQ(cell(1, 4), (Cell{0x82, attr}));
    EXPECT_EQ(cell(1, 5).ch, 0x01);
    EXPECT_EQ(cursor(), std::make_pair(1, 6));
}

TEST_F(ConsoleTest, ReadKeyEcho)
{
    fill_pattern();
    set_cursor(4, 4);
    Screen before = screen();
    KeyCode key = 0;
    press_extended(scan::up);
    // The result 1 marks an extended key, stored as its negated scan code (Up is 72, hence -72).
    // Such a key has no character, so nothing is echoed and the cursor stays. An ordinary key
    // gives 0 and its character code.
    EXPECT_EQ(read_key_echo(&key), 1);
    EXPECT_EQ(key, -72);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(cursor(), std::make_pair(4, 4));

    press(scan::e);
    EXPECT_EQ(read_key_echo(&key), 0);
    EXPECT_EQ(key, 101);
    EXPECT_EQ(cell(4, 4).ch, 'e');
    EXPECT_EQ(cursor(), std::make_pair(4, 5));
}

TEST_F(ConsoleTest, ShowCursorAfterHideGivesTheNormalShape)
{
    struct Case {
        Adapter adapter;
        Word shape;
    } cases[] = {{Adapter::vga, 0x0607}, {Adapter::cga, 0x0607}, {Adapter::mda, 0x0B0C}};
    for (const Case& c : cases) {
        reset({c.adapter});
        // An unusual shape is set first to show that show_cursor() does not bring back the earlier
        // shape but sets the normal one for the display.
        set_cursor_shape(0, 2, 3);
        EXPECT_EQ(hide_cursor(), 0);
        // Bit 0x2000 is the cursor-off bit in the start-line byte of the shape word.
        EXPECT_NE(cursor_shape() & 0x2000, 0) << "hidden";
        EXPECT_EQ(show_cursor(), 0);
        EXPECT_EQ(cursor_shape(), c.shape);
    }
}

}  // namespace
