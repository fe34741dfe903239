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

namespace menu_test {

struct Key {
    Byte make;
    unsigned modifiers = 0;
};

// Set-1 make codes; the grey keys carry the E0h prefix as a keyboard sends them.
constexpr Key esc{0x01}, enter{0x1C}, space{0x39}, tab{0x0F};
constexpr Key home{0x47, key_extended}, up{0x48, key_extended}, page_up{0x49, key_extended};
constexpr Key left{0x4B, key_extended}, right{0x4D, key_extended};
constexpr Key end{0x4F, key_extended}, down{0x50, key_extended}, page_down{0x51, key_extended};
Key letter(char c);  // a to z, A to Z (with Shift)

using Screen = std::array<Byte, 4000>;  // page 0 of the colour text screen

struct Cursor {
    int row, col;
    Word shape;  // high byte start line (20h set: hidden), low byte end line
    bool operator==(const Cursor&) const = default;
};

// Resets the machine and puts in the simulated host: no terminal, a clock that moves on
// with every look at it, a counting speaker and the key script.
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

Screen screen();
Cursor cursor();
// Fills the screen with a pattern of varied characters and attributes, so that any cell
// left changed shows.
void fill_pattern();

// Row `row`, columns first..last, of a screen as UTF-8 (box characters become their
// Unicode forms, character 179 included).
std::string text(const Screen& s, int row, int first = 0, int last = 79);
// The attribute bytes of the same cells, as two hex digits each, joined by nothing.
std::string attrs(const Screen& s, int row, int first, int last);
// A row of `n` cells of one attribute, as attrs() writes it.
std::string attr_run(Byte attribute, int n);

}  // namespace menu_test
