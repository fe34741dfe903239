// Host names as UTF-8 and as code-page bytes: the Unicode side of the code page that every
// back end shares (it calls nothing of the host).
#include "codepage.h"

namespace codepage {

// `at` must be below text.size(), since the first byte is read unchecked. On failure `c` may hold
// a partial value, so use it only after true.
bool utf8_next(std::string_view text, std::size_t& at, char32_t& c)
{
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    const std::uint8_t first = byte(at);
    // 80h-BFh only continue a character, C0h and C1h could only start overlong forms, and F5h up
    // would pass U+10FFFF: length 0 refuses them all.
    int length = first < 0x80                    ? 1
                 : first >= 0xC2 && first < 0xE0 ? 2
                 : first >= 0xE0 && first < 0xF0 ? 3
                 : first >= 0xF0 && first < 0xF5 ? 4
                                                 : 0;
    if (length == 0 || at + std::size_t(length) > text.size()) {
        ++at;
        return false;
    }
    // The mask strips the length bits: E2h of three bytes leaves 2, and 8Ch, 82h then build 2302h.
    c = length == 1 ? first : first & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + std::size_t(i));
        if ((next & 0xC0) != 0x80) {
            // Only the first byte is skipped, so the byte that broke the sequence is tried next as
            // a start.
            ++at;
            return false;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Smallest value needing each length: E0h 80h 80h decodes to 0, below 800h, and is refused.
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

// On false `bytes` keeps the part converted so far; an empty name succeeds.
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
        // Depends on the active page: U+00C1 is B5h in 850 but has no byte in 437.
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

}  // namespace codepage
