// The emulated machine and its BIOS: memory, ports, vectors, the video and keyboard
// services, the tick count, the PIT and the speaker gate.
#include <gtest/gtest.h>

#include <string>

#include "../support/screen.h"
#include "bda.h"
#include "bios.h"
#include "machine.h"

namespace {

class Machine : public FakeMachineTest {
protected:
    static void int10(Word ax, Word bx = 0, Word cx = 0, Word dx = 0)
    {
        cpu.ax = ax;
        cpu.bx = bx;
        cpu.cx = cx;
        cpu.dx = dx;
        software_interrupt(0x10);
    }
    static void int16(Byte function)
    {
        cpu.ax = make_word(function, 0);
        software_interrupt(0x16);
    }
};

// ---- Memory, ports, vectors ------------------------------------------------------------

TEST_F(Machine, SegmentOffsetAliasesAndWrapsAtOneMegabyte)
{
    poke16(0x1234, 0x0010, 0xBEEF);
    EXPECT_EQ(peek16(0x1235, 0x0000), 0xBEEF);
    EXPECT_EQ(peek8(0x1235, 0x0000), 0xEF);  // little-endian
    poke8(0xFFFF, 0x0010, 0x5A);             // FFFF:0010 is linear 100000h, wraps to 0
    EXPECT_EQ(peek8(0x0000, 0x0000), 0x5A);
}

TEST_F(Machine, UnboundPortsReadFFAndIgnoreWrites)
{
    outp(0x300, 0x12);
    EXPECT_EQ(inp(0x300), 0xFF);
}

Byte port_value;
TEST_F(Machine, BoundPortsReachTheirHandlers)
{
    port_bind(
        0x300, [](Word port) { return Byte(port & 0xFF); },
        [](Word, Byte value) { port_value = value; });
    outp(0x300, 0x42);
    EXPECT_EQ(port_value, 0x42);
    EXPECT_EQ(inp(0x300), 0x00);
}

int calls_a, calls_b;
bool flag_inside;
TEST_F(Machine, SoftwareInterruptDisablesInterruptsAndRestoresThem)
{
    set_vector(0x80, [] {
        ++calls_a;
        flag_inside = interrupts_enabled();
        cpu.carry = true;
    });
    ASSERT_TRUE(interrupts_enabled());
    cpu.carry = false;
    software_interrupt(0x80);
    EXPECT_EQ(calls_a, 1);
    EXPECT_FALSE(flag_inside);
    EXPECT_TRUE(interrupts_enabled());
    EXPECT_TRUE(cpu.carry);  // carry is what the handler left

    disable_interrupts();
    software_interrupt(0x80);
    EXPECT_FALSE(interrupts_enabled());
    enable_interrupts();
}

TEST_F(Machine, AHookChainsToTheVectorItReplaced)
{
    static InterruptHandler previous;
    calls_a = calls_b = 0;
    set_vector(0x81, [] { ++calls_a; });
    previous = get_vector(0x81);
    set_vector(0x81, [] {
        ++calls_b;
        chain_interrupt(previous);
    });
    software_interrupt(0x81);
    EXPECT_EQ(calls_a, 1);
    EXPECT_EQ(calls_b, 1);
    set_vector(0x81, previous);
    software_interrupt(0x81);
    EXPECT_EQ(calls_a, 2);
    EXPECT_EQ(calls_b, 1);
}

TEST_F(Machine, ResetPointsVectorsAtDoNothingHandlers)
{
    Registers before = cpu;
    software_interrupt(0x1B);
    software_interrupt(0x23);
    software_interrupt(0xF0);
    EXPECT_EQ(cpu.ax, before.ax);
    EXPECT_EQ(cpu.dx, before.dx);
}

TEST_F(Machine, DefaultHostSleepsUntilTheDeadline)
{
    machine_host_defaults();
    std::int64_t deadline = machine_host.clock_ns() + 2'000'000;
    machine_host.idle_until(deadline);
    EXPECT_GE(machine_host.clock_ns(), deadline);
    machine_host.idle_until(deadline - 1'000'000'000);  // a past deadline returns at once
}

// ---- Data area per adapter ------------------------------------------------------------

struct AdapterCase {
    Adapter adapter;
    Byte mode;
    Word equipment_bits, crt_base, display, columns;
    Byte ega_info;
};
constexpr AdapterCase adapter_cases[] = {
    {Adapter::mda, 3, 0x30, 0x3B4, 0xB000, 80, 0x00},  // an MDA is always mode 7
    {Adapter::cga, 3, 0x20, 0x3D4, 0xB800, 80, 0x00},
    {Adapter::cga, 1, 0x10, 0x3D4, 0xB800, 40, 0x00},
    {Adapter::ega, 3, 0x00, 0x3D4, 0xB800, 80, 0x60},
    {Adapter::vga, 3, 0x00, 0x3D4, 0xB800, 80, 0x60},
    {Adapter::vga, 7, 0x30, 0x3B4, 0xB000, 80, 0x60},  // monochrome text on a VGA
};

TEST_F(Machine, DataAreaDescribesTheConfiguredAdapter)
{
    for (const AdapterCase& c : adapter_cases) {
        SCOPED_TRACE(int(c.adapter));
        bios_reset({c.adapter, c.mode, 0});
        software_interrupt(0x11);
        EXPECT_EQ(cpu.ax & 0x30, c.equipment_bits);
        EXPECT_EQ(peek16(bda_segment, bda_crt_base_port), c.crt_base);
        EXPECT_EQ(display_segment(), c.display);
        EXPECT_EQ(peek16(bda_segment, bda_video_columns), c.columns);
        EXPECT_EQ(peek8(bda_segment, bda_ega_info), c.ega_info);
        EXPECT_EQ(peek16(c.display, 0), 0x0720);  // blank screen
    }
}

// ---- INT 10h --------------------------------------------------------------------------

TEST_F(Machine, CursorPerPageLivesInTheDataArea)
{
    int10(0x0200, 0x0100, 0, 0x0A14);  // page 1, row 10, column 20
    EXPECT_EQ(peek16(bda_segment, bda_cursor_positions + 2), 0x0A14);
    EXPECT_EQ(peek16(bda_segment, bda_cursor_positions), 0x0000);
    int10(0x0300, 0x0100);
    EXPECT_EQ(cpu.dx, 0x0A14);
    EXPECT_EQ(cpu.cx, 0x0607);
    int10(0x0100, 0, 0x2000);  // shape: bit 5 hides it
    EXPECT_EQ(peek16(bda_segment, bda_cursor_shape), 0x2000);
}

TEST_F(Machine, VideoModeReportsModeColumnsAndPage)
{
    bios_reset({Adapter::vga, 3, 2});
    int10(0x0F00);
    EXPECT_EQ(cpu.ax, 0x5003);
    EXPECT_EQ(high_byte(cpu.bx), 2);
}

TEST_F(Machine, WriteCharAttrRepeatsWithoutMovingTheCursor)
{
    int10(0x0200, 0, 0, 0x0003);
    int10(0x0941, 0x001E, 3);
    EXPECT_EQ(screen::row_text(0, 0, 7), "   AAA ");
    EXPECT_EQ(screen::attr_at(0, 5), 0x1E);
    EXPECT_EQ(screen::attr_at(0, 6), 0x07);
    EXPECT_EQ(screen::cursor(), std::make_pair(0, 3));
    int10(0x0942, 0x001E, 0);  // a count of 0 writes nothing
    EXPECT_EQ(screen::char_at(0, 3), 'A');
}

TEST_F(Machine, WriteCharAttrStopsAtTheEndOfThePage)
{
    int10(0x0200, 0, 0, 0x184E);  // row 24, column 78
    int10(0x0958, 0x0007, 10);
    EXPECT_EQ(screen::row_text(24, 76), "  XX");
    EXPECT_EQ(peek16(0xB800, 4000), 0x0720);  // first cell past page 0's 2000 cells
}

TEST_F(Machine, TeletypeActsOnControlsWrapsAndScrolls)
{
    screen::fill_text(0, 0, "top line");
    int10(0x0200, 0, 0, 0x184F);  // last cell
    int10(0x0E5A);
    EXPECT_EQ(screen::row_text(23, 79, 1), "Z");  // written, then the screen scrolled up
    EXPECT_EQ(screen::row_text(0, 0, 8), "        ");
    EXPECT_EQ(screen::cursor(), std::make_pair(24, 0));
    int10(0x0E41);
    int10(0x0E08);
    int10(0x0E42);
    EXPECT_EQ(screen::row_text(24, 0, 2), "B ");
    int10(0x0E0D);
    EXPECT_EQ(screen::cursor(), std::make_pair(24, 0));
    int10(0x0E07);  // the bell sounds and stops, nothing is written
    EXPECT_EQ(screen::char_at(24, 0), 'B');
    ASSERT_EQ(fake_host::speaker_events.size(), 2u);
    EXPECT_TRUE(fake_host::speaker_events[0].first);
    EXPECT_FALSE(fake_host::speaker_events[1].first);
}

TEST_F(Machine, ScrollMovesTheWindowAndBlanksUncoveredLines)
{
    for (int row = 0; row < 5; ++row)
        screen::fill_text(row, 0, std::string(4, char('a' + row)));
    int10(0x0602, 0x1F00, 0x0001, 0x0402);  // up 2, rows 0-4, columns 1-2
    EXPECT_EQ(screen::row_text(0, 0, 4), "acca");
    EXPECT_EQ(screen::row_text(2, 0, 4), "ceec");
    EXPECT_EQ(screen::row_text(3, 0, 4), "d  d");
    EXPECT_EQ(screen::attr_at(4, 1), 0x1F);
    EXPECT_EQ(screen::attr_at(4, 3), 0x07);
    int10(0x0701, 0x7000, 0x0000, 0x0150);  // down 1, rows 0-1, right 80 clipped to 79
    EXPECT_EQ(screen::row_text(1, 0, 4), "acca");
    EXPECT_EQ(screen::row_text(0, 0, 80), std::string(80, ' '));
    EXPECT_EQ(screen::attr_at(0, 79), 0x70);
    int10(0x0600, 0x4E00, 0x0000, 0x184F);  // 0 lines: blank all
    EXPECT_EQ(screen::row_text(2), std::string(80, ' '));
    EXPECT_EQ(screen::attr_at(24, 79), 0x4E);
}

TEST_F(Machine, EveryVideoCallTellsTheHost)
{
    int10(0x0F00);
    int10(0x0300);
    EXPECT_EQ(fake_host::video_touches, 2);
}

// ---- Keyboard ring and INT 16h ----------------------------------------------------------

TEST_F(Machine, RingHoldsFifteenKeysInOrder)
{
    for (Word key = 1; key <= 15; ++key)
        EXPECT_TRUE(keyboard_store_word(key));
    EXPECT_FALSE(keyboard_store_word(16));
    for (Word key = 1; key <= 15; ++key) {
        int16(0x01);
        EXPECT_FALSE(cpu.zero);
        EXPECT_EQ(cpu.ax, key);
        int16(0x00);
        EXPECT_EQ(cpu.ax, key);
    }
    int16(0x01);
    EXPECT_TRUE(cpu.zero);
    EXPECT_TRUE(keyboard_store_word(99));  // and it wraps around
    int16(0x00);
    EXPECT_EQ(cpu.ax, 99);
}

TEST_F(Machine, RingReportsRoomUntilItsFifteenthKeyAndAfterATake)
{
    // Across the wrap at the end of the ring too: the tail starts 10 words in.
    for (Word key = 1; key <= 10; ++key)
        keyboard_store_word(key);
    for (Word key = 1; key <= 10; ++key)
        int16(0x00);
    for (Word key = 1; key <= 15; ++key) {
        EXPECT_TRUE(keyboard_ring_has_room()) << key;
        keyboard_store_word(key);
    }
    EXPECT_FALSE(keyboard_ring_has_room());
    int16(0x00);
    EXPECT_TRUE(keyboard_ring_has_room());
}

TEST_F(Machine, EveryKeyboardCallAsksTheHostForInput)
{
    fake_host::on_pump = [] {
        if (fake_host::pump_calls == 2)
            keyboard_press(0x1E);
    };
    int16(0x01);
    EXPECT_TRUE(cpu.zero);
    int16(0x01);
    EXPECT_FALSE(cpu.zero);
    EXPECT_EQ(cpu.ax, 0x1E61);
}

TEST_F(Machine, ReadWaitsInTheHostUntilAKeyComes)
{
    fake_host::on_pump = [] {
        if (fake_host::idle_calls == 3)
            keyboard_store_word(0x1C0D);
    };
    int16(0x00);
    EXPECT_EQ(cpu.ax, 0x1C0D);
    EXPECT_EQ(fake_host::idle_calls, 3);
}

// ---- Video memory filled on first use ------------------------------------------------------

// Blanked only when first used, yet it reads blank, and what is written before the first read
// stays while the rest is blank.
TEST_F(Machine, VideoMemoryIsBlankFromItsFirstUseWhicheverItIs)
{
    const struct {
        const char* first_use;
        bool poke_first;
    } cases[] = {{"peek", false}, {"poke", true}, {"pointer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first_use);
        bios_reset({});
        if (c.poke_first)
            poke16(video_segment_colour, 160, 0x4F41);
        if (std::string(c.first_use) == "pointer") {
            const Byte* cells = memory_pointer(video_segment_colour, 0);
            EXPECT_EQ(cells[0], ' ');
            EXPECT_EQ(cells[1], 0x07);
        }
        EXPECT_EQ(peek16(video_segment_colour, 0), 0x0720);
        EXPECT_EQ(peek16(video_segment_mono, 0xFFFE), 0x0720);
        EXPECT_EQ(peek16(video_segment_colour, 160), c.poke_first ? 0x4F41 : 0x0720);
    }
}

int region_fills = 0;

TEST_F(Machine, FirstUseFillRunsOnceAndOnlyForItsRegion)
{
    region_fills = 0;
    memory_fill_on_first_use(0x20000, 0x100, [] {
        ++region_fills;
        poke8(0x2000, 0x10, 0x5A);
    });
    peek8(0x1FFF, 0x000F);     // just below
    poke8(0x2010, 0x0000, 1);  // just above
    std::uint8_t block[16];
    memory_read(0x1FFF, 0x0000, block, 16);  // ends just below
    EXPECT_EQ(region_fills, 0);
    memory_read(0x1FFF, 0x0008, block, 16);  // reaches in
    EXPECT_EQ(region_fills, 1);
    EXPECT_EQ(peek8(0x2000, 0x10), 0x5A);
    peek8(0x2000, 0x20);
    EXPECT_EQ(region_fills, 1);
}

// The display follows where the drawing ended: the last byte written into A0000h-BFFFFh by
// a poke or a block move, and only there.
TEST_F(Machine, LastWriteIntoVideoMemoryIsKnown)
{
    EXPECT_EQ(video_memory_last_write(), 0u);
    poke16(video_segment_colour, 0x0100, 0x0741);
    EXPECT_EQ(video_memory_last_write(), 0xB8101u);
    const Byte row[4] = {'a', 7, 'b', 7};
    memory_write(video_segment_colour, 0x0200, row, sizeof row);
    EXPECT_EQ(video_memory_last_write(), 0xB8203u);
    poke8(0x1000, 0x0000, 1);            // ordinary memory
    poke8(video_segment_mono, 0x10, 1);  // the other text segment
    EXPECT_EQ(video_memory_last_write(), 0xB0010u);
    peek16(video_segment_colour, 0x0300);  // a read is not a write
    EXPECT_EQ(video_memory_last_write(), 0xB0010u);
}

// ---- Waiting for a key ----------------------------------------------------------------------

// A key loop that only polls the keyboard lets the host block until input (no timer wake-up);
// a loop that also reads the tick count is woken tick by tick, as a timed wait needs, and so
// is any loop when the host says no input can come (no terminal).
int input_waits = 0;
bool host_can_wait = true;

TEST_F(Machine, KeyWaitsBlockUntilInputUnlessTheTickCountIsRead)
{
    const struct {
        const char* loop;
        bool reads_ticks, can_wait;
    } cases[] = {{"polls only", false, true},
                 {"polls and reads the tick count", true, true},
                 {"polls only, no input can come", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        bios_reset({});
        fake_host::install();
        input_waits = 0;
        host_can_wait = c.can_wait;
        machine_host.wait_input = [] {
            ++input_waits;
            return host_can_wait;
        };
        for (int i = 0; i < 1000; ++i) {
            int16(0x01);
            ASSERT_TRUE(cpu.zero);
            if (c.reads_ticks)
                peek16(bda_segment, bda_tick_count);
        }
        if (c.reads_ticks) {
            EXPECT_EQ(input_waits, 0);
            EXPECT_GT(fake_host::idle_calls, 0);
        } else if (c.can_wait) {
            // The first 99 polls run on; from the 100th on each empty poll waits (a real
            // wait ends only with input or a signal).
            EXPECT_EQ(input_waits, 1000 - 99);
            EXPECT_EQ(fake_host::idle_calls, 0);
        } else {
            EXPECT_GT(input_waits, 0);
            EXPECT_EQ(fake_host::idle_calls, input_waits);  // each refusal sleeps a tick
        }
    }
}

// Function 00h with nothing in the ring waits for input, and the key the host then delivers
// ends the wait at once.
TEST_F(Machine, ReadBlocksForInputAndTheKeyEndsItAtOnce)
{
    input_waits = 0;
    machine_host.wait_input = [] {
        if (++input_waits == 1)
            keyboard_press(0x1E);
        return true;
    };
    int16(0x00);
    EXPECT_EQ(cpu.ax, 0x1E61);
    EXPECT_EQ(input_waits, 1);
    EXPECT_EQ(fake_host::idle_calls, 0);
}

}  // namespace
