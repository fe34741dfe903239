// ncurses key codes (what terminfo decoding gives) turned into PC keys and run through the
// keyboard controller, INT 9 and INT 16h: the word the BIOS gives is the PC's. Kept apart
// from the library's keyboard header, whose key names are ncurses' too.
#include <curses.h>
#include <gtest/gtest.h>

#include "bios.h"
#include "machine.h"
#include "terminal_keys.h"

namespace {

// The word INT 16h function 00h returns for a key, or 0 when none reached the ring.
Word bios_word(const PcKeystroke& key)
{
    bios_reset();
    keystroke_deliver(key);
    cpu.ax = 0x0100;
    software_interrupt(0x16);
    if (cpu.zero)
        return 0;
    cpu.ax = 0x0000;
    software_interrupt(0x16);
    return cpu.ax;
}

TEST(TerminalCursesKeys, ReachTheBiosAsThePcKeys)
{
    const struct {
        const char* name;
        int key;
        unsigned modifiers;
        Word word;
    } cases[] = {
        {"Up", KEY_UP, 0, 0x4800},
        {"Down", KEY_DOWN, 0, 0x5000},
        {"Left", KEY_LEFT, 0, 0x4B00},
        {"Right", KEY_RIGHT, 0, 0x4D00},
        {"Home", KEY_HOME, 0, 0x4700},
        {"End", KEY_END, 0, 0x4F00},
        {"PgUp", KEY_PPAGE, 0, 0x4900},
        {"PgDn", KEY_NPAGE, 0, 0x5100},
        {"Insert", KEY_IC, 0, 0x5200},
        {"Delete", KEY_DC, 0, 0x5300},
        {"Shift+Tab", KEY_BTAB, 0, 0x0F00},
        {"Backspace", KEY_BACKSPACE, 0, 0x0E08},
        {"F1", KEY_F(1), 0, 0x3B00},
        {"F10", KEY_F(10), 0, 0x4400},
        {"Shift+F1 as F13", KEY_F(13), 0, 0x5400},
        {"Ctrl+F1 as F25", KEY_F(25), 0, 0x5E00},
        {"Alt+F1 as F49", KEY_F(49), 0, 0x6800},
        {"Ctrl+Up", KEY_UP, xterm_modifiers(5), 0x8D00},
        {"Shift+Up", KEY_SR, 0, 0x4800},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bios_word(keystroke_for_curses_key(c.key, c.modifiers)), c.word) << c.name;
}

TEST(TerminalCursesKeys, KeysWithoutAPcKeyAreDropped)
{
    EXPECT_EQ(keystroke_for_curses_key(KEY_MOUSE).kind, PcKeystroke::Kind::none);
    EXPECT_EQ(keystroke_for_curses_key(KEY_RESIZE).kind, PcKeystroke::Kind::none);
    EXPECT_EQ(bios_word(keystroke_for_curses_key(KEY_MOUSE)), 0);
}

}  // namespace
