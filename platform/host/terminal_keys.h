// Keys read from the terminal turned into what a PC keyboard would send: a make code with
// the modifiers held around it, a character word for the keyboard ring when the key has no
// scan code, Ctrl-Break, or nothing.
#pragma once

#include <cstdint>

struct PcKeystroke {
    enum class Kind { none, press, word, ctrl_break };
    Kind kind = Kind::none;
    std::uint8_t make = 0;   // set-1 make code (Kind::press)
    unsigned modifiers = 0;  // key_shift | key_ctrl | key_alt | key_extended (bios.h)
    std::uint16_t word = 0;  // keyboard ring word (Kind::word)
};

// A character read from the terminal: ASCII and control characters become key presses
// (Ctrl+letter, Enter, Tab, Esc, Backspace); Ctrl+\ (1Ch) is Ctrl-Break; Ctrl+Z (1Ah) is
// ignored; other characters go to the ring as their code page 437 byte when it has one.
PcKeystroke keystroke_for_character(char32_t c);
// An ncurses key code (KEY_UP, KEY_F(5), KEY_BTAB, ...) as the PC key; `modifiers` are those
// an xterm modifier sequence carried (key_shift, key_ctrl, key_alt).
PcKeystroke keystroke_for_curses_key(int key, unsigned modifiers = 0);
// The modifiers of an xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ... 1 + a bit mask).
unsigned xterm_modifiers(int parameter);
// Sends a keystroke through the keyboard controller (or the ring) of the emulated machine.
void keystroke_deliver(const PcKeystroke& key);
