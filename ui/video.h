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

// Twelve 16-bit slots; only the low byte of each register-half slot is used.
struct RegisterSet {
    std::uint16_t ds, es, si, di, ah, al, bh, bl, ch, cl, dh, dl;
};

std::uint8_t make_attribute(std::int16_t fg, std::int16_t bg);

void set_cursor(std::int16_t row, std::int16_t col);
void get_cursor(std::int16_t* row, std::int16_t* col);
void get_video_mode(std::int16_t* mode, std::int16_t* columns, std::int16_t* page);
std::int16_t set_cursor_shape(std::int16_t hide, std::int16_t start, std::int16_t end);
std::int16_t is_mono();
std::int16_t call_interrupt(std::int16_t number, const RegisterSet* in, RegisterSet* out);

void put_char_attr(std::int16_t count, std::int16_t ch, std::int16_t fg, std::int16_t bg);
void put_char_tty(std::int16_t ch, std::int16_t colour);
void put_char_color_advance(std::int16_t ch, std::int16_t fg, std::int16_t bg);
void put_string_color(const char* text, std::int16_t fg, std::int16_t bg);
