// Test helpers for reading the emulated text screen and driving the emulated clock.
// Include as "../support/screen.h" from a test folder.
#pragma once

#include <cstdint>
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

// Writes text with one attribute straight into video memory (test setup).
inline void fill_text(int row, int col, const std::string& text, std::uint8_t attr = 0x07,
                      int page = 0)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        poke16(display_segment(), cell_offset(row, col + int(i), page),
               make_word(attr, std::uint8_t(text[i])));
}

}  // namespace screen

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

}  // namespace fake_host
