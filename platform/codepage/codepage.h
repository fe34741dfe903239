// The emulated PC's one active code page: its bytes as Unicode, the case pairs it holds,
// and text crossing between the code page and the host (UTF-8 names, the locale's charset
// for typed text and console output). Everything that turns a byte into a character, or
// back, asks this module, so the screen, the DOS names and the case rules always agree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace codepage {

// A code page: what each of its 256 bytes shows as. 20h-7Eh and 80h-FFh are the Unicode
// mapping of the code page; 00h-1Fh and 7Fh are the glyphs the PC's character generator
// draws for those codes (00h blank), the same in every code page.
struct Table {
    int number;
    std::array<char32_t, 256> unicode;
};
extern const Table cp437;
extern const Table cp850;

// ---- The active code page ------------------------------------------------------------
const Table& active();
// Selects the code page named by TAVO_CODEPAGE (437 when unset). False, with a message for
// the user and the default kept, for a value that names no code page this PC has.
bool select_from_environment(std::string& error);
// Selects by number (437, 850); false for any other.
bool select(int number);

// The character a byte shows as on screen, in the active code page.
inline char32_t glyph(std::uint8_t code) { return active().unicode[code]; }
// The byte that stands for `c` in a name or in text (20h-7Eh, 80h-FFh), or -1 when the
// active code page lacks it; a control character never has one.
int byte_for(char32_t c);
// The same in a given code page.
int byte_in(const Table& table, char32_t c);
// The byte case-insensitive comparison uses for `code`: the lower-case member of its case
// pair when both members exist in the active code page, else the byte itself.
std::uint8_t fold(std::uint8_t code);
// Whether two code-page strings are equal ignoring case (by fold()).
bool same_ignoring_case(std::string_view a, std::string_view b);

// ---- Unicode -------------------------------------------------------------------------
// Decodes one UTF-8 character at text[at], advancing `at`; false (advancing by one byte) for
// a malformed, overlong or surrogate sequence.
bool utf8_next(std::string_view text, std::size_t& at, char32_t& c);
void utf8_append(std::string& out, char32_t c);

// ---- Host names ----------------------------------------------------------------------
// A host name (UTF-8) as code-page bytes, when every character has a byte (see byte_for).
bool name_to_bytes(std::string_view host_name, std::string& bytes);
// Code-page bytes back to the host name they stand for (UTF-8); false when a byte is one
// that no name is made of (00h-1Fh, 7Fh).
bool bytes_to_name(std::string_view bytes, std::string& host_name);

// ---- Text crossing the boundary ------------------------------------------------------
// Typed text (an argument, TAVO_DIRS) from the locale's charset to code-page bytes. A
// character the code page lacks becomes a control byte of its own that no name holds, so
// it matches nothing and to_host() gives the character back as typed.
std::string from_host(std::string_view text);
// Code-page text to the locale's charset. For a terminal, control bytes other than LF and
// TAB are shown as their screen glyphs, never sent raw: the program's own console text holds
// no other (its lines end in LF, the usage text lines up with TABs), so a CR, BEL or ESC
// came from a name, the history or typed text. A TAB of a name cannot be told from the
// usage text's here and is sent as it is; it only moves the cursor right.
std::string to_host(std::string_view bytes, bool terminal);
// Host text (a host path or name, UTF-8 whatever the locale; text of the environment) in
// the locale's charset for a person to read, on a terminal or in a log read on one later:
// every control character visible (C0 and DEL as their screen glyphs, C1 controls and bytes
// that are not UTF-8 as U+FFFD; a character the charset lacks as '?'). Whatever this
// program writes to standard error from a name passes through here.
std::string shown(std::string_view host_text);
// The locale's charset is UTF-8 (also in the C and POSIX locales and with no locale set).
bool locale_is_utf8();
// Tests: forget the characters from_host() stood in for, and what was learnt of the locale.
void reset_text_state();

}  // namespace codepage
