// The pick-list menu on the emulated machine: layout and drawing, every row of the key
// table, scrolling, hot letters, status texts, the finish and allocation failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "../support/menu_driver.h"
#include "dos.h"
#include "emulated.h"
#include "picklist.h"
#include "video.h"

using namespace menu_test;

namespace {

// Runs pick_list on an emulated text screen with scripted keys and compares screens, return values
// and beeps with what is expected. run() turns a Menu into the call; a picture of the screen is
// taken each time the menu asks for a key, so shots()[n] is the screen after n keys. When the
// script runs out the menu ends with -1, the same value as for Esc, and ran_dry() tells the two
// apart. Layout, keys, scrolling, hot letters and the finish are tables of cases, each played by
// one parameterised test. SetUp covers the screen with a pattern so that stray writes show.
constexpr Byte plain = 0x17;  // fg 7 on bg 1
// The plain attribute with its halves swapped: colour 1 on background 7.
constexpr Byte bar = 0x71;

struct Menu {
    std::int16_t top = 5, left = 10;
    std::vector<std::string> entries = {};
    std::int16_t rows = 0;  // 0: all entries
    // -2 draws a double frame, -1 a single one and 0 none; a positive value is the character to
    // draw it with, such as 177.
    std::int16_t frame = -2;
    std::string title = {};
    bool title_below = false;
    const StatusText* status = nullptr;
};

std::int16_t run(const Menu& m, std::vector<Key> keys)
{
    std::vector<const char*> items;
    // The pointers refer to strings owned by m.entries, which must stay unchanged until pick_list
    // returns.
    for (const auto& e : m.entries)
        items.push_back(e.c_str());
    script(std::move(keys));
    const auto count = std::int16_t(items.size());
    // The 7 and 1 are the colours behind plain and bar, so they must change together.
    return pick_list(m.top, m.left, items.data(), count, m.rows ? m.rows : count, 7, 1, m.frame,
                     m.title.c_str(), m.title_below, m.status);
}

// Cells that a text() string stands for: UTF-8 code points, a \xNN escape being one cell.
int cell_count(const std::string& shown)
{
    int cells = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A four-character escape is one cell: i moves to its last digit, which is counted below,
        // and the loop then steps past it. An escape, two letters and another escape give 1 + 2 +
        // 1 = 4.
        if (shown.compare(i, 2, "\\x") == 0)
            i += 3;
        // UTF-8 continuation bytes have the top bits 10 and are not counted, so the three bytes of
        // a box-drawing character make one cell.
        cells += (static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80;
    }
    return cells;
}

std::vector<Key> times(int n, Key key) { return std::vector<Key>(std::size_t(n), key); }

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PickList : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        screen::fill_pattern();
        // A depth above 0 makes a menu act as an inner one and leave the cursor hidden, so a value
        // left by an earlier test would alter the finish.
        pick_list_depth = 0;
    }
    void TearDown() override
    {
        // Cancels a failure still armed when an assertion ends a test early; otherwise it could
        // hit a later test's allocation.
        dos::heap_fail_at(0);
        restore_host();
    }
};

// ---- Layout and drawing ------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    Menu menu;
    std::vector<std::string> rect;    // the menu rectangle as drawn, top row first
    int bar_row, bar_col, bar_width;  // relative to the rectangle
};
// GoogleTest finds this by argument type and prints the name in place of the object's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layout : public PickList, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, DrawsTheRectangleAndLeavesTheRestAlone)
{
    const LayoutCase& c = GetParam();
    Menu m = c.menu;
    m.top = 6;
    m.left = 12;
    const Screen before = screen::snapshot();
    // With no keys scripted, the one picture shows the menu as first drawn.
    EXPECT_EQ(run(m, {}), -1);
    ASSERT_TRUE(ran_dry());
    const Screen& s = shots().at(0);

    const int height = int(c.rect.size());
    for (int i = 0; i < height; ++i) {
        const int row = m.top + i;
        const std::string& want = c.rect[std::size_t(i)];
        const int cells = cell_count(want);
        EXPECT_EQ(text(s, row, m.left, m.left + cells - 1), want) << "row " << i;
        std::string want_attrs = attr_run(plain, cells);
        // The attribute string has two characters per cell, hence the doubling: a bar at column 1,
        // 5 cells wide, replaces 10 characters from index 2.
        if (i == c.bar_row)
            want_attrs.replace(std::size_t(2 * c.bar_col), std::size_t(2 * c.bar_width),
                               attr_run(bar, c.bar_width));
        EXPECT_EQ(attrs(s, row, m.left, m.left + cells - 1), want_attrs) << "row " << i;
        // Just outside the rectangle the screen is as it was.
        EXPECT_EQ(text(s, row, 0, m.left - 1), text(before, row, 0, m.left - 1)) << "row " << i;
        EXPECT_EQ(attrs(s, row, m.left + cells, 79), attrs(before, row, m.left + cells, 79));
        EXPECT_EQ(text(s, row, m.left + cells, 79), text(before, row, m.left + cells, 79));
    }
    EXPECT_EQ(text(s, m.top - 1), text(before, m.top - 1));
    EXPECT_EQ(text(s, m.top + height), text(before, m.top + height));
    EXPECT_EQ(attrs(s, m.top + height, 0, 79), attrs(before, m.top + height, 0, 79));
}

