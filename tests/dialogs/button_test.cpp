// The button bar as a key table: which button each sequence chooses, which one is left
// selected, how many beeps it cost; and the buttons' cells against their geometry.
#include <cstring>

#include "../support/dialog_fixture.h"
#include "button.h"
#include "keyboard.h"

namespace {

// Gives each test a window with its frame corner at (8,18), so its text area starts at screen cell
// (9,19). The window is closed before the machine is reset and before the base TearDown(), while
// the screen it was opened on still exists.
class ButtonTest : public DialogTest {
protected:
    // row and col count from the text area and name the label field: Retry has row 9 + 4 = 13 and
    // columns 24 to 35. The coloured bar adds a column on each side (23 to 36) and the frame one
    // more (22 to 37, rows 12 to 14). up_to and down_to are button indexes, so here Up and Down
    // both lead to the other button.
    Button buttons[2] = {
        {.label = "Retry", .width = 12, .row = 4, .col = 5, .up_to = 1, .down_to = 1},
        {.label = "Exit program", .width = 12, .row = 4, .col = 24, .up_to = 0, .down_to = 0},
    };
    // Null means no window is open. close_window() tests for it, so it can run before the first
    // open and again after a close.
    Window* window = nullptr;

    // A fresh machine with the window of the hardware-error pop-up, or `rows` x `cols`.
    void open_window(int rows = 6, int cols = 41)
    {
        // SetUp() has already opened a window when a test asks for a new one, so the old one goes
        // first.
        close_window();
        reset({});
        window = win_open(8, 18, rows, cols, 7, 1, 2, 7, 1, " Hardware Problem ", 14, 1, "", 0, 0);
        ASSERT_NE(window, nullptr);
    }
    void close_window()
    {
        if (window != nullptr)
            win_close(window);
        window = nullptr;
    }
    void SetUp() override
    {
        DialogTest::SetUp();
        open_window();
    }
    void TearDown() override
    {
        close_window();
        DialogTest::TearDown();
    }
    // 8 and 18 repeat the window position given to win_open(); change both together, along with
    // the literal screen cells in the tests.
    std::int16_t run(char* keys) { return button_bar(window, buttons, 2, keys, 8, 18); }
};

// Whether button i shows as selected (double frame, red bar) or not (single, cyan), and its
// label where the geometry puts it.
void expect_button(int left_frame, int right_frame, const char* label, int label_col, bool selected)
{
    // Picks the box-drawing characters: 0xC9, 0xCD and 0xBA are the double corner, horizontal and
    // vertical, 0xDA, 0xC4 and 0xB3 the single ones.
    Byte tl = selected ? 0xC9 : 0xDA, h = selected ? 0xCD : 0xC4, v = selected ? 0xBA : 0xB3;
    // The high digit is the background: 4 is red and 3 is cyan, both under bright white text (F).
    Byte bar = selected ? 0x4F : 0x3F;
    EXPECT_EQ(DialogTest::cell(12, left_frame), (Cell{tl, 0x17}));
    for (int col = left_frame + 1; col < right_frame; ++col) {
        EXPECT_EQ(DialogTest::cell(12, col), (Cell{h, 0x17})) << col;
        EXPECT_EQ(DialogTest::cell(14, col), (Cell{h, 0x17})) << col;
        EXPECT_EQ(DialogTest::cell(13, col).attr, bar) << col;
    }
    EXPECT_EQ(DialogTest::cell(13, left_frame), (Cell{v, 0x17}));
    EXPECT_EQ(DialogTest::cell(13, right_frame), (Cell{v, 0x17}));
    EXPECT_EQ(DialogTest::text(13, label_col, int(std::strlen(label))), label);
    // The blank before the label catches one drawn a column too far left. For Retry the label
    // starts at 24 + (12 - 5) / 2 = 27, so column 26 must be empty.
    EXPECT_EQ(DialogTest::cell(13, label_col - 1).ch, ' ');
}

// ---- The two buttons of the hardware-error pop-up ------------------------------------

struct KeyCase {
    const char* name;
    std::vector<std::pair<Byte, unsigned>> keys;  // make code, modifiers
    int chosen;
    // Can differ from chosen: a hot key chooses its button without moving the selection, so "e"
    // gives button 1 while button 0 still shows as selected.
    int selected_after;
    int beeps;
};

constexpr unsigned X = key_extended, S = key_shift;
// With two buttons, one step in either direction from button 0 lands on button 1, so Left and
// Shift+Tab show the wrap-around. Esc costs no beep although no button is labelled Cancel, while
// x, F1 and Home cost one each. The Enter after them shows that the bar is still waiting.
const KeyCase key_cases[] = {
    {"Enter", {{scan::enter, 0}}, 0, 0, 0},
    {"Tab Enter", {{scan::tab, 0}, {scan::enter, 0}}, 1, 1, 0},
    {"Tab Tab Enter", {{scan::tab, 0}, {scan::tab, 0}, {scan::enter, 0}}, 0, 0, 0},
    {"Shift+Tab Enter", {{scan::tab, S}, {scan::enter, 0}}, 1, 1, 0},
    {"Right Enter", {{scan::right, X}, {scan::enter, 0}}, 1, 1, 0},
    {"Left Enter", {{scan::left, X}, {scan::enter, 0}}, 1, 1, 0},
    {"Up Enter", {{scan::up, X}, {scan::enter, 0}}, 1, 1, 0},
    {"Up Up Enter", {{scan::up, X}, {scan::up, X}, {scan::enter, 0}}, 0, 0, 0},
    {"Down Enter", {{scan::down, X}, {scan::enter, 0}}, 1, 1, 0},
    {"Down Down Enter", {{scan::down, X}, {scan::down, X}, {scan::enter, 0}}, 0, 0, 0},
    {"r", {{scan::r, 0}}, 0, 0, 0},
    {"R", {{scan::r, S}}, 0, 0, 0},
    {"e", {{scan::e, 0}}, 1, 0, 0},
    {"E", {{scan::e, S}}, 1, 0, 0},
    {"Tab r", {{scan::tab, 0}, {scan::r, 0}}, 0, 1, 0},
    {"x Enter", {{scan::x, 0}, {scan::enter, 0}}, 0, 0, 1},
    {"Esc Enter", {{scan::esc, 0}, {scan::enter, 0}}, 0, 0, 0},
    {"F1 Enter", {{scan::f1, 0}, {scan::enter, 0}}, 0, 0, 1},
    {"Home Tab Enter", {{scan::home, X}, {scan::tab, 0}, {scan::enter, 0}}, 1, 1, 1},
};

TEST_F(ButtonTest, KeyTable)
{
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.name);
        open_window();
        for (auto [code, modifiers] : c.keys)
            press(code, modifiers);
        // A writable array, rebuilt for each case, because button_bar() changes the string it is
        // given.
        char keys[] = "RE";
        EXPECT_EQ(run(keys), c.chosen);
        // Read before the next open_window(), whose reset starts the following case on a fresh
        // machine.
        EXPECT_EQ(beeps(), c.beeps);
        // Only one button is selected at any time.
        expect_button(22, 37, "Retry", 27, c.selected_after == 0);
        expect_button(41, 56, "Exit program", 43, c.selected_after == 1);
        EXPECT_EQ(key_waiting(), 0) << "every key was taken";
    }
}

