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

bool utf8_next(std::string_view text, std::size_t& at, char32_t& c)
{
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    const std::uint8_t first = byte(at);
    int length = first < 0x80                    ? 1
                 : first >= 0xC2 && first < 0xE0 ? 2
                 : first >= 0xE0 && first < 0xF0 ? 3
                 : first >= 0xF0 && first < 0xF5 ? 4
                                                 : 0;
    if (length == 0 || at + std::size_t(length) > text.size()) {
        ++at;
        return false;
    }
    c = length == 1 ? first : first & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + std::size_t(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return false;
        }
        c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++at;
        return false;
    }
    at += std::size_t(length);
    return true;
}

void utf8_append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool name_to_bytes(std::string_view host_name, std::string& bytes)
{
    bytes.clear();
    for (std::size_t at = 0; at < host_name.size();) {
        if (std::uint8_t(host_name[at]) < 0x80) {  // ASCII: the common case, no decoding
            const char c = host_name[at++];
            if (c < 0x20 || c == 0x7F)
                return false;
            bytes += c;
            continue;
        }
        char32_t c;
        if (!utf8_next(host_name, at, c))
            return false;
        const int code = byte_for(c);
        if (code < 0)
            return false;
        bytes += char(code);
    }
    return true;
}

bool bytes_to_name(std::string_view bytes, std::string& host_name)
{
    host_name.clear();
    for (char b : bytes) {
        const std::uint8_t code = std::uint8_t(b);
        if (code < 0x20 || code == 0x7F)
            return false;
        if (code < 0x80)
            host_name += b;
        else
            utf8_append(host_name, glyph(code));
    }
    return true;
}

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
