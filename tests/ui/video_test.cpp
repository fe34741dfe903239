// Video state and character output: the colour rule, the cursor family, the cursor shape,
// the monochrome test and call_interrupt.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/screen.h"
#include "bda.h"
#include "bios.h"
#include "video.h"

namespace {

// Checks the video and interrupt wrappers by calling them on the simulated machine and reading
// back the screen, the cursor, the BIOS data area or the CPU registers. The call_interrupt tests
// install their own service on vector 60h. That service records the registers it receives in seen
// and takes its AX result from returned_ax, so a test must set returned_ax before the call and
// read seen after it.
class Video : public FakeMachineTest {};

// ---- The colour rule --------------------------------------------------------------------

struct AttributeCase {
    std::int16_t fg, bg;
    std::uint8_t attr;
};
// Foreground bit 16 becomes the blink bit 80h and only three background bits count. For 20 on 1:
// 20 is 16 + 4, so 80h + 10h + 04h = 94h. For 15 on 9 the background drops to 1, giving 1Fh.
constexpr AttributeCase attribute_cases[] = {
    {7, 0, 0x07},     {16, 0, 0x80}, {31, 7, 0xFF}, {7, 8, 0x07},  // background 8 shows as 0
    {14, 1, 0x1E},    {20, 1, 0x94}, {15, 9, 0x1F}, {0, 15, 0x70},
    {0x10F, 0, 0x0F},  // only the low byte of the foreground counts
};

TEST_F(Video, MakeAttributeFollowsTheColourRule)
{
    for (const AttributeCase& c : attribute_cases)
        EXPECT_EQ(make_attribute(c.fg, c.bg), c.attr) << c.fg << "/" << c.bg;
}

// ---- Cursor and character output ------------------------------------------------------------

TEST_F(Video, CursorGoesThroughTheActivePage)
{
    bios_reset({Adapter::cga, 3, 1});
    set_cursor(5, 9);
    EXPECT_EQ(screen::cursor(1), std::make_pair(5, 9));
    EXPECT_EQ(screen::cursor(0), std::make_pair(0, 0));
    // Starting at -1 shows that get_cursor stored both values.
    std::int16_t row = -1, col = -1;
    get_cursor(&row, &col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 9);
    put_string_color("hi", 15, 1);
    EXPECT_EQ(screen::row_text(5, 9, 2, 1), "hi");
    EXPECT_EQ(screen::row_text(5, 9, 2, 0), "  ");
}

TEST_F(Video, GetVideoModeReportsWhatTheBiosSays)
{
    bios_reset({Adapter::mda, 3, 0});
    std::int16_t mode, columns, page;
    get_video_mode(&mode, &columns, &page);
    // Mode 3 was requested, but the monochrome adapter runs in mode 7, and the wrapper must report
    // the actual mode.
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(page, 0);
}

TEST_F(Video, PutStringColorAdvancesPastTheLastColumnWithoutWrapping)
{
    set_cursor(3, 78);
    put_string_color("abcde", 14, 1);
    std::int16_t row, col;
    get_cursor(&row, &col);
    EXPECT_EQ(row, 3);
    // 78 + 5 characters = 83: the column goes beyond 79 while the row stays 3, so callers have to
    // keep strings within the row themselves.
    EXPECT_EQ(col, 83);
    EXPECT_EQ(screen::row_text(3, 78, 2), "ab");
    EXPECT_EQ(screen::attr_at(3, 79), 0x1E);
}

TEST_F(Video, PutStringColorWithAnEmptyStringChangesNothing)
{
    set_cursor(2, 7);
    put_string_color("", 14, 1);
    EXPECT_EQ(screen::cursor(), std::make_pair(2, 7));
    EXPECT_EQ(screen::row_text(2), std::string(80, ' '));
}

TEST_F(Video, PutCharAttrWritesItsCountAndLeavesTheCursor)
{
    set_cursor(1, 10);
    put_char_attr(4, 0xC4, 20, 1);
    // Reading from column 9 for six cells includes a blank on each side, which catches a count
    // that is off by one.
    EXPECT_EQ(screen::row_text(1, 9, 6), " \xC4\xC4\xC4\xC4 ");
    EXPECT_EQ(screen::row_attrs(1, 10, 4), std::vector<std::uint8_t>(4, 0x94));
    EXPECT_EQ(screen::cursor(), std::make_pair(1, 10));
}

TEST_F(Video, PutCharColorAdvanceAndTeletype)
{
    set_cursor(0, 0);
    put_char_color_advance('x', 2, 0);
    put_char_tty('y', 0x4F);  // the colour is for graphics modes: the cell keeps its attribute
    put_char_tty('\r', 0);
    put_char_tty('\n', 0);
    EXPECT_EQ(screen::row_text(0, 0, 2), "xy");
    EXPECT_EQ(screen::attr_at(0, 0), 0x02);
    EXPECT_EQ(screen::attr_at(0, 1), 0x07);
    // The two characters bring the cursor to column 2, the carriage return takes it back to column
    // 0 and the line feed moves it down to row 1.
    EXPECT_EQ(screen::cursor(), std::make_pair(1, 0));
}

// ---- Cursor shape -------------------------------------------------------------------------------

struct ShapeCase {
    std::int16_t hide, start, end, result;
    Word shape;  // in the data area afterwards; 0607h is the shape before
};
constexpr ShapeCase shape_cases[] = {
    {0, 14, 14, -1, 0x0607}, {1, 20, 0, -1, 0x0607}, {0, -1, 5, -1, 0x0607}, {0, 5, 14, -1, 0x0607},
    {1, 0, 0, 0, 0x2000},    {0, 11, 12, 0, 0x0B0C}, {0, 13, 13, 0, 0x0D0D},
};

TEST_F(Video, SetCursorShapeChecksLinesBeforeTheHideFlag)
{
    for (const ShapeCase& c : shape_cases) {
        // Set again for each case, so that a refusal is seen to leave the shape alone and no
        // result carries over from the case before.
        poke16(bda_segment, bda_cursor_shape, 0x0607);
        EXPECT_EQ(set_cursor_shape(c.hide, c.start, c.end), c.result)
            << c.hide << "," << c.start << "," << c.end;
        EXPECT_EQ(peek16(bda_segment, bda_cursor_shape), c.shape);
    }
}

// ---- Monochrome test -----------------------------------------------------------------------------

TEST_F(Video, IsMonoByEquipmentBits)
{
    constexpr struct {
        Adapter adapter;
        Byte mode;
        std::int16_t mono;
    } cases[] = {
        {Adapter::mda, 7, 1}, {Adapter::cga, 3, 0}, {Adapter::cga, 1, 0},
        {Adapter::ega, 3, 0}, {Adapter::vga, 3, 0},  // bits 00: colour
        {Adapter::vga, 7, 1},
    };
    for (const auto& c : cases) {
        bios_reset({c.adapter, c.mode, 0});
        EXPECT_EQ(is_mono(), c.mono) << int(c.adapter) << " mode " << int(c.mode);
    }
}

// ---- call_interrupt --------------------------------------------------------------------------------

Word returned_ax;
// Interrupt handlers take no arguments and return nothing, so values pass in and out through these
// two globals.
Registers seen;

void service_with_carry()
{
    // Has to come first: the lines below overwrite the registers that the tests want to see as
    // they were on entry.
    seen = cpu;
    cpu.ax = returned_ax;
    cpu.carry = true;
    cpu.ds = 0x4321;
    cpu.es = 0x2222;
    cpu.si = 0x1111;
    cpu.di = 0x3333;
    cpu.bx = 0xA1B2;
    cpu.cx = 0xC3D4;
    cpu.dx = 0xE5F6;
}

TEST_F(Video, CallInterruptReportsCarryAsAxOr99)
{
    set_vector(0x60, service_with_carry);
    RegisterSet regs{};
    returned_ax = 5;
    EXPECT_EQ(call_interrupt(0x60, &regs, &regs), 5);
    // With carry set and AX = 0, returning AX would look like success, so 99 stands in for it.
    returned_ax = 0;
    EXPECT_EQ(call_interrupt(0x60, &regs, &regs), 99);
    // This service leaves carry untouched, so a flag still set from before the call would turn the
    // expected 0 into 7.
    set_vector(0x60, [] { cpu.ax = 7; });
    cpu.carry = true;  // cleared before the call
    EXPECT_EQ(call_interrupt(0x60, &regs, &regs), 0);
}

TEST_F(Video, CallInterruptLoadsInputAndFillsAClearedOutput)
{
    set_vector(0x60, service_with_carry);
    returned_ax = 0x1234;
    // Differs from the 5000h in the input slot, so the service can only see 5000h if the slot was
    // loaded.
    cpu.es = 0x0777;
    // The slots run DS, ES, SI, DI, then the high and low halves of AX, BX, CX and DX. 1ABh and
    // 1CDh are wider than a byte on purpose: only ABh and CDh may reach AX.
    RegisterSet in = {0, 0x5000, 0x0101, 0x0202, 0x1AB, 0x1CD, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    RegisterSet out;
    // The EEh filler would show up in the final comparison if any field were left unwritten.
    std::memset(&out, 0xEE, sizeof out);
    call_interrupt(0x60, &in, &out);
    // input: halves from the low bytes, ES from its slot, DS kept because its slot is 0
    EXPECT_EQ(seen.ax, 0xABCD);
    EXPECT_EQ(seen.bx, 0x1234);
    EXPECT_EQ(seen.cx, 0x5678);
    EXPECT_EQ(seen.dx, 0x9ABC);
    EXPECT_EQ(seen.si, 0x0101);
    EXPECT_EQ(seen.di, 0x0202);
    EXPECT_EQ(seen.es, 0x5000);
    EXPECT_EQ(seen.ds, program_data_segment);
    EXPECT_FALSE(seen.carry);
    // output: DS is the program's own, the rest what the service returned
    RegisterSet expected = {program_data_segment,
                            0x2222,
                            0x1111,
                            0x3333,
                            0x12,
                            0x34,
                            0xA1,
                            0xB2,
                            0xC3,
                            0xD4,
                            0xE5,
                            0xF6};
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
    EXPECT_EQ(cpu.ds, program_data_segment);  // restored whatever the service did
}

TEST_F(Video, CallInterruptLoadsDsFromANonZeroSlot)
{
    set_vector(0x60, service_with_carry);
    RegisterSet regs{};
    regs.ds = 0x0C00;
    call_interrupt(0x60, &regs, &regs);
    EXPECT_EQ(seen.ds, 0x0C00);
    // The output slot holds neither the 0C00h that was passed in nor the 4321h that the service
    // left, but the program's own segment.
    EXPECT_EQ(regs.ds, program_data_segment);
}

}  // namespace
