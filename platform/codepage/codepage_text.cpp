// Text crossing between the code page and the host: host names, which Linux holds as UTF-8
// bytes whatever the locale, and typed text and console output, which are in the locale's
// charset (UTF-8 in the C and POSIX locales too: it is what terminals send).
#include <langinfo.h>

#include <array>
#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "codepage.h"

namespace codepage {

namespace {

// ---- The locale's charset ----

enum class Charset { unknown, utf8, other };
Charset charset = Charset::unknown;

bool names_utf8(const char* name)
{
    std::string lower;
    for (const char* p = name; *p; ++p)
        lower += char(std::tolower(static_cast<unsigned char>(*p)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Read from the environment as setlocale() would, without loading a locale for the common
// cases; only another charset (ISO 8859-1, say) needs the C library's conversion.
Charset learn_charset()
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || names_utf8(name))
        return Charset::utf8;
    if (!std::setlocale(LC_CTYPE, ""))
        return Charset::utf8;  // not installed: the C locale, taken as UTF-8
    return names_utf8(nl_langinfo(CODESET)) ? Charset::utf8 : Charset::other;
}

Charset host_charset()
{
    if (charset == Charset::unknown)
        charset = learn_charset();
    return charset;
}

// ---- Stand-ins for typed characters the code page lacks ----

// Control bytes that no name holds and that have no meaning of their own in a path or a
// text file (not TAB, LF, CR, ^Z, ESC, BEL, backspace, vertical tab or form feed).
constexpr std::array<std::uint8_t, 23> stand_in_bytes = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1C, 0x1D, 0x1E, 0x1F, 0x7F,
};
static_assert(stand_in_bytes.size() == 23);
std::array<char32_t, 256> stood_in_for{};  // by byte; 0 where the byte stands for nothing

// The byte that stands for `c`: the one already chosen, else a free one not written
// literally in `text`. When all are taken the last stands for the replacement character.
std::uint8_t stand_in(char32_t c, std::string_view text)
{
    for (std::uint8_t b : stand_in_bytes)
        if (stood_in_for[b] == c)
            return b;
    for (std::uint8_t b : stand_in_bytes)
        if (stood_in_for[b] == 0 && text.find(char(b)) == std::string_view::npos) {
            stood_in_for[b] = c;
            return b;
        }
    stood_in_for[stand_in_bytes.back()] = 0xFFFD;
    return stand_in_bytes.back();
}

// One character of typed text, or 0xFFFFFFFF for a byte the charset cannot decode.
constexpr char32_t undecodable = 0xFFFFFFFF;
char32_t next_typed(std::string_view text, std::size_t& at, std::mbstate_t& state)
{
    char32_t c;
    if (std::uint8_t(text[at]) < 0x80)
        return char32_t(std::uint8_t(text[at++]));
    if (host_charset() == Charset::utf8)
        return utf8_next(text, at, c) ? c : undecodable;
    wchar_t w;
    const std::size_t n = std::mbrtowc(&w, text.data() + at, text.size() - at, &state);
    if (n == 0 || n > text.size() - at) {
        state = std::mbstate_t{};
        ++at;
        return undecodable;
    }
    at += n;
    return char32_t(w);
}

void append_host(std::string& out, char32_t c)
{
    if (host_charset() == Charset::utf8) {
        utf8_append(out, c);
        return;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(bytes, wchar_t(c), &state);
    if (n == std::size_t(-1))
        out += '?';
    else
        out.append(bytes, n);
}

bool is_c1(char32_t c) { return c >= 0x80 && c < 0xA0; }

// The one place that decides what a terminal gets for a character: with `visible`, a C0
// control or DEL is its screen glyph and a C1 control U+FFFD, so nothing reaches the
// terminal as a control sequence; without it, the character itself.
void append_shown(std::string& out, char32_t c, bool visible)
{
    if (visible && (c < 0x20 || c == 0x7F))
        append_host(out, glyph(std::uint8_t(c)));
    else if (visible && is_c1(c))
        append_host(out, 0xFFFD);
    else
        append_host(out, c);
}

}  // namespace

bool locale_is_utf8() { return host_charset() == Charset::utf8; }

std::string from_host(std::string_view text)
{
    std::string bytes;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = next_typed(text, at, state);
        if (c < 0x80) {  // ASCII and typed control characters stay what they are
            bytes += char(c);
            continue;
        }
        const int code = c == undecodable ? -1 : byte_for(c);
        if (code >= 0)
            bytes += char(code);
        else
            bytes += char(stand_in(c == undecodable ? char32_t(0xFFFD) : c, text));
    }
    return bytes;
}

std::string to_host(std::string_view bytes, bool terminal)
{
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const std::uint8_t code = std::uint8_t(b);
        if (code >= 0x20 && code < 0x7F)
            out += b;
        else if (code < 0x80 && stood_in_for[code] != 0)
            append_shown(out, stood_in_for[code], terminal);  // as typed, C1 shown not obeyed
        else if (code >= 0x80)
            append_host(out, glyph(code));
        else
            append_shown(out, code, terminal && b != '\n' && b != '\t');
    }
    return out;
}

std::string shown(std::string_view host_text)
{
    std::string out;
    out.reserve(host_text.size());
    for (std::size_t at = 0; at < host_text.size();) {
        char32_t c = std::uint8_t(host_text[at]);
        if (c < 0x80)
            ++at;
        else if (!utf8_next(host_text, at, c))
            c = 0xFFFD;  // a byte that is not UTF-8: no character of the name to show
        append_shown(out, c, true);
    }
    return out;
}

void reset_text_state()
{
    charset = Charset::unknown;
    stood_in_for.fill(0);
}

}  // namespace codepage
