// Video state and character output through the video BIOS (INT 10h) and the data area:
// the cursor, the colour rule, the monochrome test and the general software-interrupt call.
#pragma once

#include <cstdint>

// The sixteen text colours of the PC, as the attribute byte holds them (8-15 are the bright
// forms of 0-7). A foreground plus colour_blink blinks; a background is cut to 0-7, except by
// scroll_region, where 8-15 set the blink bit.
constexpr std::int16_t colour_black = 0;
constexpr std::int16_t colour_blue = 1;
constexpr std::int16_t colour_green = 2;
constexpr std::int16_t colour_cyan = 3;
constexpr std::int16_t colour_red = 4;
constexpr std::int16_t colour_magenta = 5;
constexpr std::int16_t colour_brown = 6;
constexpr std::int16_t colour_light_grey = 7;
constexpr std::int16_t colour_dark_grey = 8;
constexpr std::int16_t colour_light_blue = 9;
constexpr std::int16_t colour_light_green = 10;
constexpr std::int16_t colour_light_cyan = 11;
constexpr std::int16_t colour_light_red = 12;
constexpr std::int16_t colour_light_magenta = 13;
constexpr std::int16_t colour_yellow = 14;
constexpr std::int16_t colour_white = 15;
constexpr std::int16_t colour_blink = 16;

// The registers of call_interrupt: twelve 16-bit slots; only the low byte of each
// register-half slot is used.
struct RegisterSet {
    std::uint16_t ds, es, si, di, ah, al, bh, bl, ch, cl, dh, dl;
};

// set_cursor_shape's `hide`, and the scan lines of the underline cursor on each adapter.
constexpr std::int16_t cursor_shown = 0;
constexpr std::int16_t cursor_hidden = 1;
constexpr std::int16_t cursor_colour_start = 6, cursor_colour_end = 7;
constexpr std::int16_t cursor_mono_start = 11, cursor_mono_end = 12;

// The attribute byte for a colour pair: the background cut to 0-7 (bits 4-6); a foreground
// above 15 (its low byte, signed) blinks (bit 7) in colour fg & 15.
std::uint8_t make_attribute(std::int16_t fg, std::int16_t bg);

// Moves the cursor of the active page to a cell, rows and columns counted from 0.
void set_cursor(std::int16_t row, std::int16_t col);
// The cursor of the active page.
void get_cursor(std::int16_t* row, std::int16_t* col);
// The video mode (3 colour text, 7 monochrome text), columns per row and the active page.
void get_video_mode(std::int16_t* mode, std::int16_t* columns, std::int16_t* page);
// Sets the cursor's scan lines `start` to `end` (0-13), or hides it when `hide` is not 0;
// -1 (nothing done) when a line is out of range, else what call_interrupt returns.
std::int16_t set_cursor_shape(std::int16_t hide, std::int16_t start, std::int16_t end);
// 1 when the equipment word names a monochrome adapter, 0 for colour (EGA and VGA too).
std::int16_t is_mono();
// Raises software interrupt `number` with the registers of `in` (a zero ds or es keeps the
// current one) and writes the registers after it to `out`: 0, or on carry the error in
// ax (99 when ax is 0).
std::int16_t call_interrupt(std::int16_t number, const RegisterSet* in, RegisterSet* out);

// Writes `count` copies of a character at the cursor in one colour; the cursor stays.
void put_char_attr(std::int16_t count, std::int16_t ch, std::int16_t fg, std::int16_t bg);
// Writes a character as a teletype (CR, LF, BS and BEL act; wraps and scrolls), keeping the
// cell's attribute; `colour` counts in graphics modes only.
void put_char_tty(std::int16_t ch, std::int16_t colour);
// Writes a character at the cursor in one colour and moves the cursor one column right on
// the same row (no wrap).
void put_char_color_advance(std::int16_t ch, std::int16_t fg, std::int16_t bg);
// put_char_color_advance for each byte of a NUL-terminated string; no byte acts as control.
void put_string_color(const char* text, std::int16_t fg, std::int16_t bg);
