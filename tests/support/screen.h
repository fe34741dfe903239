// The screen fixture of the unit tests: reading and writing the emulated text screen, whole
// copies of it, the set-1 make codes of the keys tests press, and a host whose clock moves
// only when the machine idles. Include as "../support/screen.h" from a test folder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bda.h"
#include "bios.h"

namespace screen {

inline int columns() { return peek16(bda_segment, bda_video_columns); }

// Byte offset of a cell on a page of the display segment.
inline Word cell_offset(int row, int col, int page = 0)
{
    return Word(page * peek16(bda_segment, bda_video_page_size) + (row * columns() + col) * 2);
}

// The characters of a row (or of `length` cells from `col`), as bytes (code page 437).
inline std::string row_text(int row, int col = 0, int length = -1, int page = 0)
{
    if (length < 0)
        length = columns() - col;
    std::string text;
    for (int i = 0; i < length; ++i)
        text += char(peek8(display_segment(), cell_offset(row, col + i, page)));
    return text;
}

// The attribute bytes of the same cells.
inline std::vector<std::uint8_t> row_attrs(int row, int col = 0, int length = -1, int page = 0)
{
    if (length < 0)
        length = columns() - col;
    std::vector<std::uint8_t> attrs;
    for (int i = 0; i < length; ++i)
        attrs.push_back(peek8(display_segment(), Word(cell_offset(row, col + i, page) + 1)));
    return attrs;
}

inline std::uint8_t attr_at(int row, int col, int page = 0)
{
    return peek8(display_segment(), Word(cell_offset(row, col, page) + 1));
}

inline char char_at(int row, int col, int page = 0)
{
    return char(peek8(display_segment(), cell_offset(row, col, page)));
}

// The cursor of a page as the BIOS keeps it: {row, column}.
inline std::pair<int, int> cursor(int page = 0)
{
    Word position = peek16(bda_segment, Word(bda_cursor_positions + 2 * page));
    return {high_byte(position), low_byte(position)};
}

// Page 0 of the 80 x 25 text screen, two bytes (character, attribute) a cell.
using Snapshot = std::array<Byte, 4000>;

inline Snapshot snapshot()
{
    Snapshot s;
    std::memcpy(s.data(), memory_pointer(display_segment(), 0), s.size());
    return s;
}

// Fills page 0 with characters and attributes that differ from each cell to the next, so
// that a misplaced copy or a cell left changed shows.
inline void fill_pattern()
{
    Byte* cells = memory_pointer(display_segment(), 0);
    for (int i = 0; i < 2000; ++i) {
        cells[2 * i] = Byte('!' + i % 90);
        cells[2 * i + 1] = Byte(0x01 + i % 0x7F);
    }
}

// The cursor shape as the BIOS keeps it: high byte start line (20h set: hidden), low byte
// end line.
inline Word cursor_shape() { return peek16(bda_segment, bda_cursor_shape); }

// Writes text with one attribute straight into video memory (test setup).
inline void fill_text(int row, int col, const std::string& text, std::uint8_t attr = 0x07,
                      int page = 0)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        poke16(display_segment(), cell_offset(row, col + int(i), page),
               make_word(attr, std::uint8_t(text[i])));
}

}  // namespace screen

// Set-1 make codes of the keys the tests press (the grey keys take key_extended).
namespace scan {
constexpr Byte esc = 0x01, tab = 0x0F, e = 0x12, r = 0x13, enter = 0x1C, x = 0x2D, c = 0x2E,
               space = 0x39, f1 = 0x3B, home = 0x47, up = 0x48, page_up = 0x49, left = 0x4B,
               right = 0x4D, end = 0x4F, down = 0x50, page_down = 0x51;

// The make code of a letter key, a to z in either case (the US layout).
inline Byte letter(char c)
{
    static constexpr Byte codes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return codes[(c >= 'a' ? c - 'a' : c - 'A')];
}
}  // namespace scan

// A host whose clock only moves when the machine idles: idle_until jumps to the deadline.
// Install it before reading the tick count; the clock starts at `start_ns`.
namespace fake_host {

inline std::int64_t now_ns = 0;
inline int idle_calls = 0;
inline int pump_calls = 0;
inline int video_touches = 0;
inline std::vector<std::pair<bool, Word>> speaker_events;
inline void (*on_pump)() = nullptr;  // feeds keys when the BIOS asks for input

inline void install(std::int64_t start_ns = 1'000'000'000)
{
    now_ns = start_ns;
    idle_calls = pump_calls = video_touches = 0;
    speaker_events.clear();
    on_pump = nullptr;
    machine_host.clock_ns = [] { return now_ns; };
    machine_host.idle_until = [](std::int64_t deadline_ns) {
        ++idle_calls;
        if (deadline_ns > now_ns)
            now_ns = deadline_ns;
    };
    machine_host.pump_input = [] {
        ++pump_calls;
        if (on_pump)
            on_pump();
    };
    machine_host.speaker = [](bool on, Word divisor) { speaker_events.push_back({on, divisor}); };
    machine_host.video_touched = [] { ++video_touches; };
}

// Beeps since install(): the times the speaker was switched on.
inline int beeps()
{
    int n = 0;
    for (auto [on, divisor] : speaker_events)
        n += on ? 1 : 0;
    return n;
}

}  // namespace fake_host

// The base of the machine-level fixtures: a fresh machine on the fake host for every test,
// the machine's default host put back after it.
class FakeMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine_host_defaults();
        reset({});
    }
    void TearDown() override { machine_host_defaults(); }
    static void reset(const MachineConfig& config)
    {
        bios_reset(config);
        fake_host::install();
    }
};
