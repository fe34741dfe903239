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

void beep();

}  // namespace ui

std::int16_t key_waiting();
std::int16_t fetch_key(std::int16_t* code);
KeyCode get_key_code();
std::int16_t read_key(std::int16_t* code);

void sound_tone(std::uint16_t frequency_hz, std::uint16_t ticks);
void speaker_set(std::uint16_t divisor);

void hook_interrupts();
void unhook_interrupts();
void keyboard_isr();
void ctrl_break_isr();
void ctrl_c_isr();

extern InterruptHandler old_keyboard_vector;
extern InterruptHandler old_ctrl_break_vector;
extern InterruptHandler old_ctrl_c_vector;
extern std::int16_t ctrl_c_pending;