// The single beep tells the two keys apart: Break accounts for it and Ctrl+C adds none. Enter then
// chooses button 0, so neither of them ended the bar.
TEST_F(ButtonTest, BreakBeepsAndCtrlCIsIgnored)
{
    hook_interrupts();
    press_break();
    press(scan::c, key_ctrl);
    press(scan::enter);
    char keys[] = "RE";
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(beeps(), 1);
    unhook_interrupts();
}

TEST_F(ButtonTest, OnlyTheButtonCellsChange)
{
    win_print_centred(window, "Drive A is not ready!", 41, 1);
    // Taken after the message is printed, so the comparison also shows that the bar leaves the
    // window's text alone.
    Screen before = screen();
    press(scan::enter);
    char keys[] = "RE";
    run(keys);
    Screen after = screen();
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            bool in_button =
                row >= 12 && row <= 14 && ((col >= 22 && col <= 37) || (col >= 41 && col <= 56));
            // A screen cell is two bytes, character then attribute, in rows of 80 cells: cell
            // (13,23) is at (13 * 80 + 23) * 2 = 2126.
            int i = (row * 80 + col) * 2;
            if (!in_button) {
                ASSERT_TRUE(after[i] == before[i] && after[i + 1] == before[i + 1])
                    << row << "," << col;
            }
        }
    // The bars span the label area plus one column each side.
    EXPECT_EQ(cell(13, 23).attr, 0x4F);
    EXPECT_EQ(cell(13, 36).attr, 0x4F);
    EXPECT_EQ(cell(13, 42).attr, 0x3F);
    EXPECT_EQ(cell(13, 55).attr, 0x3F);
}