const std::string long18 = "eighteen chars 18!";

// The inside is as wide as the longest entry or the title, whichever is longer, and the title is
// centred over the whole width with a spare cell going to the right. In the first case the width
// is 7 and the title has 2 cells, so it starts at column (7 - 2) / 2 = 2; without a frame it is (5
// - 2) / 2 = 1. An unframed title takes a row of its own, which moves the entries down when it is
// above them.
INSTANTIATE_TEST_SUITE_P(
    PickList, Layout,
    ::testing::Values(
        LayoutCase{"DoubleFrameTitleAbove",
                   {.entries = {"one", "three", "five"}, .title = "Hi"},
                   {"╔═Hi══╗", "║one  ║", "║three║", "║five ║", "╚═════╝"},
                   1,
                   1,
                   5},
        LayoutCase{"SingleFrameNoTitle",
                   {.entries = {"ab", "cde"}, .frame = -1},
                   {"┌───┐", "│ab │", "│cde│", "└───┘"},
                   1,
                   1,
                   3},
        LayoutCase{"FrameOfOneCharacter",
                   {.entries = {"ab"}, .frame = 177},
                   {"\\xB1\\xB1\\xB1\\xB1", "\\xB1ab\\xB1", "\\xB1\\xB1\\xB1\\xB1"},
                   1,
                   1,
                   2},
        LayoutCase{"SingleFrameTitleBelow",
                   {.entries = {"one", "three"}, .frame = -1, .title = "Hi", .title_below = true},
                   {"┌─────┐", "│one  │", "│three│", "└─Hi──┘"},
                   1,
                   1,
                   5},
        LayoutCase{"NoFrameTitleAboveMovesEntriesDown",
                   {.entries = {"one", "three"}, .frame = 0, .title = "Hi"},
                   {" Hi  ", "one  ", "three"},
                   1,
                   0,
                   5},
        LayoutCase{"NoFrameTitleBelowSitsUnderTheLastEntry",
                   {.entries = {"one", "three"}, .frame = 0, .title = "Hi", .title_below = true},
                   {"one  ", "three", " Hi  "},
                   0,
                   0,
                   5},
        LayoutCase{"NoFrameNoTitle",
                   {.entries = {"one", "three"}, .frame = 0},
                   {"one  ", "three"},
                   0,
                   0,
                   5},
        LayoutCase{"TitleWidensMenuAndBar",
                   {.entries = {"ab", "cd"}, .title = " Long title "},
                   {"╔ Long title ╗", "║ab          ║", "║cd          ║", "╚════════════╝"},
                   1,
                   1,
                   12},
        LayoutCase{"TitleCentredOverWholeWidthFrameIncluded",
                   {.entries = {long18}, .title = "Seven77"},
                   {"╔═════Seven77══════╗", "║" + long18 + "║", "╚══════════════════╝"},
                   1,
                   1,
                   18}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Keys with every entry shown ---------------------------------------------------------

struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    int current;  // where the bar is after the keys (Enter then returns it)
    int beeps;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeysWithoutScrolling : public PickList, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeysWithoutScrolling, MovesTheBarAndEnterReturnsIt)
{
    const KeyCase& c = GetParam();
    Menu m{.entries = {"one", "two", "three"}};  // O, T, T: hot letters off
    EXPECT_EQ(run(m, c.keys + std::vector<Key>{enter}), c.current);
    EXPECT_FALSE(ran_dry());
    EXPECT_EQ(beeps(), c.beeps);
    // Picture number keys.size() is taken after the case's own keys and before the added Enter is
    // read.
    const Screen& s = shots().at(c.keys.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(attrs(s, m.top + 1 + i, m.left + 1, m.left + 5),
                  attr_run(i == c.current ? bar : plain, 5))
            << "entry row " << i;
}

// All entries fit on one page, so the page keys have nowhere to go and beep. The letter o beeps
// too, because two and three share T and that switches hot letters off for the whole menu.
INSTANTIATE_TEST_SUITE_P(
    PickList, KeysWithoutScrolling,
    ::testing::Values(KeyCase{"EnterAtOnceChoosesFirst", {}, 0, 0}, KeyCase{"Down", {down}, 1, 0},
                      KeyCase{"SpaceIsDown", {space, space}, 2, 0},
                      KeyCase{"DownOnLastWrapsToFirst", {down, down, down}, 0, 0},
                      KeyCase{"UpOnFirstWrapsToLast", {up}, 2, 0},
                      KeyCase{"UpAfterWrap", {up, up}, 1, 0},
                      KeyCase{"EndThenHome", {end, home}, 0, 0}, KeyCase{"End", {end}, 2, 0},
                      KeyCase{"PageUpBeeps", {down, page_up}, 1, 1},
                      KeyCase{"PageDownBeeps", {page_down}, 0, 1},
                      KeyCase{"OtherKeysBeep", {tab, letter('o'), left}, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickList, EscReturnsMinusOne)
{
    EXPECT_EQ(run({.entries = {"one", "two"}}, {down, esc}), -1);
    EXPECT_FALSE(ran_dry());
}

// ---- Scrolling: 30 entries, 10 rows --------------------------------------------------------

struct Page {
    // The highlighted entry's index is top + r: {10, 5} means entry 15.
    int top;  // first entry shown
    int r;    // the bar's row on the page
};

struct ScrollCase {
    const char* name;
    // These keys bring the menu to the before page; key is the one step under test.
    std::vector<Key> setup;
    Page before;
    Key key;
    Page after;
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class Scrolling : public PickList, public ::testing::WithParamInterface<ScrollCase> {
protected:
    static constexpr int first_row = 3, entry_col = 6;  // top 2, left 5, framed

    static Menu thirty()
    {
        Menu m{.top = 2, .left = 5, .rows = 10};
        for (int i = 0; i < 30; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Entry %02d", i);
            m.entries.push_back(name);
        }
        return m;
    }

    static void expect_page(const Screen& s, Page page, const char* when)
    {
        for (int i = 0; i < 10; ++i) {
            char want[16];
            std::snprintf(want, sizeof want, "Entry %02d", page.top + i);
            EXPECT_EQ(text(s, first_row + i, entry_col, entry_col + 7), want)
                << when << ", row " << i;
            EXPECT_EQ(attrs(s, first_row + i, entry_col, entry_col + 7),
                      attr_run(i == page.r ? bar : plain, 8))
                << when << ", row " << i;
        }
    }
};

TEST_P(Scrolling, ShowsThePageAndTheBar)
{
    const ScrollCase& c = GetParam();
    const auto keys = c.setup + std::vector<Key>{c.key, enter};
    EXPECT_EQ(run(thirty(), keys), c.after.top + c.after.r);
    EXPECT_FALSE(ran_dry());
    EXPECT_EQ(beeps(), 0);
    expect_page(shots().at(c.setup.size()), c.before, "before");
    expect_page(shots().at(c.setup.size() + 1), c.after, "after");
}

// A page move keeps the bar's row unless it would land on the first or last page; then it goes to
// the very first or last entry. So Page Up takes {20, 5} to {10, 5}, but {10, 5} to {0, 0}. Up and
// Down past an end of the list wrap within the page: from entry 29, Down goes to entry 20, not to
// entry 0. Ten Downs from the start are nine steps of the bar and one scroll, giving {1, 9}.
INSTANTIATE_TEST_SUITE_P(
    PickList, Scrolling,
    ::testing::Values(
        ScrollCase{"PageUpNearTopGoesToFirstEntry",
                   times(5, down) + std::vector{page_down},
                   {10, 5},
                   page_up,
                   {0, 0}},
        ScrollCase{"PageUpKeepsBarRow", std::vector{end} + times(4, up), {20, 5}, page_up, {10, 5}},
        ScrollCase{"PageDownKeepsBarRow", times(5, down), {0, 5}, page_down, {10, 5}},
        ScrollCase{"PageDownNearEndGoesToLastEntry",
                   times(5, down) + std::vector{page_down} + times(4, up),
                   {10, 1},
                   page_down,
                   {20, 9}},
        ScrollCase{"PageDownFromLastPageTop",
                   std::vector{end, home, end} + times(9, up),
                   {20, 0},
                   page_down,
                   {20, 9}},
        ScrollCase{"PageUpOnFirstEntryDoesNothing", {}, {0, 0}, page_up, {0, 0}},
        ScrollCase{"PageDownOnLastEntryDoesNothing", {end}, {20, 9}, page_down, {20, 9}},
        ScrollCase{"DownOnLastEntryWrapsToFirstRowOfLastPage", {end}, {20, 9}, down, {20, 0}},
        ScrollCase{"UpOnFirstEntryWrapsToLastRowOfFirstPage", {}, {0, 0}, up, {0, 9}},
        ScrollCase{"DownPastThePageScrollsOneLine", times(10, down), {1, 9}, down, {2, 9}},
        ScrollCase{
            "UpPastThePageScrollsOneLine", std::vector{end} + times(10, up), {19, 0}, up, {18, 0}},
        ScrollCase{"Home", std::vector{end}, {20, 9}, home, {0, 0}},
        ScrollCase{"End", times(12, down), {3, 9}, end, {20, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Hot letters ---------------------------------------------------------------------------

struct HotCase {
    const char* name;
    std::vector<std::string> entries;
    std::vector<Key> keys;
    // A matching hot letter returns its index at once, without Enter; where the keys end in Enter,
    // the bar's entry is returned.
    int result;
    int beeps;
};
void PrintTo(const HotCase& c, std::ostream* os) { *os << c.name; }

class HotLetters : public PickList, public ::testing::WithParamInterface<HotCase> {};

TEST_P(HotLetters, ChooseOrBeep)
{
    const HotCase& c = GetParam();
    EXPECT_EQ(run({.entries = c.entries}, c.keys), c.result);
    EXPECT_FALSE(ran_dry());
    EXPECT_EQ(beeps(), c.beeps);
}

const std::vector<std::string> fruit = {"  apple", "Banana", "cherry"};
// The two first letters differ in case alone and count as the same, so hot letters go off
// altogether and a, A and p beep.
const std::vector<std::string> alpha = {"alpha", "Apple"};
// The space ends the hex escape, leaving 0xB3 as one character. The Right key's code is -77, and
// 256 - 77 = 179 = 0xB3, so an extended key can match a high character. Left is -75, which gives
// 0xB5 and matches nothing.
const std::vector<std::string> graphic = {"foo", "\xB3 bar"};

// The last case has two entries without a letter; they do not count as sharing one, so x still
// chooses.
INSTANTIATE_TEST_SUITE_P(
    PickList, HotLetters,
    ::testing::Values(
        HotCase{"LowerCaseChooses", fruit, {letter('b')}, 1, 0},
        HotCase{"UpperCaseChooses", fruit, {letter('B')}, 1, 0},
        HotCase{"LeadingSpacesSkipped", fruit, {down, letter('a')}, 0, 0},
        HotCase{"LowerCaseEntryByUpperKey", fruit, {letter('C')}, 2, 0},
        HotCase{"UnknownLetterBeeps", fruit, {letter('x'), down, enter}, 1, 1},
        HotCase{"SharedLetterTurnsThemOff",
                alpha,
                {letter('a'), letter('A'), letter('p'), down, enter},
                1,
                3},
        HotCase{"HighCharacterChosenByExtendedKey", graphic, {right}, 1, 0},
        HotCase{"OtherExtendedKeyBeeps", graphic, {left, enter}, 0, 1},
        HotCase{"SpacesOnlyAndEmptyEntriesTakeNoLetter", {"   ", "", "x"}, {letter('x')}, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Status texts --------------------------------------------------------------------------

TEST_F(PickList, StatusTextShownWhileHighlightedAndItsRowRestored)
{
    // Text, foreground, background, row and column, one record per entry; a null text shows
    // nothing. Colour 14 on 4 gives the attribute 0x4E.
    const StatusText status[3] = {
        {"First help", 14, 4, 24, 3}, {nullptr, 0, 0, 0, 0}, {"Third", 15, 0, 23, 50}};
    const Screen before = screen::snapshot();
    EXPECT_EQ(run({.entries = {"one", "two", "three"}, .status = status}, {down, down, down}), -1);
    ASSERT_EQ(shots().size(), 4u);

    const Screen& first = shots()[0];
    EXPECT_EQ(text(first, 24, 3, 12), "First help");
    EXPECT_EQ(attrs(first, 24, 3, 12), attr_run(0x4E, 10));
    EXPECT_EQ(text(first, 24, 0, 2), text(before, 24, 0, 2));
    EXPECT_EQ(text(first, 24, 13, 79), text(before, 24, 13, 79));

    const Screen& second = shots()[1];  // entry 1 has no status text
    EXPECT_EQ(text(second, 24), text(before, 24));
    EXPECT_EQ(attrs(second, 24, 0, 79), attrs(before, 24, 0, 79));
    EXPECT_EQ(text(second, 23), text(before, 23));

    const Screen& third = shots()[2];
    EXPECT_EQ(text(third, 23, 50, 54), "Third");
    EXPECT_EQ(attrs(third, 23, 50, 54), attr_run(0x0F, 5));
    EXPECT_EQ(text(third, 24), text(before, 24));

    const Screen& wrapped = shots()[3];  // back on entry 0: row 23 restored, row 24 shown
    EXPECT_EQ(text(wrapped, 23), text(before, 23));
    EXPECT_EQ(attrs(wrapped, 23, 0, 79), attrs(before, 23, 0, 79));
    EXPECT_EQ(text(wrapped, 24, 3, 12), "First help");

    EXPECT_EQ(screen::snapshot(), before);  // closing restores the status row too
}

// ---- Finish --------------------------------------------------------------------------------

struct FinishCase {
    const char* name;
    MachineConfig config;
    // 1 stands for a menu already open around this one.
    std::int16_t depth_before;
    Word shape_after;
};
void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class Finish : public PickList, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(Finish, ScreenAndCursorAsBefore)
{
    const FinishCase& c = GetParam();
    // Resetting for another adapter starts the machine afresh after SetUp, so the pattern has to
    // be drawn again before the snapshot.
    reset(c.config);
    screen::fill_pattern();
    pick_list_depth = c.depth_before;
    set_cursor(3, 4);
    const Screen before = screen::snapshot();
    Menu m{.entries = {"one", "two", "three", "four"}, .rows = 2, .title = "Title"};
    // With two rows for four entries, three Downs reach entry 3, Page Up goes to entry 0 and End
    // back to 3. The menu has thus scrolled both ways before the screen is compared.
    EXPECT_EQ(run(m, {down, down, down, page_up, end, enter}), 3);
    EXPECT_EQ(screen::snapshot(), before);
    const Cursor after = cursor();
    EXPECT_EQ(after.row, 3);
    EXPECT_EQ(after.col, 4);
    EXPECT_EQ(after.shape, c.shape_after);
    EXPECT_EQ(pick_list_depth, c.depth_before);

    // Closing with Esc on an entry with a status text on the screen's first row.
    const StatusText status[2] = {{"help", 7, 0, 0, 0}, {"more help", 7, 0, 1, 0}};
    // Two Downs pass through entry 1 and wrap to entry 0, so the text on row 0 is showing when Esc
    // comes and closing must restore that row.
    EXPECT_EQ(run({.entries = {"one", "two"}, .status = status}, {down, down, esc}), -1);
    EXPECT_EQ(screen::snapshot(), before);
    EXPECT_EQ(cursor(), after);
}

INSTANTIATE_TEST_SUITE_P(
    PickList, Finish,
    ::testing::Values(FinishCase{"ColourStandardShape", {}, 0, 0x0607},
                      FinishCase{"MonochromeStandardShape", {.adapter = Adapter::mda}, 0, 0x0B0C},
                      FinishCase{"CgaRetraceTimedCopies", {.adapter = Adapter::cga}, 0, 0x0607},
                      FinishCase{"InnerMenuLeavesCursorHidden", {}, 1, 0x2000}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Allocation failure --------------------------------------------------------------------

TEST_F(PickList, AllocationFailureDrawsNothingAndReadsNoKey)
{
    // Fails the first, second and third allocation in turn, so that giving up is tested with none,
    // one and two blocks already obtained.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        set_cursor(7, 9);
        const Screen before = screen::snapshot();
        const Cursor cursor_before = cursor();
        keyboard_press(enter.make);  // waiting: a menu that read keys would take it
        dos::heap_fail_at(n);
        EXPECT_EQ(run({.entries = {"one", "two", "three"}, .title = "T"}, {}), -1);
        dos::heap_fail_at(0);
        EXPECT_TRUE(shots().empty());
        EXPECT_EQ(screen::snapshot(), before);
        EXPECT_EQ(cursor(), cursor_before);
        EXPECT_EQ(pick_list_depth, 0);
        // The script is empty, so the result 0 comes from the Enter pressed before the failure.
        // This run also uses that key up, leaving none for the next round.
        EXPECT_EQ(run({.entries = {"one"}}, {}), 0) << "the waiting Enter was taken";
    }
}

}  // namespace
