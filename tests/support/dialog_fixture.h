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
#include "emulated.h"
#include "machine.h"
#include "screen.h"
#include "video.h"
#include "window.h"

struct Cell {
    Byte ch, attr;
    bool operator==(const Cell&) const = default;
};

using Screen = screen::Snapshot;

class DialogTest : public ::testing::Test {
public:
    void SetUp() override { reset({}); }

    // A fresh machine with the fake host of the screen fixture (the clock moves only when
    // the machine idles, so beeps cost no real time).
    void reset(const MachineConfig& config)
    {
        bios_reset(config);
        fake_host::install();
        dos::heap_fail_at(0);
        top_window = nullptr;
    }
    static int beeps() { return fake_host::beeps(); }

    void TearDown() override { dos::heap_fail_at(0); }

    static Cell cell(int row, int col)
    {
        return {Byte(screen::char_at(row, col)), screen::attr_at(row, col)};
    }
    static std::string text(int row, int col, int length)
    {
        return screen::row_text(row, col, length);
    }
    static Screen screen() { return screen::snapshot(); }
    static void fill_pattern() { screen::fill_pattern(); }
    static std::pair<int, int> cursor() { return screen::cursor(); }
    static Word cursor_shape() { return screen::cursor_shape(); }

    static void press(Byte make_code, unsigned modifiers = 0)
    {
        keyboard_press(make_code, modifiers);
    }
    static void press_extended(Byte make_code) { keyboard_press(make_code, key_extended); }
    static void press_break() { keyboard_store_word(0x0000); }
};
