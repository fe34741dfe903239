// Drives a pick list on the emulated machine: keys are pressed one at a time through the
// keyboard controller whenever the menu polls an empty keyboard, and the screen is copied
// at each of those moments, so a test sees the menu after every key. Time is simulated, so
// beeps cost nothing, and each beep is counted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bios.h"
#include "machine.h"
#include "screen.h"

namespace menu_test {

struct Key {
    Byte make;
    unsigned modifiers = 0;
};

// The keys of the screen fixture; the grey keys carry the E0h prefix as a keyboard sends them.
constexpr Key esc{scan::esc}, enter{scan::enter}, space{scan::space}, tab{scan::tab};
constexpr Key home{scan::home, key_extended}, up{scan::up, key_extended};
constexpr Key page_up{scan::page_up, key_extended}, left{scan::left, key_extended};
constexpr Key right{scan::right, key_extended}, end{scan::end, key_extended};
constexpr Key down{scan::down, key_extended}, page_down{scan::page_down, key_extended};
Key letter(char c);  // a to z, A to Z (with Shift)

using Screen = screen::Snapshot;

struct Cursor {
    int row, col;
    Word shape;  // high byte start line (20h set: hidden), low byte end line
    bool operator==(const Cursor&) const = default;
};

// Resets the machine and puts in the fake host of the screen fixture (no terminal, a clock
// that moves only when the machine idles, a recording speaker) fed by the key script.
void reset(const MachineConfig& config = {});
// Restores the machine's default host hooks.
void restore_host();

// The keys to press, in order. After the last one the menu is sent Esc and `ran_dry` is
// set, so a script that leaves the menu open still ends.
void script(std::vector<Key> keys);
// Screens seen when the menu asked for a key: shots()[0] right after drawing, shots()[i]
// after the i-th key.
const std::vector<Screen>& shots();
bool ran_dry();
int beeps();

// The cursor of page 0 with its shape (the screen itself: screen::snapshot()).
Cursor cursor();

// Row `row`, columns first..last, of a screen as UTF-8 (box characters become their
// Unicode forms, character 179 included).
std::string text(const Screen& s, int row, int first = 0, int last = 79);
// The attribute bytes of the same cells, as two hex digits each, joined by nothing.
std::string attrs(const Screen& s, int row, int first, int last);
// A row of `n` cells of one attribute, as attrs() writes it.
std::string attr_run(Byte attribute, int n);

}  // namespace menu_test
