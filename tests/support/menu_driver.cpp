/*
 * The fake host calls pump() when the BIOS wants input; with the keyboard ring empty it copies the
 * screen, then presses the next scripted key. reset() must come first, since it installs that
 * hook. script() then swaps in a new key list and drops the earlier screens, but leaves the beep
 * count running. The remaining functions turn a copied screen into strings a test can compare.
 */
#include "menu_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bda.h"

namespace menu_test {
namespace {

std::vector<Key> keys;
std::size_t next_key = 0;
std::vector<Screen> screens;
bool dry = false;
int dry_polls = 0;

bool ring_empty() { return peek16(bda_segment, bda_kbd_head) == peek16(bda_segment, bda_kbd_tail); }

void press(const Key& key) { keyboard_press(key.make, key.modifiers); }

void pump()
{
    // A key still in the ring has not been taken by the menu, so a copy now would miss its effect
    // and shift the numbering of shots().
    if (!ring_empty())
        return;
    screens.push_back(::screen::snapshot());
    if (next_key < keys.size()) {
        press(keys[next_key++]);
        return;
    }
    // Polls one to three past the script each send Esc; the fourth aborts.
    dry = true;
    // A menu that does not close on Esc would otherwise wait for ever.
    if (++dry_polls > 3) {
        std::fprintf(stderr, "menu still open after Esc\n");
        std::abort();
    }
    press(esc);
}

}  // namespace

Key letter(char c)
{
    if (c >= 'A' && c <= 'Z')
        return {scan::letter(c), key_shift};
    return {scan::letter(c)};
}

void reset(const MachineConfig& config)
{
    bios_reset(config);
    fake_host::install();
    // Must follow install(), which sets on_pump to null.
    fake_host::on_pump = pump;
    keys.clear();
    next_key = 0;
    screens.clear();
    dry = false;
    dry_polls = 0;
}

void restore_host() { machine_host_defaults(); }

void script(std::vector<Key> list)
{
    keys = std::move(list);
    next_key = 0;
    screens.clear();
    dry = false;
    dry_polls = 0;
}

const std::vector<Screen>& shots() { return screens; }
bool ran_dry() { return dry; }
int beeps() { return fake_host::beeps(); }

Cursor cursor()
{
    const auto [row, col] = ::screen::cursor();
    return {row, col, ::screen::cursor_shape()};
}

std::string text(const Screen& s, int row, int first, int last)
{
    std::string out;
    for (int col = first; col <= last; ++col) {
        // A row is 160 bytes, so row 1, column 2 is at 164 and its attribute at 165.
        const Byte c = s[std::size_t(row * 160 + col * 2)];
        switch (c) {
        case 0xC9: out += "╔"; break;
        case 0xBB: out += "╗"; break;
        case 0xC8: out += "╚"; break;
        case 0xBC: out += "╝"; break;
        case 0xCD: out += "═"; break;
        case 0xBA: out += "║"; break;
        case 0xDA: out += "┌"; break;
        case 0xBF: out += "┐"; break;
        case 0xC0: out += "└"; break;
        case 0xD9: out += "┘"; break;
        case 0xC4: out += "─"; break;
        case 0xB3: out += "│"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += char(c);
            } else {
                // Such a cell becomes four characters, so offsets in the string need not match
                // columns.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
    }
    return out;
}

std::string attrs(const Screen& s, int row, int first, int last)
{
    std::string out;
    for (int col = first; col <= last; ++col) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", s[std::size_t(row * 160 + col * 2 + 1)]);
        out += hex;
    }
    return out;
}

std::string attr_run(Byte attribute, int n)
{
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", attribute);
    std::string out;
    for (int i = 0; i < n; ++i)
        out += hex;
    return out;
}

}  // namespace menu_test