// ---- Hot keys, Esc and the Up/Down targets --------------------------------------------

TEST_F(ButtonTest, HotKeysAreCutAndUpperCasedInPlace)
{
    // Three letters for two buttons: the string is cut to "RE", so the x typed first is no hot key
    // and beeps, and the lower-case e still chooses button 1.
    char keys[] = "rex";
    press(scan::x);
    press(scan::e);
    EXPECT_EQ(run(keys), 1);
    EXPECT_STREQ(keys, "RE");
    EXPECT_EQ(beeps(), 1);
}

// The whole label is compared, in any mixture of case, and the highest matching index wins. A
// trailing blank or a longer word is no match.
TEST_F(ButtonTest, EscChoosesTheLastCancelButton)
{
    struct Case {
        const char* labels[3];
        int chosen;
    } cases[] = {
        {{"Yes", "cAnCeL", "No"}, 1},
        {{"Cancel", "No", "CANCEL"}, 2},
        {{"Cancel ", "Cancelled", "Ok"}, 0},  // no match: Esc ignored, then Enter
    };
    for (const Case& c : cases) {
        open_window(6, 60);
        Button three[3];
        for (int i = 0; i < 3; ++i) {
            three[i] = Button{.label = {},
                              .width = 10,
                              .row = 1,
                              .col = std::int16_t(2 + 16 * i),
                              .up_to = 0,
                              .down_to = 0};
            std::strcpy(three[i].label, c.labels[i]);
        }
        press(scan::esc);
        // Needed by the third case, where Esc does nothing and Enter takes button 0. In the others
        // Esc ends the bar first and this key is left over, so the next case depends on the reset
        // in open_window().
        press(scan::enter);
        char keys[] = "ABC";
        EXPECT_EQ(button_bar(window, three, 3, keys, 8, 18), c.chosen) << c.labels[0];
        EXPECT_EQ(beeps(), 0);
    }
}

// An up_to or down_to past the end means the last button. Down from button 0 asks for 7 and gets
// 2, and Up from button 2 asks for 9 and stays on 2, which is why Down then Up ends on 2.
TEST_F(ButtonTest, UpAndDownTargetsAreClamped)
{
    Button three[3] = {
        {.label = "One", .width = 6, .row = 1, .col = 2, .up_to = 1, .down_to = 7},
        {.label = "Two", .width = 6, .row = 1, .col = 14, .up_to = 0, .down_to = 2},
        {.label = "Three", .width = 6, .row = 1, .col = 26, .up_to = 9, .down_to = 0},
    };
    struct Case {
        std::vector<Byte> keys;
        int chosen;
    } cases[] = {{{scan::down}, 2},
                 {{scan::up}, 1},
                 {{scan::down, scan::up}, 2},
                 {{scan::up, scan::down}, 2}};
    for (const Case& c : cases) {
        open_window(6, 60);
        for (Byte k : c.keys)
            press_extended(k);
        press(scan::enter);
        char keys[] = "ABC";
        EXPECT_EQ(button_bar(window, three, 3, keys, 8, 18), c.chosen);
    }
}

}  // namespace
