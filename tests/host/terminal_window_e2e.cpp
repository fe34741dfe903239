// The real program's pick list in terminals smaller than the PC screen (the visible window
// follows the latest drawing, so the bar stays in view) and under NO_COLOR (attributes, no
// colours), read back through the harness.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "harness.h"

namespace fs = std::filesystem;
using harness::Key;
using harness::Session;

namespace {

constexpr int light_grey = 7, blue = 4;
constexpr int entries = 23;  // a full list: the box fills all 25 rows

class PickListWindow : public ::testing::Test {
protected:
    TempTree tree{"tavo-window-e2e"};
    const fs::path root{tree.root()};

    void SetUp() override
    {
        std::ofstream out(root / "TAVO.DAT", std::ios::binary);
        out << entries << " 1\r\n";
        for (int i = 0; i < entries; ++i)
            out << "C:\\DIR" << i << "\r\n";
    }

    harness::Options options(int rows, int cols, std::vector<std::string> more = {}) const
    {
        harness::Options o;
        o.rows = rows;
        o.cols = cols;
        o.directory = root.string();
        o.environment = {"TAVO_DRIVES=C:=" + root.string()};
        o.environment.insert(o.environment.end(), more.begin(), more.end());
        return o;
    }
};

std::string entry(int k) { return "C:\\DIR" + std::to_string(k) + " "; }

// Where the terminal shows `text` (ASCII), cell by cell; row -1 when nowhere.
harness::Position find(const Session& s, const std::string& text)
{
    for (int row = 0; row < s.rows(); ++row)
        for (int col = 0; col + int(text.size()) <= s.cols(); ++col) {
            bool same = true;
            for (std::size_t i = 0; same && i < text.size(); ++i)
                same = s.cell(row, col + int(i)).ch == char32_t(text[i]);
            if (same)
                return {row, col};
        }
    return {-1, -1};
}

// Entry k is on screen with the bar on it (the bar is light grey, the list blue).
::testing::AssertionResult bar_on(const Session& s, int k)
{
    const harness::Position at = find(s, entry(k));
    if (at.row < 0)
        return ::testing::AssertionFailure() << entry(k) << "is off screen:\n" << s.screen_text();
    if (s.cell(at.row, at.col).bg != light_grey)
        return ::testing::AssertionFailure() << entry(k) << "is shown without the bar";
    return ::testing::AssertionSuccess();
}

// At 80 x 24, 60 x 18 and 80 x 12 the bar's entry is on screen at start and after Home, End
// and each Down, round the end of the list and back to the top.
TEST_F(PickListWindow, BarStaysOnScreenInSmallerTerminals)
{
    const struct {
        int rows, cols;
    } sizes[] = {{24, 80}, {18, 60}, {12, 80}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
        Session s({TAVO_BINARY, "/S"}, options(size.rows, size.cols));
        ASSERT_TRUE(s.wait_for([&] { return bar_on(s, 0); })) << s.screen_text();
        s.press(Key::end);
        ASSERT_TRUE(s.wait_idle());
        EXPECT_TRUE(bar_on(s, entries - 1));
        s.press(Key::home);
        ASSERT_TRUE(s.wait_idle());
        EXPECT_TRUE(bar_on(s, 0));
        for (int i = 1; i <= entries + 1; ++i) {
            s.press(Key::down);
            ASSERT_TRUE(s.wait_idle());
            EXPECT_TRUE(bar_on(s, i % entries)) << "after " << i << " Down";
        }
        s.press(Key::escape);
        ASSERT_TRUE(s.wait_exit());
    }
}

// The first frame in 80 x 24 shows the title (row 0 of the PC screen), not the bottom line.
TEST_F(PickListWindow, FirstFrameShowsTheTopAndAResizeFollowsTheBar)
{
    Session s({TAVO_BINARY, "/S"}, options(24, 80));
    ASSERT_TRUE(s.wait_for([&] { return bar_on(s, 0); })) << s.screen_text();
    EXPECT_NE(s.row_text(0).find("Select a Directory"), std::string::npos) << s.screen_text();
    // A resize applies the rule again: with the bar on the last entry (row 23 of the PC
    // screen), 12 rows show the bottom of the list.
    s.press(Key::end);
    ASSERT_TRUE(s.wait_for([&] { return bar_on(s, entries - 1); })) << s.screen_text();
    s.resize(12, 80);
    ASSERT_TRUE(s.wait_for([&] { return s.rows() == 12 && bar_on(s, entries - 1); }))
        << s.screen_text();
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_exit());
}

// A list wider than the terminal shows its left edge, where every entry's text starts: at
// 60 columns, one 78-character entry among short ones leaves none of them a blank row, also
// after the bar moves.
TEST_F(PickListWindow, AListWiderThanTheTerminalShowsItsLeftEdge)
{
    const std::string wide = "C:\\" + std::string(75, 'W');
    ASSERT_EQ(wide.size(), 78u);
    {
        std::ofstream out(root / "TAVO.DAT", std::ios::binary | std::ios::trunc);
        out << "4 1\r\nC:\\A\r\n" << wide << "\r\nC:\\B\r\nC:\\C\r\n";
    }
    Session s({TAVO_BINARY, "/S"}, options(25, 60));
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(s.wait_idle()) << s.screen_text();
        for (const std::string name : {"C:\\A ", "C:\\B ", "C:\\C ", "C:\\WWW"})
            EXPECT_GE(find(s, name).row, 0) << "step " << step << ": " << name << " not shown\n"
                                            << s.screen_text();
        s.press(Key::down);
    }
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_exit());
}

