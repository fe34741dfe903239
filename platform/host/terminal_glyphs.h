// What a cell of text video memory looks like on the user's terminal: the active code page's
// glyph of its character byte (as Unicode, or as a narrow fallback for terminals outside
// UTF-8) and the colours and attributes of its attribute byte, on a colour adapter or an MDA.
#pragma once

#include <array>
#include <cstdint>

#include "codepage.h"

// Code page 437 as the PC draws it (the table lives with the code pages, platform/codepage).
inline constexpr const std::array<char32_t, 256>& cp437_unicode = codepage::cp437.unicode;

// The character a cell's byte shows as, in the active code page. Code page 850's soft
// hyphen (F0h), which a terminal would not draw, shows as the hyphen the PC draws.
char32_t glyph_unicode(std::uint8_t code);

// The active code page's byte for a character typed at the terminal, or -1 when the code
// page has none. Only 80h-FEh are looked up: the rest come as keys with scan codes.
int glyph_code_for(char32_t c);

// The code page 437 byte for a Unicode character typed at the terminal, or -1 when the
// code page has none. Only 80h-FEh are looked up: the rest come as keys with scan codes.
int cp437_from_unicode(char32_t c);

// The narrow form of a byte's glyph in the active code page, for a terminal whose locale is
// not UTF-8: an ASCII character, or a letter of the terminal's alternate character set (the VT100 line-drawing letters that
// ncurses' ACS_* values are made from), or '?' when neither can show it.
struct NarrowGlyph {
    char ascii;  // used when acs is 0
    char acs;    // 'q' horizontal line, 'x' vertical line, 'l' top-left corner, ...
};
NarrowGlyph narrow_glyph(std::uint8_t code);

// The look of one attribute byte. Colours are ANSI/xterm palette numbers (0 black, 1 red,
// 4 blue, ... 8-15 bright); background 0-7.
struct CellStyle {
    int fg = 7;
    int bg = 0;
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
    bool invisible = false;
};

// PC colour number (1 blue, 4 red, 6 brown, 8-15 bright) to ANSI palette number.
constexpr int ansi_colour(int pc)
{
    constexpr int low[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return low[pc & 7] | (pc & 8);
}

// A colour adapter: bits 0-3 foreground, 4-6 background, 7 blink. With `sixteen_colours`
// false (an 8-colour terminal) a bright foreground becomes its dark colour in bold.
CellStyle colour_style(std::uint8_t attribute, bool sixteen_colours);
// An MDA: light grey on black, underline for foreground 1, reverse for 70h, nothing shown
// for 00h/08h/80h/88h, bit 7 blink; bit 3 intense: white, or bold on an 8-colour terminal.
CellStyle mono_style(std::uint8_t attribute, bool sixteen_colours);
