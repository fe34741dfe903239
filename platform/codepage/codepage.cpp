// The code page tables and the case pairs they hold.
//
// 80h-FFh of each table are the Unicode Consortium's mapping files for the two code pages
// (Public/MAPPINGS/VENDORS/MICSFT/PC/CP437.TXT and CP850.TXT), which IBM's code page charts
// agree with; 20h-7Eh are ASCII in both. 00h-1Fh and 7Fh hold the glyphs the PC's character
// generator draws for those codes (the smileys, card suits and arrows, the house), as the
// screen shows them; no name and no typed character is ever made of those bytes.
#include "codepage.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace codepage {
namespace {

using Half = std::array<char32_t, 128>;

// 00h-1Fh on screen: the character generator's glyphs.
constexpr std::array<char32_t, 32> control_glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
static_assert(control_glyphs.size() == 32);

constexpr Half cp437_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
static_assert(cp437_high.size() == 128);

constexpr Half cp850_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
static_assert(cp850_high.size() == 128);

constexpr std::array<char32_t, 256> whole(const Half& high)
{
    std::array<char32_t, 256> t{};
    for (int code = 0; code < 32; ++code)
        t[code] = control_glyphs[code];
    for (int code = 0x20; code < 0x7F; ++code)
        t[code] = char32_t(code);
    t[0x7F] = 0x2302;  // the house
    for (int code = 0; code < 128; ++code)
        t[0x80 + code] = high[code];
    return t;
}

// The bytes 80h-FFh of a code page ordered by their character, for byte_for().
using Reverse = std::array<std::pair<char32_t, std::uint8_t>, 128>;
constexpr Reverse reverse_of(const Half& high)
{
    Reverse r{};
    for (int code = 0; code < 128; ++code)
        r[code] = {high[code], std::uint8_t(0x80 + code)};
    for (std::size_t i = 1; i < r.size(); ++i)  // insertion sort: constexpr and small
        for (std::size_t j = i; j > 0 && r[j].first < r[j - 1].first; --j)
            std::swap(r[j], r[j - 1]);
    return r;
}

constexpr int lookup(const Reverse& r, char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return int(c);
    std::size_t low = 0, high = r.size();
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        if (r[middle].first < c)
            low = middle + 1;
        else
            high = middle;
    }
    return low < r.size() && r[low].first == c ? r[low].second : -1;
}

}  // namespace

// ---- Unicode case pairs (UnicodeData.txt, simple mappings, for Latin and Greek) ------
// Constant expressions, so that the case tables of the code pages below are made by the
// compiler and cost nothing at start.

namespace {

constexpr char32_t lower_of(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3A9 && c != 0x3A2))
        return c + 0x20;
    bool even_upper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((even_upper && c % 2 == 0 && c != 0x130) || (odd_upper && c % 2 == 1))
        return c + 1;
    if (c == 0x178)
        return 0xFF;
    if (c == 0x130)
        return U'i';
    if (c == 0x191)
        return 0x192;
    return c;
}

constexpr char32_t upper_of(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2))
        return c - 0x20;
    bool even_lower = (c >= 0x101 && c <= 0x138) || (c >= 0x14B && c <= 0x178);
    bool odd_lower = (c >= 0x13A && c <= 0x149) || (c >= 0x17A && c <= 0x17F);
    if ((even_lower && c % 2 == 1 && c != 0x131 && c != 0x138) ||
        (odd_lower && c % 2 == 0 && c != 0x149))
        return c - 1;
    switch (c) {
    case 0xB5: return 0x39C;
    case 0xFF: return 0x178;
    case 0x131: return U'I';
    case 0x17F: return U'S';
    case 0x192: return 0x191;
    case 0x3C2: return 0x3A3;
    default: return c;
    }
}

// Lower-case partner of each byte whose pair both lies in the code page: simple mappings
// that go both ways (ı's upper case is I, but I's lower case is i: not a pair).
constexpr std::array<std::uint8_t, 256> fold_table(const std::array<char32_t, 256>& unicode,
                                                   const Reverse& reverse)
{
    std::array<std::uint8_t, 256> t{};
    for (int code = 0; code < 256; ++code) {
        t[code] = std::uint8_t(code);
        const char32_t c = unicode[code];
        const char32_t lower = lower_of(c);
        const int partner = code >= 0x20 && code != 0x7F ? lookup(reverse, lower) : -1;
        if (lower != c && upper_of(lower) == c && partner >= 0)
            t[code] = std::uint8_t(partner);
    }
    return t;
}

struct Page {
    const Table* table;
    Reverse reverse;
    std::array<std::uint8_t, 256> fold;
};

constexpr Reverse cp437_reverse = reverse_of(cp437_high);
constexpr Reverse cp850_reverse = reverse_of(cp850_high);

}  // namespace

namespace {
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
constexpr bool no_control_glyphs(const std::array<char32_t, 256>& t)
{
    for (char32_t c : t)
        if (is_control(c))
            return false;
    return true;
}
constexpr std::array<char32_t, 256> cp437_whole = whole(cp437_high);
constexpr std::array<char32_t, 256> cp850_whole = whole(cp850_high);
// No byte of video memory or of a name can reach the host as a control character.
static_assert(no_control_glyphs(cp437_whole) && no_control_glyphs(cp850_whole));
}  // namespace

const Table cp437 = {437, cp437_whole};
const Table cp850 = {850, cp850_whole};

namespace {

constexpr Page page_437{&cp437, cp437_reverse, fold_table(cp437_whole, cp437_reverse)};
constexpr Page page_850{&cp850, cp850_reverse, fold_table(cp850_whole, cp850_reverse)};

const Page* current = nullptr;

const Page& page() { return current ? *current : page_437; }
const Page& page_of(const Table& table) { return &table == &cp850 ? page_850 : page_437; }

}  // namespace

const Table& active() { return *page().table; }

bool select(int number)
{
    if (number == 437)
        current = &page_437;
    else if (number == 850)
        current = &page_850;
    else
        return false;
    return true;
}

bool select_from_environment(std::string& error)
{
    current = nullptr;
    const char* value = std::getenv("TAVO_CODEPAGE");
    if (!value)
        return true;
    const std::string text = value;
    if (text == "437" || text == "850")
        return select(std::atoi(value));
    error = "TAVO_CODEPAGE \"" + shown(text) + "\": the code pages are 437 and 850";
    return false;
}

int byte_for(char32_t c) { return lookup(page().reverse, c); }

int byte_in(const Table& table, char32_t c) { return lookup(page_of(table).reverse, c); }

std::uint8_t fold(std::uint8_t code) { return page().fold[code]; }

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto& t = page().fold;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (t[std::uint8_t(a[i])] != t[std::uint8_t(b[i])])
            return false;
    return true;
}

}  // namespace codepage