// NO_COLOR (set and not empty): no colour at all; the bar, light grey behind a blue name,
// is reverse video, the entries and the frame are not. Empty, it changes nothing.
TEST_F(PickListWindow, NoColorDrawsWithAttributesOnly)
{
    Session plain({TAVO_BINARY, "/S"}, options(25, 80, {"NO_COLOR=1"}));
    ASSERT_TRUE(plain.wait_for([&] { return find(plain, entry(1)).row >= 0; }));
    ASSERT_TRUE(plain.wait_idle());
    const harness::Position bar = find(plain, entry(0)), other = find(plain, entry(1));
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const harness::Cell c = plain.cell(row, col);
            ASSERT_EQ(c.fg, -1) << row << "," << col;
            ASSERT_EQ(c.bg, -1) << row << "," << col;
        }
    EXPECT_TRUE(plain.cell(bar.row, bar.col).reverse);
    EXPECT_FALSE(plain.cell(other.row, other.col).reverse);
    EXPECT_FALSE(plain.cell(other.row, other.col - 1).reverse);  // the frame
    EXPECT_FALSE(plain.cell(other.row, other.col).bold);
    plain.press(Key::escape);
    ASSERT_TRUE(plain.wait_exit());

    Session coloured({TAVO_BINARY, "/S"}, options(25, 80, {"NO_COLOR="}));
    ASSERT_TRUE(coloured.wait_for([&] { return find(coloured, entry(1)).row >= 0; }));
    ASSERT_TRUE(coloured.wait_idle());
    const harness::Position at = find(coloured, entry(1));
    EXPECT_EQ(coloured.cell(at.row, at.col).bg, blue);
    EXPECT_FALSE(coloured.cell(at.row, at.col).reverse);
    coloured.press(Key::escape);
    ASSERT_TRUE(coloured.wait_exit());
}

// `text` is on screen, and each of its visible characters is bold, or each is not.
::testing::AssertionResult drawn_bold(const Session& s, const std::string& text, bool bold)
{
    const harness::Position at = find(s, text);
    if (at.row < 0)
        return ::testing::AssertionFailure() << text << " is off screen:\n" << s.screen_text();
    for (int i = 0; i < int(text.size()); ++i)
        if (text[std::size_t(i)] != ' ' && s.cell(at.row, at.col + i).bold != bold)
            return ::testing::AssertionFailure() << "'" << text[std::size_t(i)] << "' of " << text
                                                 << (bold ? " not" : "") << " bold";
    return ::testing::AssertionSuccess();
}

// NO_COLOR: a bright foreground shows only as bold. In the hardware-error pop-up (drive A's
// directory is missing) the yellow title and the white button labels are bold, the light
// grey message and frame are not; moving the selection keeps it so.
TEST_F(PickListWindow, NoColorShowsThePopUpsBrightTextInBold)
{
    harness::Options o = options(25, 80);
    o.environment = {"TAVO_DRIVES=A:=" + (root / "gone").string() + ";C:=" + root.string(),
                     "NO_COLOR=1"};
    Session s({TAVO_BINARY, "A:\\"}, o);
    const struct {
        const char* text;
        bool bold;
    } cases[] = {
        {" Hardware Problem ", true},
        {"Retry", true},
        {"Exit program", true},
        {"Drive A is not ready!", false},
    };
    ASSERT_TRUE(s.wait_for([&] { return find(s, " Hardware Problem ").row >= 0; }))
        << s.screen_text();
    ASSERT_TRUE(s.wait_idle());
    for (const auto& c : cases)
        EXPECT_TRUE(drawn_bold(s, c.text, c.bold));
    const harness::Position title = find(s, " Hardware Problem ");
    EXPECT_EQ(s.cell(title.row, title.col - 1).ch, U'\u2550');  // the frame's top line
    EXPECT_FALSE(s.cell(title.row, title.col - 1).bold);
    s.press(Key::right);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(drawn_bold(s, "Retry", true));
    EXPECT_TRUE(drawn_bold(s, "Exit program", true));
    s.send("e");  // Exit program
    ASSERT_TRUE(s.wait_exit());
}

// The hardware-error pop-up (drive A's directory is missing) in small terminals: its title and
// its selected button (red) in view at first and after moving between the buttons.
TEST_F(PickListWindow, PopUpAndItsSelectedButtonStayOnScreen)
{
    const struct {
        int rows, cols;
    } sizes[] = {{12, 80}, {18, 60}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
        harness::Options o = options(size.rows, size.cols);
        o.environment = {"TAVO_DRIVES=A:=" + (root / "gone").string() + ";C:=" + root.string()};
        Session s({TAVO_BINARY, "A:\\"}, o);
        const auto selected_shown = [&] {
            for (int row = 0; row < s.rows(); ++row)
                for (int col = 0; col < s.cols(); ++col)
                    if (s.cell(row, col).bg == 1)
                        return true;
            return false;
        };
        ASSERT_TRUE(s.wait_for([&] { return find(s, " Hardware Problem ").row >= 0; }))
            << s.screen_text();
        ASSERT_TRUE(s.wait_idle());
        EXPECT_TRUE(selected_shown()) << s.screen_text();
        for (Key key : {Key::right, Key::right, Key::left}) {
            s.press(key);
            ASSERT_TRUE(s.wait_idle());
            EXPECT_TRUE(selected_shown()) << s.screen_text();
            EXPECT_GE(find(s, " Hardware Problem ").row, 0) << s.screen_text();
        }
        s.send("e");  // Exit program
        ASSERT_TRUE(s.wait_exit());
    }
}

}  // namespace
