// Screen regions: save and restore on every adapter, the CGA retrace copy pattern, the
// scroll and the attribute fill with their refusals, box frames and positioned strings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../support/screen.h"
#include "bda.h"
#include "bios.h"
#include "region.h"
#include "video.h"

namespace {

// Checks the rectangle routines against simulated video memory: a test picks an adapter, mode and
// page, calls a routine, then reads back cells, attributes, the cursor or a whole memory snapshot.
// The Copy fixture derived from this one looks at how data is moved rather than at what arrives.
// It switches on the move log, runs one copy and condenses the logged moves into runs that compare
// directly with an expected list. Refusal tests pair the -1 result with an unchanged snapshot
// where memory could have been touched.
class Region : public FakeMachineTest {
protected:
    void TearDown() override
    {
        // The log is a pointer to a vector owned by the test or its fixture. Clearing it before
        // the base teardown keeps later moves from being appended to a destroyed vector if a test
        // ended with logging on.
        memory_move_log(nullptr);
        FakeMachineTest::TearDown();
    }

    // Every cell gets its own character and attribute.
    static void fill_pattern(Word segment, int pages = 2)
    {
        // A page is 2048 words (4096 bytes), so the default covers 8192 bytes. Both halves are cut
        // to a byte, so the pattern repeats after 256 cells, which is not a multiple of the
        // 80-cell row: a copy shifted by a few rows still shows. Cell 0 gets character 33 and
        // attribute 3.
        for (int i = 0; i < pages * 2048; ++i)
            poke16(segment, Word(2 * i), make_word(Byte(i * 7 + 3), Byte(i + 33)));
    }
    static std::vector<Byte> video_memory(Word segment)
    {
        // The result is a copy of 32 KB, not a view, so a snapshot taken before a call stays valid
        // for comparison and also reveals writes outside the rectangle or on another page.
        Byte* start = memory_pointer(segment, 0);
        return {start, start + 0x8000};
    }
};

// ---- Save and restore ---------------------------------------------------------------------

TEST_F(Region, SaveThenRestoreIsExactOnColourAndMonochromeMemory)
{
    const MachineConfig configs[] = {
        {Adapter::vga, 3, 0}, {Adapter::cga, 3, 0}, {Adapter::mda, 7, 0}};
    // An inner rectangle, the full screen, two full-width rows and the single last cell: the
    // inclusive corners make the smallest case one cell, not zero.
    struct {
        std::int16_t top, left, bottom, right;
    } rectangles[] = {{5, 10, 12, 40}, {0, 0, 24, 79}, {3, 0, 4, 79}, {24, 79, 24, 79}};
    for (const MachineConfig& config : configs) {
        for (const auto& r : rectangles) {
            reset(config);
            Word segment = display_segment();
            fill_pattern(segment);
            std::vector<Byte> before = video_memory(segment);
            // Two bytes per cell with both corners included: rows 5 to 12 and columns 10 to 40
            // give 2 * 8 * 31 = 496 bytes.
            std::vector<Byte> saved(2 * (r.bottom - r.top + 1) * (r.right - r.left + 1));
            ASSERT_NE(save_region(r.top, r.left, r.bottom, r.right, saved.data()), -1);
            // row by row, each cell as character then attribute
            EXPECT_EQ(saved[0], peek8(segment, screen::cell_offset(r.top, r.left)));
            // The last saved byte is the attribute of the bottom right cell, hence the + 1 past
            // its character.
            EXPECT_EQ(saved.back(),
                      peek8(segment, Word(screen::cell_offset(r.bottom, r.right) + 1)));
            // Zero lines blanks the whole rectangle. Without this step the restore would write
            // back what is already there and the final comparison would prove nothing, so the next
            // assertion makes sure that memory really changed.
            scroll_region(0, 15, 4, r.top, r.left, r.bottom, r.right, 0);
            ASSERT_NE(video_memory(segment), before);
            ASSERT_NE(restore_region(r.top, r.left, r.bottom, r.right, saved.data()), -1);
            EXPECT_EQ(video_memory(segment), before)
                << "adapter " << int(config.adapter) << " rectangle " << r.top << "," << r.left;
        }
    }
}

TEST_F(Region, ActivePageOneIs4096BytesUp)
{
    reset({Adapter::vga, 3, 1});
    screen::fill_text(2, 4, "ABC", 0x1E, 1);
    Byte saved[6];
    save_region(2, 4, 2, 6, saved);
    EXPECT_EQ(std::memcmp(saved,
                          "A\x1E"
                          "B\x1E"
                          "C\x1E",
                          6),
              0);
    // The page start plus (2 * 80 + 4) * 2 = 328 gives offset 4424. Reading the raw address checks
    // the page size without relying on the screen helpers.
    EXPECT_EQ(peek8(0xB800, 4096 + (2 * 80 + 4) * 2), 'A');
    const Byte text[] = {'x', 0x70, 'y', 0x70};
    restore_region(10, 0, 10, 1, text);
    EXPECT_EQ(screen::row_text(10, 0, 2, 1), "xy");
    // Page 0 must stay blank at the same position, which shows that the restore followed the
    // active page too.
    EXPECT_EQ(screen::row_text(10, 0, 2, 0), "  ");
}

TEST_F(Region, GraphicsModesAreRefusedUntouched)
{
    // The three CGA graphics modes, where memory does not hold character and attribute pairs.
    for (Byte mode : {4, 5, 6}) {
        reset({Adapter::cga, mode, 0});
        fill_pattern(0xB800);
        std::vector<Byte> before = video_memory(0xB800);
        // The AAh filler makes a partial save visible: a refused call must leave the caller's
        // buffer alone as well as the screen.
        std::vector<Byte> buffer(160, 0xAA);
        EXPECT_EQ(save_region(0, 0, 0, 79, buffer.data()), -1);
        EXPECT_EQ(buffer, std::vector<Byte>(160, 0xAA));
        EXPECT_EQ(restore_region(0, 0, 0, 79, buffer.data()), -1);
        EXPECT_EQ(video_memory(0xB800), before) << int(mode);
    }
}

// ---- How a copy is split ------------------------------------------------------------------------

// A copy as runs: each block's size in bytes, single bytes counted together.
struct CopyRun {
    bool by_bytes;
    std::uint32_t bytes;
    // Lets whole run lists be compared with EXPECT_EQ; both the kind of move and the size have to
    // match.
    bool operator==(const CopyRun&) const = default;
};

// Only neighbouring single-byte moves are merged; blocks stay separate even when they follow each
// other. Moves of 480, 1, 1 and 1 bytes become a block of 480 and a byte run of 3.
std::vector<CopyRun> runs_of(const std::vector<MemoryMove>& moves)
{
    std::vector<CopyRun> runs;
    for (const MemoryMove& move : moves) {
        bool single = move.bytes == 1;
        if (single && !runs.empty() && runs.back().by_bytes)
            ++runs.back().bytes;
        else
            runs.push_back({single, move.bytes});
    }
    return runs;
}

class Copy : public Region {
protected:
    // Kept in the fixture because the log writes into it during a copy and tests inspect the
    // individual moves afterwards.
    std::vector<MemoryMove> moves;
    // Room for 4000 cells, twice the largest copy made here (2000 cells, one 80 by 25 screen).
    std::vector<Byte> buffer = std::vector<Byte>(2 * 4000);

