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
int beep_count = 0;
std::int64_t now_ns = 0;

bool ring_empty() { return peek16(bda_segment, bda_kbd_head) == peek16(bda_segment, bda_kbd_tail); }

void press(const Key& key) { keyboard_press(key.make, key.modifiers); }

void pump()
{
    if (!ring_empty())
        return;
    screens.push_back(screen());
    if (next_key < keys.size()) {
        press(keys[next_key++]);
        return;
    }
    dry = true;
    // A menu that does not close on Esc would otherwise wait for ever.
    if (++dry_polls > 3) {
        std::fprintf(stderr, "menu still open after Esc\n");
        std::abort();
    }
    press(esc);
}

void idle_until(std::int64_t deadline_ns)
{
    if (deadline_ns > now_ns)
        now_ns = deadline_ns;
}

std::int64_t clock_ns() { return now_ns += 5'000'000; }

void speaker(bool on, Word) { beep_count += on ? 1 : 0; }

}  // namespace

Key letter(char c)
{
    static constexpr Byte codes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (c >= 'A' && c <= 'Z')
        return {codes[c - 'A'], key_shift};
    return {codes[c - 'a']};
}

void reset(const MachineConfig& config)
{
    bios_reset(config);
    machine_host.pump_input = pump;
    machine_host.idle_until = idle_until;
    machine_host.clock_ns = clock_ns;
    machine_host.speaker = speaker;
    keys.clear();
    next_key = 0;
    screens.clear();
    dry = false;
    dry_polls = 0;
    beep_count = 0;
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
int beeps() { return beep_count; }

Screen screen()
{
    Screen s;
    std::memcpy(s.data(), memory_pointer(display_segment(), 0), s.size());
    return s;
}

Cursor cursor()
{
    const Word position = peek16(bda_segment, bda_cursor_positions);
    return {high_byte(position), low_byte(position), peek16(bda_segment, bda_cursor_shape)};
}

void fill_pattern()
{
    Byte* cells = memory_pointer(display_segment(), 0);
    for (int i = 0; i < 2000; ++i) {
        cells[2 * i] = Byte('!' + i % 90);
        cells[2 * i + 1] = Byte(0x20 + i % 7 * 0x11);
    }
}

std::string text(const Screen& s, int row, int first, int last)
{
    std::string out;
    for (int col = first; col <= last; ++col) {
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
