// Keys from the BIOS keyboard ring as KeyCode values, the keyboard, Ctrl-Break and Ctrl-C
// hooks, and the speaker.
#pragma once

#include <cstdint>

#include "machine.h"

using KeyCode = std::int16_t;

// The library's key names and beep share their spelling with ncurses (whose KEY_UP... are
// macros and whose beep is a function), so they live in a namespace of their own. A file that
// includes <curses.h> (only the terminal in platform/host does) still cannot use them.
namespace ui {

// Keys as get_key_code gives them: a character, or minus the scan code of an extended key.
constexpr KeyCode KEY_BREAK = -3;
constexpr KeyCode KEY_CTRL_C = 31;
constexpr KeyCode KEY_TAB = 9;
constexpr KeyCode KEY_ENTER = 13;
constexpr KeyCode KEY_ESC = 27;
constexpr KeyCode KEY_SPACE = 32;
constexpr KeyCode KEY_SHIFT_TAB = -15;
constexpr KeyCode KEY_HOME = -71;
constexpr KeyCode KEY_UP = -72;
constexpr KeyCode KEY_PGUP = -73;
constexpr KeyCode KEY_LEFT = -75;
constexpr KeyCode KEY_RIGHT = -77;
constexpr KeyCode KEY_END = -79;
constexpr KeyCode KEY_DOWN = -80;
constexpr KeyCode KEY_PGDN = -81;

// A 500 Hz tone for four timer ticks: the answer to a key that does nothing.
void beep();

}  // namespace ui

// 1 when a key waits in the BIOS ring, else 0; nothing is taken.
std::int16_t key_waiting();
// Takes the next key from the ring, waiting for one: 0 with the character in `code`, or 1
// for an extended key with its scan code (3 for Break and for character 3).
std::int16_t fetch_key(std::int16_t* code);
// Waits for a key: the character, or minus the scan code of an extended key (KEY_UP...).
KeyCode get_key_code();
// Without waiting: -1 when no key waits, else get_key_code's key as 0 with the character
// or 1 with the scan code in `code`.
std::int16_t read_key(std::int16_t* code);

// Sounds `frequency_hz` (0: the divisor already set) for `ticks` timer ticks (0: none),
// then silences the speaker.
void sound_tone(std::uint16_t frequency_hz, std::uint16_t ticks);
// Sounds the speaker at the timer divisor (1193180 Hz / divisor), or silences it for 0.
void speaker_set(std::uint16_t divisor);

// Installs keyboard_isr (INT 9), ctrl_break_isr (INT 1Bh) and ctrl_c_isr (INT 23h), keeping
// the vectors they replace; unhook_interrupts puts those back.
void hook_interrupts();
void unhook_interrupts();
// INT 9: the machine's handler with Ctrl+C turned into key 31 (KEY_CTRL_C).
void keyboard_isr();
// INT 1Bh and INT 23h: return at once, doing nothing, on purpose. Left to their own
// handlers, Ctrl+Break would set DOS's break flag and a Ctrl+C or Break that DOS detects
// would end the program in the middle of a menu or dialog, with the screen under it and
// these hooks left in the vectors. With these in place DOS goes on with the interrupted
// function, and Break still arrives as a key (KEY_BREAK) for the menus and dialogs to answer.
void ctrl_break_isr();
void ctrl_c_isr();

// The vectors hook_interrupts replaced, for chaining and for unhook_interrupts.
extern InterruptHandler old_keyboard_vector;
extern InterruptHandler old_ctrl_break_vector;
extern InterruptHandler old_ctrl_c_vector;
// Set by keyboard_isr while it turns a Ctrl+C into key 31.
extern std::int16_t ctrl_c_pending;