    // Logs exactly one transfer: old moves are dropped first and logging stops before the runs are
    // built. The moves vector keeps the details until the next call.
    std::vector<CopyRun> copy(std::int16_t cells, bool to_screen)
    {
        moves.clear();
        memory_move_log(&moves);
        if (to_screen)
            write_video_cells(cells, 0, buffer.data());
        else
            read_video_cells(cells, 0, buffer.data());
        memory_move_log(nullptr);
        return runs_of(moves);
    }
};

struct PatternCase {
    std::int16_t cells;
    std::vector<CopyRun> runs;
};

TEST_F(Copy, CgaTextModeCopiesInRetraceIntervals)
{
    // Up to 94 cells go byte by byte; from 95 on, a block of at most 240 cells comes first, then
    // up to 94 cells by bytes, and so on. For 2000 cells, five rounds of 240 + 94 take 1670. The
    // remaining 330 split into a block of 240 and 90 cells by bytes, which is the closing run of
    // 180.
    const PatternCase cases[] = {
        {1, {{true, 2}}},
        {94, {{true, 188}}},
        {95, {{false, 190}}},
        {400, {{false, 480}, {true, 320}}},  // 240 in a block, then 94 and 66 byte by byte
        {2000,
         {{false, 480},
          {true, 188},
          {false, 480},
          {true, 188},
          {false, 480},
          {true, 188},
          {false, 480},
          {true, 188},
          {false, 480},
          {true, 188},
          {false, 480},
          {true, 180}}},
    };
    reset({Adapter::cga, 3, 0});
    for (bool to_screen : {false, true})
        for (const PatternCase& c : cases)
            EXPECT_EQ(copy(c.cells, to_screen), c.runs) << c.cells << " cells";
}

TEST_F(Copy, CgaMovesOnlyWithInterruptsOffJustAfterARetraceBegins)
{
    reset({Adapter::cga, 3, 0});
    std::uint64_t reads_before = crt_status_reads();
    // 400 cells exercise both kinds of move: one block of 480 bytes and 320 single bytes.
    copy(400, true);
    for (const MemoryMove& move : moves) {
        EXPECT_FALSE(move.interrupts_enabled);
        EXPECT_EQ(move.last_port, 0x3DA);
        Byte bit = move.bytes == 1 ? 0x01 : 0x08;  // byte step: retrace; block: vertical
        EXPECT_EQ(move.last_value & bit, bit);
    }
    // Catching the start of a retrace takes at least two status reads, one that sees the bit clear
    // and one that sees it set. With 321 moves that means at least 642 reads; fewer would mean
    // that some move started in a retrace already under way.
    EXPECT_GE(crt_status_reads() - reads_before, 2 * moves.size());
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(Copy, OtherAdaptersAndModesCopyOneBlock)
{
    struct {
        Adapter adapter;
        Byte mode;
    } cases[] = {{Adapter::mda, 7}, {Adapter::ega, 3}, {Adapter::vga, 3}, {Adapter::vga, 1}};
    for (const auto& c : cases) {
        reset({c.adapter, c.mode, 0});
        std::vector<CopyRun> expected = {{false, 800}};
        EXPECT_EQ(copy(400, false), expected) << int(c.adapter);
        // There is no retrace to hit here, so the copy leaves interrupts on, unlike the CGA text
        // path.
        EXPECT_TRUE(moves.at(0).interrupts_enabled);
    }
}

TEST_F(Copy, CgaModeByteAboveThreeAsASignedByteCopiesOneBlock)
{
    // 94 cells is the largest count that the CGA text path copies purely by bytes, so the kind of
    // run alone tells which path was taken. As a signed byte 83h is -125, which is not above 3 and
    // so counts as a text mode.
    const std::pair<Byte, std::vector<CopyRun>> cases[] = {
        {7, {{false, 188}}},
        {0x40, {{false, 188}}},
        {2, {{true, 188}}},
        {0x83, {{true, 188}}},  // negative as a signed byte
    };
    for (const auto& [mode, runs] : cases) {
        reset({Adapter::cga, 3, 0});
        // Only the mode byte in the BIOS data area is changed, after the reset, so the adapter
        // stays a CGA in its text mode and the result depends on that byte alone.
        poke8(bda_segment, bda_video_mode, mode);
        EXPECT_EQ(copy(94, false), runs) << int(mode);
    }
}

TEST_F(Copy, ZeroCellsCopyNothing)
{
    for (Adapter adapter : {Adapter::cga, Adapter::mda, Adapter::ega, Adapter::vga}) {
        reset({adapter, 3, 0});
        std::uint64_t reads = crt_status_reads();
        EXPECT_TRUE(copy(0, true).empty());
        EXPECT_TRUE(copy(0, false).empty());
        // An empty copy must return before it polls the status port, not merely move nothing.
        EXPECT_EQ(crt_status_reads(), reads);
    }
}

TEST_F(Copy, WholeWidthRectanglesGoAsOneRun)
{
    reset({Adapter::vga, 3, 0});
    std::vector<Byte> saved(2 * 80 * 3);
    moves.clear();
    memory_move_log(&moves);
    save_region(4, 0, 6, 79, saved.data());
    save_region(4, 1, 6, 79, saved.data());
    memory_move_log(nullptr);
    // The full-width save of three rows is one move of 3 * 160 = 480 bytes. Starting at column 1
    // leaves a gap between rows, so the second save needs one move per row: 1 + 3 = 4.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].bytes, 480u);
    EXPECT_EQ(moves[0].linear, 0xB8000u + 4 * 160);
    EXPECT_EQ(moves[1].linear, 0xB8000u + 4 * 160 + 2);
    EXPECT_EQ(moves[3].linear, 0xB8000u + 6 * 160 + 2);
}

// ---- scroll_region ------------------------------------------------------------------------------

struct ScrollCase {
    std::int16_t lines, top, left, bottom, right;
};
// Each entry breaks at least one rule: a negative line count, more lines than rows (7 in 6, 2 in
// 1), a corner off the screen, or corners in the wrong order. A right column of 80 is missing
// because scroll_region accepts it.
constexpr ScrollCase scroll_refusals[] = {
    {1, 0, 81, 5, 81}, {1, 0, 0, 5, 81},  {-1, 0, 0, 5, 10}, {7, 0, 0, 5, 10},
    {1, -1, 0, 5, 10}, {1, 0, 0, -1, 10}, {1, 0, -1, 5, 10}, {1, 0, 0, 5, -1},
    {1, 0, 0, 25, 10}, {1, 6, 0, 5, 10},  {1, 0, 11, 5, 10}, {2, 3, 0, 3, 10},
};

TEST_F(Region, ScrollRefusesBadRectanglesAndChangesNothing)
{
    fill_pattern(0xB800);
    std::vector<Byte> before = video_memory(0xB800);
    for (const ScrollCase& c : scroll_refusals) {
        EXPECT_EQ(scroll_region(c.lines, 7, 0, c.top, c.left, c.bottom, c.right, 0), -1)
            << c.lines << " " << c.top << "," << c.left << "," << c.bottom << "," << c.right;
        EXPECT_EQ(scroll_region(c.lines, 7, 0, c.top, c.left, c.bottom, c.right, 1), -1);
    }
    EXPECT_EQ(video_memory(0xB800), before);
}

TEST_F(Region, ScrollBlanksWithZeroOrAllLinesAndMovesOtherwise)
{
    for (int row = 0; row < 6; ++row)
        screen::fill_text(row, 0, std::string(10, char('a' + row)));
    // Rows a to f become blank, a, b, c, d, e. Scrolling that up by two brings the b from row 2 to
    // row 0.
    EXPECT_EQ(scroll_region(1, 7, 0, 0, 0, 5, 9, 1), 0);  // down one
    EXPECT_EQ(screen::row_text(0, 0, 10), std::string(10, ' '));
    EXPECT_EQ(screen::row_text(5, 0, 10), std::string(10, 'e'));
    EXPECT_EQ(scroll_region(2, 7, 0, 0, 0, 5, 9, 0), 0);  // up two
    EXPECT_EQ(screen::row_text(0, 0, 10), std::string(10, 'b'));
    EXPECT_EQ(scroll_region(1, 2, 0, 3, 0, 3, 79, 0), 0);  // one row, one line: blanked
    EXPECT_EQ(screen::row_text(3), std::string(80, ' '));
    EXPECT_EQ(screen::attr_at(3, 79), 0x02);
    EXPECT_EQ(scroll_region(0, 1, 4, 0, 0, 1, 80, 0), 0);  // right = column count accepted
    EXPECT_EQ(screen::row_text(0), std::string(80, ' '));
    EXPECT_EQ(screen::attr_at(1, 79), 0x41);
    EXPECT_EQ(scroll_region(6, 3, 0, 0, 0, 5, 9, 0), 0);  // as many lines as rows
    EXPECT_EQ(screen::row_text(5, 0, 10), std::string(10, ' '));
    EXPECT_EQ(screen::attr_at(5, 0), 0x03);
    // Column 10 lies just outside the rectangle and keeps its old attribute.
    EXPECT_EQ(screen::attr_at(5, 10), 0x07);
}

TEST_F(Region, ScrollUsesItsOwnAttributeRule)
{
    struct {
        std::int16_t fg, bg;
        // The foreground's 16 bit becomes the blink bit, as in 17 on 1 = 91h. The background keeps
        // its own high bit: 7 on 9 gives 97h here, while fill_region_attr gives 17h for the same
        // pair.
        Byte attr;
    } cases[] = {{17, 1, 0x91}, {7, 9, 0x97}, {7, 0, 0x07}, {31, 7, 0xFF}, {14, 1, 0x1E}};
    for (const auto& c : cases) {
        scroll_region(0, c.fg, c.bg, 2, 2, 2, 2, 0);
        EXPECT_EQ(screen::attr_at(2, 2), c.attr) << c.fg << "/" << c.bg;
    }
}

// ---- fill_region_attr ------------------------------------------------------------------------------

TEST_F(Region, FillRefusesOnlyItsOwnChecks)
{
    // The limits are 24 and 79 inclusive. Unlike scroll_region, this routine refuses a right
    // column of 80.
    struct {
        std::int16_t top, left, bottom, right, result;
    } cases[] = {
        {0, 80, 0, 80, -1}, {0, 0, 0, 80, -1},   {0, 0, 25, 0, -1},   {-1, 0, 0, 0, -1},
        {25, 0, 25, 0, -1}, {0, -1, 0, 0, -1},   {5, 0, 4, 0, -1},    {0, 5, 0, 4, -1},
        {0, 0, 24, 79, 0},  {24, 79, 24, 79, 0}, {20, 70, 24, 79, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fill_region_attr(c.top, c.left, c.bottom, c.right, 1, 7), c.result)
            << c.top << "," << c.left << "," << c.bottom << "," << c.right;
    }
}

TEST_F(Region, FillRecoloursAndKeepsTheCharacters)
{
    screen::fill_text(4, 0, "abcdefgh", 0x07);
    struct {
        std::int16_t fg, bg;
        Byte attr;
    } cases[] = {{7, 9, 0x17}, {1, 7, 0x71}, {30, 0, 0x8E}};
    for (const auto& c : cases) {
        // Taken anew on each pass, since the previous colours are still in place. Columns 1 and 5
        // border the filled columns 2 to 4; their attributes sit at row offsets 2 * 1 + 1 = 3 and
        // 2 * 5 + 1 = 11.
        std::vector<Byte> before = video_memory(0xB800);
        ASSERT_EQ(fill_region_attr(4, 2, 5, 4, c.fg, c.bg), 0);
        EXPECT_EQ(screen::row_text(4, 0, 8), "abcdefgh");
        EXPECT_EQ(
            screen::row_attrs(4, 1, 5),
            (std::vector<Byte>{before[4 * 160 + 3], c.attr, c.attr, c.attr, before[4 * 160 + 11]}));
        EXPECT_EQ(screen::attr_at(5, 4), c.attr);
        EXPECT_EQ(screen::attr_at(6, 4), 0x07);
    }
}

TEST_F(Region, FillWaitsForRetraceOnEveryAdapterWithInterruptsOffPerRow)
{
    for (Adapter adapter : {Adapter::mda, Adapter::cga, Adapter::vga}) {
        reset({adapter, 3, 0});
        std::vector<MemoryMove> moves;
        memory_move_log(&moves);
        fill_region_attr(1, 0, 2, 2, 1, 7);
        memory_move_log(nullptr);
        // Two rows of three cells with only the attribute byte written make six moves. The first
        // goes to offset 161, the odd byte of row 1, column 0.
        ASSERT_EQ(moves.size(), 6u);
        Word segment = display_segment();
        EXPECT_EQ(moves[0].linear, linear_address(segment, 161));
        for (const MemoryMove& move : moves) {
            EXPECT_FALSE(move.interrupts_enabled);
            EXPECT_EQ(move.last_value & 0x01, 0x01);
        }
        EXPECT_TRUE(interrupts_enabled());
    }
}

// ---- draw_box and put_string_at ------------------------------------------------------------------------

TEST_F(Region, DrawBoxDrawsOnlyTheFrameAndPutsTheCursorBack)
{
    screen::fill_text(3, 0, "..........");
    set_cursor(20, 30);
    draw_box(2, 1, 5, 6, 14, 1, -1);
    EXPECT_EQ(screen::row_text(2, 0, 8), " \xDA\xC4\xC4\xC4\xC4\xBF ");
    // The dots inside and beside the frame survive, so the interior is never cleared.
    EXPECT_EQ(screen::row_text(3, 0, 8), ".\xB3....\xB3.");
    EXPECT_EQ(screen::row_text(5, 0, 8), " \xC0\xC4\xC4\xC4\xC4\xD9 ");
    EXPECT_EQ(screen::attr_at(4, 6), 0x1E);
    EXPECT_EQ(screen::attr_at(3, 2), 0x07);
    EXPECT_EQ(screen::cursor(), std::make_pair(20, 30));
    draw_box(10, 0, 12, 2, 7, 0, -2);
    EXPECT_EQ(screen::row_text(10, 0, 3), "\xC9\xCD\xBB");
    EXPECT_EQ(screen::row_text(11, 0, 3), "\xBA \xBA");
    EXPECT_EQ(screen::row_text(12, 0, 3), "\xC8\xCD\xBC");
    // A style of -1 draws single lines and -2 double lines; 177 (B1h) is used as the character
    // itself for corners and edges alike.
    draw_box(14, 0, 16, 2, 7, 0, 177);
    EXPECT_EQ(screen::row_text(14, 0, 3), "\xB1\xB1\xB1");
    EXPECT_EQ(screen::row_text(15, 0, 3), "\xB1 \xB1");
    EXPECT_EQ(screen::row_text(16, 0, 3), "\xB1\xB1\xB1");
}

TEST_F(Region, DrawBoxDegenerateShapes)
{
    draw_box(0, 5, 2, 6, 7, 0, -1);  // left = right - 1: corners only
    EXPECT_EQ(screen::row_text(0, 4, 4), " \xDA\xBF ");
    EXPECT_EQ(screen::row_text(1, 4, 4), " \xB3\xB3 ");
    EXPECT_EQ(screen::row_text(2, 4, 4), " \xC0\xD9 ");
    draw_box(5, 10, 8, 10, 7, 0, -1);  // left = right: one column, one horizontal beside
    // Both corners fall on column 10 and the right one shows, so it is written after the left one.
    EXPECT_EQ(screen::row_text(5, 9, 3), " \xBF\xC4");
    EXPECT_EQ(screen::row_text(6, 9, 3), " \xB3 ");
    EXPECT_EQ(screen::row_text(8, 9, 3), " \xD9\xC4");
    draw_box(12, 2, 12, 8, 7, 0, -2);  // top = bottom: the bottom edge is drawn last
    EXPECT_EQ(screen::row_text(12, 1, 9), " \xC8\xCD\xCD\xCD\xCD\xCD\xBC ");
    EXPECT_EQ(screen::row_text(11, 1, 9), std::string(9, ' '));
    EXPECT_EQ(screen::row_text(13, 1, 9), std::string(9, ' '));
}

TEST_F(Region, PutStringAtLeavesTheCursorAfterTheText)
{
    EXPECT_EQ(put_string_at(7, 20, 15, 4, "Hello"), 0);
    EXPECT_EQ(screen::row_text(7, 19, 7), " Hello ");
    EXPECT_EQ(screen::row_attrs(7, 20, 5), std::vector<Byte>(5, 0x4F));
    // The cursor ends at 20 + 5 = 25. This differs from draw_box, which puts it back.
    EXPECT_EQ(screen::cursor(), std::make_pair(7, 25));
}

}  // namespace
