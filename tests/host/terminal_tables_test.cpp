// The terminal's tables on their own and through the emulated machine: glyphs, their narrow
// fallbacks, attribute bytes as colours on colour and monochrome adapters, and characters
// from the terminal turned into the KeyCode values the library reads.
#include <clocale>
#include <cwchar>

#include <gtest/gtest.h>

#include "bios.h"
#include "keyboard.h"
#include "machine.h"
#include "terminal_draw.h"
#include "terminal_glyphs.h"
#include "terminal_keys.h"

namespace {

// ---- Glyphs ----

TEST(TerminalGlyphs, CodePage437AsThePcShowsIt)
{
    // Bytes 00h-1Fh are expected as the pictures the PC draws for them, not as controls. 00h must
    // become a plain space, while FFh becomes the no-break space: both look blank, but they are
    // different characters.
    const struct {
        int code;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
        {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},
        {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
        {0x9B, U'\u00A2'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'},
        {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFE, U'\u25A0'},
        {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp437_unicode[c.code], c.glyph) << std::hex << c.code;
}

// Every glyph takes one terminal column, so the 80 columns stay 80 on the terminal.
TEST(TerminalGlyphs, EveryGlyphIsOneColumnWide)
{
    // wcwidth() judges by the current LC_CTYPE. In the plain C locale the glyphs beyond ASCII
    // could come back as -1, so a system lacking this locale stops the test here instead of
    // failing code by code.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // A width of 1 also rules out raw controls: wcwidth() gives 0 for NUL and -1 for other control
    // characters, so 00h passes only because the table turns it into a space.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(wcwidth(wchar_t(cp437_unicode[code])), 1) << std::hex << code;
}

TEST(TerminalGlyphs, TypedCharactersFindTheirCodePageByte)
{
    // The round trip can hold only if no two codes from 80h to FEh share a glyph. FFh, the
    // no-break space, is left out of the check.
    for (int code = 0x80; code < 0xFF; ++code)
        EXPECT_EQ(cp437_from_unicode(cp437_unicode[code]), code);
    EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);  // the euro sign is not in code page 437
    EXPECT_EQ(cp437_from_unicode(U'A'), -1);       // ASCII comes with scan codes
}

// The screen follows the active code page: its glyphs, the bytes of typed characters and
// the narrow fallbacks (by the glyph, so a line of code page 850 is still a line).
TEST(TerminalGlyphs, TheActiveCodePageDecidesTheGlyphs)
{
    // An acs letter of 0 means that the byte has no line-drawing fallback. B5h shows why the
    // choice goes by glyph: it is a line piece ('u') under 437 but a capital A acute under 850,
    // where a line would be wrong.
    const struct {
        int code;
        char32_t cp437, cp850;
        char acs437, acs850;
    } cases[] = {
        {0x9B, U'\u00A2', U'\u00F8', 0, 0},     {0xB5, U'\u2561', U'\u00C1', 'u', 0},
        {0xC9, U'\u2554', U'\u2554', 'l', 'l'}, {0xD5, U'\u2552', U'\u0131', 'l', 0},
        {0xF0, U'\u2261', U'-', 0, 0},          {0x1B, U'\u2190', U'\u2190', ',', ','},
    };
    for (const auto& c : cases) {
        // The lookups take only the byte and read the selected page from shared state, so the page
        // has to be selected anew before each pair of checks. Each pass ends on 850.
        codepage::select(437);
        EXPECT_EQ(glyph_unicode(std::uint8_t(c.code)), c.cp437) << std::hex << c.code;
        EXPECT_EQ(narrow_glyph(std::uint8_t(c.code)).acs, c.acs437) << std::hex << c.code;
        codepage::select(850);
        EXPECT_EQ(glyph_unicode(std::uint8_t(c.code)), c.cp850) << std::hex << c.code;
        EXPECT_EQ(narrow_glyph(std::uint8_t(c.code)).acs, c.acs850) << std::hex << c.code;
    }
    // The reverse lookup follows the page too: the cent sign is 9Bh under 437 but BDh under 850,
    // and 9Bh then belongs to another letter.
    codepage::select(850);
    EXPECT_EQ(glyph_code_for(U'\u00F8'), 0x9B);  // ø typed under code page 850
    EXPECT_EQ(glyph_code_for(U'\u00A2'), 0xBD);
    // This also leaves 437 selected at the end, as the selection is not local to the test.
    codepage::select(437);
    EXPECT_EQ(glyph_code_for(U'\u00F8'), -1);
    EXPECT_EQ(glyph_code_for(U'\u00A2'), 0x9B);
}

TEST(TerminalGlyphs, NarrowFallbacksUseLineDrawingOrAQuestionMark)
{
    // The acs letters are those of the VT100 line-drawing set: l, k, m and j are corners, q and x
    // the horizontal and vertical line. The set has single lines only, so C9h (double) and DAh
    // (single) both give 'l'.
    const struct {
        int code;
        char ascii;
        char acs;
    } cases[] = {
        {0xC9, ' ', 'l'}, {0xDA, ' ', 'l'}, {0xBB, ' ', 'k'}, {0xC8, ' ', 'm'}, {0xBC, ' ', 'j'},
        {0xCD, ' ', 'q'}, {0xBA, ' ', 'x'}, {0xC5, ' ', 'n'}, {0xB1, ' ', 'a'}, {0xDB, ' ', '0'},
        {0xF8, ' ', 'f'}, {0x1B, ' ', ','}, {0x41, 'A', 0},   {0x20, ' ', 0},   {0x00, ' ', 0},
        {0x7F, '?', 0},   {0x82, '?', 0},   {0x0D, '?', 0},   {0xFF, ' ', 0},
    };
    for (const auto& c : cases) {
        const NarrowGlyph g = narrow_glyph(std::uint8_t(c.code));
        EXPECT_EQ(g.acs, c.acs) << std::hex << c.code;
        // With a line-drawing letter present the ASCII field is not compared; the ' ' in those
        // rows is only a filler.
        if (c.acs == 0) {
            EXPECT_EQ(g.ascii, c.ascii) << std::hex << c.code;
        }
    }
    // Whatever byte is in video memory, the fallback must be drawable: a line-drawing letter or
    // printable ASCII. The upper bound leaves out DEL (7Fh), which is a control.
    for (int code = 0; code < 256; ++code) {
        const NarrowGlyph g = narrow_glyph(std::uint8_t(code));
        EXPECT_TRUE(g.acs != 0 || (g.ascii >= 0x20 && g.ascii < 0x7F)) << std::hex << code;
    }
}

// ---- Attributes ----

TEST(TerminalColours, AttributeBytesOnAColourAdapter)
{
    // The low four bits are the foreground, bits 4-6 the background, bit 7 blink. PC colours count
    // blue as 1 and red as 4, ANSI the other way round, so those bits swap: 39h has foreground 9 =
    // 8+1, giving 8+4 = 12, and background 3 = 2+1, giving 2+4 = 6.
    const struct {
        int attribute;
        // When false, the intensity bit cannot select colours 8-15 and turns into bold: 8Eh gives
        // 3 with bold instead of 11.
        bool sixteen;
        int fg, bg;
        bool bold, blink;
    } cases[] = {
        {0x17, true, 7, 4, false, false},   // light grey on blue: PC blue is ANSI 4
        {0x4F, true, 15, 1, false, false},  // white on red
        {0x4F, false, 7, 1, true, false},   // ... on 8 colours: bold light grey
        {0x06, true, 3, 0, false, false},   // brown is ANSI 3
        {0x8E, true, 11, 0, false, true},   // blinking yellow
        {0x8E, false, 3, 0, true, true},   {0x71, true, 4, 7, false, false},
        {0xF0, true, 0, 7, false, true},    // bit 7 blinks, the background stays 0-7
        {0x39, true, 12, 6, false, false},  // light blue on cyan
    };
    for (const auto& c : cases) {
        const CellStyle s = colour_style(std::uint8_t(c.attribute), c.sixteen);
        EXPECT_EQ(s.fg, c.fg) << std::hex << c.attribute;
        EXPECT_EQ(s.bg, c.bg) << std::hex << c.attribute;
        EXPECT_EQ(s.bold, c.bold) << std::hex << c.attribute;
        EXPECT_EQ(s.blink, c.blink) << std::hex << c.attribute;
    }
}

TEST(TerminalColours, AttributeBytesOnAnMda)
{
    // An MDA has no colours, so most attributes fall back to normal or, with bit 3 set, intense:
    // 17h is normal and 4Fh intense. The exceptions here are 01h and 09h (underlined), 70h and F0h
    // (reversed), and 00h, 08h and 88h (invisible, where bit 3 does not brighten).
    const struct {
        int attribute;
        int fg;
        bool underline, reverse, invisible, blink;
    } cases[] = {
        {0x07, 7, false, false, false, false}, {0x0F, 15, false, false, false, false},
        {0x01, 7, true, false, false, false},  {0x09, 15, true, false, false, false},
        {0x70, 7, false, true, false, false},  {0xF0, 7, false, true, false, true},
        {0x00, 7, false, false, true, false},  {0x08, 7, false, false, true, false},
        {0x88, 7, false, false, true, true},   {0x87, 7, false, false, false, true},
        {0x17, 7, false, false, false, false}, {0x4F, 15, false, false, false, false},
    };
    for (const auto& c : cases) {
        const CellStyle s = mono_style(std::uint8_t(c.attribute), true);
        EXPECT_EQ(s.fg, c.fg) << std::hex << c.attribute;
        // The background stays 0 even for 70h, because the reverse flag alone carries the swap.
        EXPECT_EQ(s.bg, 0) << std::hex << c.attribute;
        EXPECT_EQ(s.underline, c.underline) << std::hex << c.attribute;
        EXPECT_EQ(s.reverse, c.reverse) << std::hex << c.attribute;
        EXPECT_EQ(s.invisible, c.invisible) << std::hex << c.attribute;
        EXPECT_EQ(s.blink, c.blink) << std::hex << c.attribute;
    }
    // Without sixteen colours, intensity is shown as bold on colour 7 instead of as colour 15.
    EXPECT_TRUE(mono_style(0x0F, false).bold);
    EXPECT_EQ(mono_style(0x0F, false).fg, 7);
}

// ---- The visible window of a smaller terminal ----------------------------------------------

TEST(TerminalWindow, FollowsTheLatestUpdate)
{
    const struct {
        const char* what;
        // The screen has `extent` lines and the terminal `size`; `current` is the present start,
        // `first` to `last` the changed range (empty when last < first), and `focus` the line
        // written last.
        WindowAxis axis;  // extent, size, current, first, last, focus
        // The screen line or column at the terminal's edge. Centring 25 lines in 30 gives -2, a
        // blank margin. A change ending at 13 with 12 lines visible needs 13 - 12 + 1 = 2. With
        // nothing changed, a start of 20 is still pulled back to 25 - 12 = 13.
        int start;
    } cases[] = {
        {"larger terminal: centred", {25, 30, 0, 3, 4, 4}, -2},
        {"same size", {80, 80, 5, 0, 79, 79}, 0},
        {"change in view: no move", {25, 12, 6, 8, 9, 9}, 6},
        {"change below: just enough", {25, 12, 0, 12, 13, 13}, 2},
        {"change above: just enough", {25, 12, 10, 3, 4, 4}, 3},
        {"change exactly as tall: all of it shown", {25, 12, 0, 5, 16, 16}, 5},
        {"nothing changed: stays", {25, 12, 7, 0, -1, 0}, 7},
        {"too tall: the top, moved to show the last write", {25, 12, 0, 1, 23, 23}, 12},
        {"too tall, last write at the top: the top", {25, 12, 13, 1, 23, 1}, 1},
        {"too tall, last write in view from the top", {25, 12, 7, 0, 24, 11}, 0},
        {"never off the screen", {25, 12, 20, 0, -1, 0}, 13},
        {"columns: a 37-wide box in 60", {80, 60, 10, 21, 57, 57}, 10},
        {"columns: a change exactly as wide, all of it shown", {80, 60, 0, 10, 69, 69}, 10},
        {"columns: the whole row: its left edge", {80, 60, 10, 0, 79, 0}, 0},
        {"columns: a 78-wide box in 60: its left edge", {80, 60, 20, 1, 78, 1}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(draw_window_start(c.axis), c.start) << c.what;
}

// ---- Keys ----

struct KeyCase {
    const char* name;
    PcKeystroke key;
    KeyCode expected;
};

// Folds the two results of read_key() into one number: kind 1 marks an extended key, whose code is
// negated, so code 72 becomes -72; other codes are returned as they are.
KeyCode code_of(const PcKeystroke& key, bool hooks)
{
    bios_reset();
    // The hooks go in before the key is delivered, since they decide what some keys become.
    if (hooks)
        hook_interrupts();
    keystroke_deliver(key);
    std::int16_t code = 0;
    const std::int16_t kind = read_key(&code);
    // Unhooking comes before the check for an empty ring, so that both ways out leave the
    // interrupts unhooked for the next case.
    if (hooks)
        unhook_interrupts();
    if (kind < 0)
        return -1000;  // nothing reached the ring
    return kind == 1 ? KeyCode(-code) : code;
}

// Characters typed at the terminal through the keyboard controller, INT 9 and INT 16h to
// the KeyCode the library reads.
TEST(TerminalKeys, CharactersReachTheLibraryAsThePcKeys)
{
    // Two rows do not return the character typed: DEL (7Fh), which many terminals send for
    // Backspace, arrives as 8, and e acute as its code page byte, 82h.
    const KeyCase cases[] = {
        {"Tab", keystroke_for_character(U'\t'), ui::KEY_TAB},
        {"Enter", keystroke_for_character(U'\r'), ui::KEY_ENTER},
        {"Esc", keystroke_for_character(U'\x1b'), ui::KEY_ESC},
        {"a", keystroke_for_character(U'a'), 'a'},
        {"Z", keystroke_for_character(U'Z'), 'Z'},
        {"?", keystroke_for_character(U'?'), '?'},
        {"space", keystroke_for_character(U' '), ui::KEY_SPACE},
        {"Backspace as DEL", keystroke_for_character(U'\x7f'), 8},
        {"Ctrl+A", keystroke_for_character(U'\x01'), 1},
        {"Ctrl+C without hooks", keystroke_for_character(U'\x03'), ui::KEY_BREAK},
        {"e acute", keystroke_for_character(U'\u00E9'), 0x82},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(code_of(c.key, false), c.expected) << c.name;
}

TEST(TerminalKeys, CtrlCIsAKeyWithTheHooksAndCtrlBackslashIsBreak)
{
    // The same character 03h is a plain key with the hooks and Break without them, whereas 1Ch
    // gives Break either way, so a hooked program can still be sent a Break.
    EXPECT_EQ(code_of(keystroke_for_character(U'\x03'), true), ui::KEY_CTRL_C);
    EXPECT_EQ(code_of(keystroke_for_character(U'\x1c'), true), ui::KEY_BREAK);
    EXPECT_EQ(code_of(keystroke_for_character(U'\x1c'), false), ui::KEY_BREAK);
}

TEST(TerminalKeys, CtrlZAndUnknownCharactersAreDropped)
{
    // The keystroke itself is checked, without delivering it: the kind must already be none,
    // although another control character such as 01h does become a key.
    EXPECT_EQ(keystroke_for_character(U'\x1a').kind, PcKeystroke::Kind::none);
    EXPECT_EQ(keystroke_for_character(U'\u20AC').kind, PcKeystroke::Kind::none);
}

TEST(TerminalKeys, XtermModifierParameters)
{
    // The parameter is 1 plus a bit mask: Shift 1, Alt 2, Ctrl 4, Meta 8. So 6 - 1 = 5 = 4 + 1 is
    // Ctrl+Shift, and 9 - 1 = 8 is Meta, which counts as Alt.
    EXPECT_EQ(xterm_modifiers(2), key_shift);
    EXPECT_EQ(xterm_modifiers(3), key_alt);
    EXPECT_EQ(xterm_modifiers(5), key_ctrl);
    EXPECT_EQ(xterm_modifiers(6), key_ctrl | key_shift);
    EXPECT_EQ(xterm_modifiers(8), key_ctrl | key_alt | key_shift);
    EXPECT_EQ(xterm_modifiers(9), key_alt);  // Meta
}

}  // namespace
