// The PC keyboard as seen from terminal input: tables from characters and ncurses key codes
// to set-1 scan codes. The scan codes are those of the IBM PC/AT keyboard (scan code set 1,
// as in IBM's technical reference and every PC BIOS listing).
#include "terminal_keys.h"

#include <array>

#include <curses.h>

#include "bios.h"
#include "terminal_glyphs.h"

namespace {

using Kind = PcKeystroke::Kind;

struct AsciiKey {
    std::uint8_t make;
    bool shift;
};

// US layout: the key and Shift state that type each printable ASCII character (20h-7Eh).
constexpr std::array<AsciiKey, 95> make_ascii_keys()
{
    std::array<AsciiKey, 95> t{};
    auto set = [&t](const char* chars, std::uint8_t first_make, bool shift) {
        for (const char* p = chars; *p; ++p)
            t[*p - 0x20] = {std::uint8_t(first_make++), shift};
    };
    set("1234567890-=", 0x02, false);
    set("!@#$%^&*()_+", 0x02, true);
    set("qwertyuiop[]", 0x10, false);
    set("QWERTYUIOP{}", 0x10, true);
    set("asdfghjkl;'`", 0x1E, false);
    set("ASDFGHJKL:\"~", 0x1E, true);
    set("\\zxcvbnm,./", 0x2B, false);
    set("|ZXCVBNM<>?", 0x2B, true);
    t[0] = {0x39, false};  // space
    return t;
}
constexpr std::array<AsciiKey, 95> ascii_keys = make_ascii_keys();
static_assert(ascii_keys.size() == 0x7F - 0x20);

PcKeystroke press(std::uint8_t make, unsigned modifiers = 0)
{
    return {Kind::press, make, modifiers, 0};
}

// Control characters: Ctrl with the letter's key, save those that have keys of their own.
PcKeystroke control_character(char32_t c)
{
    switch (c) {
    case 0x00: return press(0x03, key_ctrl);        // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 0x08: return press(0x0E);                  // Backspace as ^H
    case 0x09: return press(0x0F);                  // Tab
    case 0x0A: return press(0x1C, key_ctrl);        // Ctrl+Enter
    case 0x0D: return press(0x1C);                  // Enter
    case 0x1A: return {};                           // Ctrl+Z: ignored on the screen
    case 0x1B: return press(0x01);                  // Esc
    case 0x1C: return {Kind::ctrl_break, 0, 0, 0};  // Ctrl+\ stands for Ctrl-Break
    case 0x1D: return press(0x1B, key_ctrl);        // Ctrl+]
    case 0x1E: return press(0x07, key_ctrl);        // Ctrl+6 (Ctrl+^)
    case 0x1F: return press(0x0C, key_ctrl);        // Ctrl+minus (Ctrl+_)
    default: {
        const char letter = char('a' + (c - 1));
        return press(ascii_keys[letter - 0x20].make, key_ctrl);
    }
    }
}

struct CursesKey {
    int key;
    std::uint8_t make;
    unsigned modifiers;
};

// ncurses key codes with a fixed number. Grey keys carry the E0h prefix (key_extended).
const CursesKey curses_keys[] = {
    {KEY_UP, 0x48, key_extended},
    {KEY_DOWN, 0x50, key_extended},
    {KEY_LEFT, 0x4B, key_extended},
    {KEY_RIGHT, 0x4D, key_extended},
    {KEY_HOME, 0x47, key_extended},
    {KEY_END, 0x4F, key_extended},
    {KEY_PPAGE, 0x49, key_extended},
    {KEY_NPAGE, 0x51, key_extended},
    {KEY_IC, 0x52, key_extended},
    {KEY_DC, 0x53, key_extended},
    {KEY_SR, 0x48, key_extended | key_shift},
    {KEY_SF, 0x50, key_extended | key_shift},
    {KEY_SLEFT, 0x4B, key_extended | key_shift},
    {KEY_SRIGHT, 0x4D, key_extended | key_shift},
    {KEY_SHOME, 0x47, key_extended | key_shift},
    {KEY_SEND, 0x4F, key_extended | key_shift},
    {KEY_SPREVIOUS, 0x49, key_extended | key_shift},
    {KEY_SNEXT, 0x51, key_extended | key_shift},
    {KEY_SIC, 0x52, key_extended | key_shift},
    {KEY_SDC, 0x53, key_extended | key_shift},
    {KEY_BTAB, 0x0F, key_shift},
    {KEY_BACKSPACE, 0x0E, 0},
    {KEY_ENTER, 0x1C, key_extended},
    // the keypad in its numeric-off state (the PC's keypad keys have no E0h prefix)
    {KEY_A1, 0x47, 0},
    {KEY_A3, 0x49, 0},
    {KEY_B2, 0x4C, 0},
    {KEY_C1, 0x4F, 0},
    {KEY_C3, 0x51, 0},
};

// F1-F10 are 3Bh-44h, F11 and F12 57h and 58h.
std::uint8_t function_key_make(int n)
{
    return n <= 10 ? std::uint8_t(0x3A + n) : std::uint8_t(0x57 + (n - 11));
}

}  // namespace

PcKeystroke keystroke_for_character(char32_t c)
{
    if (c < 0x20)
        return control_character(c);
    if (c < 0x7F) {
        const AsciiKey k = ascii_keys[c - 0x20];
        return press(k.make, k.shift ? key_shift : 0);
    }
    if (c == 0x7F)
        return press(0x0E);  // Backspace as DEL
    const int code = glyph_code_for(c);
    if (code < 0)
        return {};
    return {Kind::word, 0, 0, std::uint16_t(code)};
}

unsigned xterm_modifiers(int parameter)
{
    const int bits = parameter - 1;
    unsigned m = 0;
    if (bits & 1)
        m |= key_shift;
    if (bits & (2 | 8))
        m |= key_alt;  // Alt, or Meta as Alt
    if (bits & 4)
        m |= key_ctrl;
    return m;
}

PcKeystroke keystroke_for_curses_key(int key, unsigned modifiers)
{
    // xterm numbers shifted function keys on: F13-F24 Shift, F25-F36 Ctrl, F37-F48
    // Ctrl+Shift, F49-F60 Alt, F61-F63 Alt+Shift.
    if (key >= KEY_F(1) && key <= KEY_F(63)) {
        const int n = key - KEY_F(0) - 1;
        constexpr unsigned bank[6] = {0,       key_shift,          key_ctrl, key_ctrl | key_shift,
                                      key_alt, key_alt | key_shift};
        return press(function_key_make(n % 12 + 1), bank[n / 12] | modifiers);
    }
    for (const CursesKey& k : curses_keys)
        if (k.key == key)
            return press(k.make, k.modifiers | modifiers);
    return {};
}

void keystroke_deliver(const PcKeystroke& key)
{
    switch (key.kind) {
    case Kind::none: break;
    case Kind::press: keyboard_press(key.make, key.modifiers); break;
    case Kind::word: keyboard_store_word(key.word); break;
    case Kind::ctrl_break: keyboard_press(0x46, key_ctrl | key_extended); break;
    }
}
