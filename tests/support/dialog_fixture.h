// Shared fixture of the dialog tests: a freshly reset emulated PC with the fake host of the
// shared test support, a beep count, and helpers that read and write video memory cell by
// cell and press keys through the keyboard controller.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bda.h"
#include "bios.h"
#include "dos.h"
#include "machine.h"
#include "screen.h"
#include "video.h"
#include "window.h"

// Set-1 make codes of the keys the tests press.
namespace scan {
constexpr Byte esc = 0x01, tab = 0x0F, e = 0x12, r = 0x13, enter = 0x1C, x = 0x2D, c = 0x2E,
               f1 = 0x3B, home = 0x47, up = 0x48, left = 0x4B, right = 0x4D, down = 0x50;
}

struct Cell {
    Byte ch, attr;
    bool operator==(const Cell&) const = default;
};

using Screen = std::vector<Byte>;  // the 4000 bytes of page 0

class DialogTest : public ::testing::Test {
public:
    void SetUp() override { reset({}); }

    // A fresh machine with the fake host of the shared test support (the clock moves only
    // when the machine idles, so beeps cost no real time).
    void reset(const MachineConfig& config)
    {
        bios_reset(config);
        fake_host::install();
        dos::heap_fail_at(0);
        top_window = nullptr;
    }
    static int beeps()
    {
        int n = 0;
        for (auto [on, divisor] : fake_host::speaker_events)
            n += on ? 1 : 0;
        return n;
    }

    void TearDown() override { dos::heap_fail_at(0); }

    static Word segment() { return display_segment(); }
    static Cell cell(int row, int col)
    {
        Word off = Word((row * 80 + col) * 2);
        return {peek8(segment(), off), peek8(segment(), Word(off + 1))};
    }
    static std::string text(int row, int col, int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += char(cell(row, col + i).ch);
        return s;
    }
    static Screen screen()
    {
        Byte* p = memory_pointer(segment(), 0);
        return Screen(p, p + 4000);
    }
    // Every cell different from its neighbours, so that a misplaced copy shows.
    static void fill_pattern()
    {
        for (int i = 0; i < 2000; ++i) {
            poke8(segment(), Word(i * 2), Byte('!' + i % 90));
            poke8(segment(), Word(i * 2 + 1), Byte(0x01 + i % 0x7F));
        }
    }
    static std::pair<int, int> cursor()
    {
        std::int16_t row, col;
        get_cursor(&row, &col);
        return {row, col};
    }
    static Word cursor_shape() { return peek16(bda_segment, bda_cursor_shape); }

    static void press(Byte make_code, unsigned modifiers = 0)
    {
        keyboard_press(make_code, modifiers);
    }
    static void press_extended(Byte make_code) { keyboard_press(make_code, key_extended); }
    static void press_break() { keyboard_store_word(0x0000); }
};
