// The narrow fallbacks of the glyph table and the attribute byte's look on colour and
// monochrome adapters.
#include "terminal_glyphs.h"

namespace {

// For a terminal outside UTF-8: the VT100 alternate-character-set letter that draws each
// glyph, 0 where there is none, by the glyph's code page 437 byte (the code pages that
// have a line or corner have it as one of these characters). Double lines become single ones
// and the shades one checkerboard; the letters are those of the VT100 special graphics set
// (ncurses' ACS_*).
constexpr std::array<char, 256> make_acs_letters()
{
    std::array<char, 256> t{};
    auto set = [&t](const char* codes, char letter) {
        for (const char* p = codes; *p; ++p)
            t[static_cast<unsigned char>(*p)] = letter;
    };
    set("\xB3\xBA", 'x');                  // vertical lines
    set("\xC4\xCD", 'q');                  // horizontal lines
    set("\xDA\xC9\xD5\xD6", 'l');          // top-left corners
    set("\xBF\xBB\xB7\xB8", 'k');          // top-right corners
    set("\xC0\xC8\xD3\xD4", 'm');          // bottom-left corners
    set("\xD9\xBC\xBD\xBE", 'j');          // bottom-right corners
    set("\xC3\xC6\xC7\xCC", 't');          // tees pointing right
    set("\xB4\xB5\xB6\xB9", 'u');          // tees pointing left
    set("\xC1\xCA\xCF\xD0", 'v');          // tees pointing up
    set("\xC2\xCB\xD1\xD2", 'w');          // tees pointing down
    set("\xC5\xCE\xD7\xD8", 'n');          // crossings
    set("\xB0\xB1\xB2", 'a');              // shades
    set("\xDB\xDC\xDD\xDE\xDF\xFE", '0');  // blocks
    set("\xF8", 'f');                      // degree
    set("\xF1", 'g');                      // plus-minus
    set("\xF3", 'y');                      // less or equal
    set("\xF2", 'z');                      // greater or equal
    set("\xE3", '{');                      // pi
    set("\x9C", '}');                      // pound sign
    set("\x07\xF9\xFA", '~');              // bullets
    set("\x04", '`');                      // diamond
    set("\x18\x1E", '-');                  // up arrows
    set("\x19\x1F", '.');                  // down arrows
    set("\x1A\x10", '+');                  // right arrows
    set("\x1B\x11", ',');                  // left arrows
    return t;
}
constexpr std::array<char, 256> acs_letters = make_acs_letters();
static_assert(acs_letters.size() == 256);

// The line-drawing letter for a character, 0 where there is none.
char acs_letter(char32_t c)
{
    if (c < 0x80)
        return 0;
    for (int code = 0; code < 0x20; ++code)  // the glyphs of the control codes
        if (cp437_unicode[code] == c)
            return acs_letters[code];
    const int code = codepage::byte_in(codepage::cp437, c);
    return code < 0 ? 0 : acs_letters[code];
}

}  // namespace

char32_t glyph_unicode(std::uint8_t code)
{
    const char32_t c = codepage::glyph(code);
    return c == 0x00AD ? U'-' : c;
}

namespace {

// A code-page byte as one typed at the terminal may be: 80h-FEh only, the rest coming as keys
// with scan codes; -1 for any other (and for -1, no byte).
int typed_byte(int code) { return code >= 0x80 && code < 0xFF ? code : -1; }

}  // namespace

int glyph_code_for(char32_t c) { return typed_byte(codepage::byte_for(c)); }

int cp437_from_unicode(char32_t c) { return typed_byte(codepage::byte_in(codepage::cp437, c)); }

NarrowGlyph narrow_glyph(std::uint8_t code)
{
    const char32_t c = glyph_unicode(code);
    if (const char letter = acs_letter(c))
        return {' ', letter};
    if (c >= 0x20 && c < 0x7F)
        return {char(c), 0};
    if (c == 0x00A0)  // no-break space
        return {' ', 0};
    return {'?', 0};
}

CellStyle colour_style(std::uint8_t attribute, bool sixteen_colours)
{
    CellStyle s;
    int fg = attribute & 0x0F;
    s.bg = ansi_colour((attribute >> 4) & 0x07);
    s.blink = (attribute & 0x80) != 0;
    if (!sixteen_colours && fg >= 8) {
        s.bold = true;
        fg -= 8;
    }
    s.fg = ansi_colour(fg);
    return s;
}

CellStyle mono_style(std::uint8_t attribute, bool sixteen_colours)
{
    CellStyle s;
    const int fg = attribute & 0x07;
    const int bg = (attribute >> 4) & 0x07;
    s.blink = (attribute & 0x80) != 0;
    if (fg == 0 && bg == 0) {
        s.invisible = true;
        return s;
    }
    if (fg == 0 && bg == 7) {
        s.reverse = true;
        return s;
    }
    if (attribute & 0x08) {
        if (sixteen_colours)
            s.fg = 15;
        else
            s.bold = true;
    }
    s.underline = fg == 1;
    return s;
}
