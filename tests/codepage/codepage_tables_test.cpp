// The code page tables against independent samples (the published mapping as the C
// library's iconv has it, and spot samples per range), their case pairs against the C
// library's towlower/towupper, UTF-8 decoding, and typed text and console output crossing
// the boundary.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

#include <unistd.h>

#include "../support/latin1_locale.h"
#include "../support/temp_tree.h"
#include "codepage.h"

namespace {

using codepage::Table;

// What iconv on this machine makes of the bytes 20h-7Eh and 80h-FFh of a code page, as
// Unicode; empty when iconv or the code page is missing.
std::u32string iconv_reference(int number)
{
    char in_name[] = "/tmp/tavo-cp.XXXXXX";
    int fd = ::mkstemp(in_name);
    std::string bytes;
    for (int code = 0x20; code < 0x100; ++code)
        if (code != 0x7F)
            bytes += char(code);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        return {};
    ::close(fd);
    const std::string command =
        "iconv -f CP" + std::to_string(number) + " -t UTF-32LE " + in_name + " 2>/dev/null";
    std::u32string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        unsigned char c[4];
        while (std::fread(c, 1, 4, pipe) == 4)
            out += char32_t(c[0] | c[1] << 8 | c[2] << 16 | unsigned(c[3]) << 24);
        ::pclose(pipe);
    }
    ::unlink(in_name);
    return out.size() == bytes.size() ? out : std::u32string{};
}

class Tables : public testing::TestWithParam<const Table*> {};

TEST_P(Tables, AgreeWithIconvOnEveryCharacterByte)
{
    const Table& t = *GetParam();
    const std::u32string reference = iconv_reference(t.number);
    if (reference.empty())
        GTEST_SKIP() << "iconv has no CP" << t.number;
    std::size_t i = 0;
    for (int code = 0x20; code < 0x100; ++code) {
        if (code == 0x7F)
            continue;
        EXPECT_EQ(std::uint32_t(t.unicode[code]), std::uint32_t(reference[i++]))
            << "CP" << t.number << " byte " << std::hex << code;
    }
}

TEST_P(Tables, ControlCodesShowTheCharacterGeneratorGlyphs)
{
    const Table& t = *GetParam();
    const struct {
        int code;
        char32_t glyph;
    } cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
                 {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}};
    for (const auto& c : cases)
        EXPECT_EQ(t.unicode[c.code], c.glyph) << std::hex << c.code;
}

INSTANTIATE_TEST_SUITE_P(CodePages, Tables, testing::Values(&codepage::cp437, &codepage::cp850),
                         [](const auto& info) {
                             return "CP" + std::to_string(info.param->number);
                         });

// Spot samples of each range, from the published charts, where the two code pages differ.
TEST(Tables, SamplesPerRange)
{
    const struct {
        int code;
        char32_t cp437, cp850;
    } cases[] = {
        {0x41, U'A', U'A'},           {0x7E, U'~', U'~'},           {0x80, U'Ç', U'Ç'},
        {0x82, U'é', U'é'},           {0x9B, U'¢', U'ø'},           {0x9D, U'¥', U'Ø'},
        {0x9E, U'\u20A7', U'×'},      {0xA9, U'\u2310', U'®'},      {0xB5, U'\u2561', U'Á'},
        {0xBA, U'\u2551', U'\u2551'}, {0xC6, U'\u255E', U'ã'},      {0xC9, U'\u2554', U'\u2554'},
        {0xD5, U'\u2552', U'\u0131'}, {0xE0, U'\u03B1', U'Ó'},      {0xE1, U'ß', U'ß'},
        {0xE4, U'\u03A3', U'õ'},      {0xF0, U'\u2261', U'\u00AD'}, {0xF2, U'\u2265', U'\u2017'},
        {0xFE, U'\u25A0', U'\u25A0'}, {0xFF, U'\u00A0', U'\u00A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codepage::cp437.unicode[c.code], c.cp437) << std::hex << c.code;
        EXPECT_EQ(codepage::cp850.unicode[c.code], c.cp850) << std::hex << c.code;
    }
}

// ---- The active code page -------------------------------------------------------------

TEST(ActiveCodePage, ChosenByTavoCodepage)
{
    const struct {
        const char* value;
        bool good;
        int number;
    } cases[] = {{nullptr, true, 437}, {"437", true, 437},    {"850", true, 850},  {"", false, 437},
                 {"852", false, 437},  {"cp850", false, 437}, {"850 ", false, 437}};
    for (const auto& c : cases) {
        if (c.value)
            ::setenv("TAVO_CODEPAGE", c.value, 1);
        else
            ::unsetenv("TAVO_CODEPAGE");
        std::string error;
        EXPECT_EQ(codepage::select_from_environment(error), c.good) << (c.value ? c.value : "-");
        EXPECT_EQ(codepage::active().number, c.number);
        if (!c.good) {
            EXPECT_EQ(error, std::string("TAVO_CODEPAGE \"") + c.value +
                                 "\": the code pages are 437 and 850");
        }
    }
    ::unsetenv("TAVO_CODEPAGE");
}

TEST(ActiveCodePage, ByteForACharacterFollowsIt)
{
    const struct {
        char32_t c;
        int cp437, cp850;
    } cases[] = {
        {U'a', 'a', 'a'},    {U'é', 0x82, 0x82},  {U'ø', -1, 0x9B},        {U'¢', 0x9B, 0xBD},
        {U'Σ', 0xE4, -1},    {U'ã', -1, 0xC6},    {U'\u00A0', 0xFF, 0xFF}, {U'日', -1, -1},
        {U'€', -1, -1},      {U'\x1B', -1, -1},   {U'\x7F', -1, -1},       {U'\u263A', -1, -1},
        {U'\u2302', -1, -1}, {U'\u0085', -1, -1},
    };
    for (const auto& c : cases) {
        codepage::select(437);
        EXPECT_EQ(codepage::byte_for(c.c), c.cp437) << std::hex << std::uint32_t(c.c);
        codepage::select(850);
        EXPECT_EQ(codepage::byte_for(c.c), c.cp850) << std::hex << std::uint32_t(c.c);
    }
    codepage::select(437);
}

// ---- Case pairs -----------------------------------------------------------------------

TEST(CasePairs, SamplesPerCodePage)
{
    const struct {
        int page;
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {437, "CAF\x90", "caf\x82", true},  // É é
        {437, "\xA5", "\xA4", true},        // Ñ ñ
        {437, "\xE4", "\xE5", true},        // Σ σ
        {437, "\xE8", "\xED", true},        // Φ φ
        {437, "\x98", "Y", false},          // ÿ: Ÿ is not in code page 437
        {437, "\xE1", "SS", false},         // ß has no simple upper case
        {437, "\xE2", "\xE3", false},       // Γ π: different letters
        {437, "K", "k", true},
        {437, "[", "{", false},       // ASCII folding only for letters
        {850, "\xC7", "\xC6", true},  // Ã ã
        {850, "\x9D", "\x9B", true},  // Ø ø
        {850, "\xE8", "\xE7", true},  // Þ þ
        {850, "\xD4", "\x8A", true},  // È è
        {850, "\xD5", "I", false},    // ı: its upper case I lowers to i
        {850, "\xD5", "i", false},
        {850, "\xE6", "\xE6", true},  // µ matches itself only
        {850, "\x98", "Y", false},    // ÿ alone
    };
    for (const auto& c : cases) {
        codepage::select(c.page);
        EXPECT_EQ(codepage::same_ignoring_case(c.a, c.b), c.same) << c.page << " " << c.a;
    }
    codepage::select(437);
}

// Every byte's partner against the C library: a pair exists where towlower and towupper
// map the two characters onto each other and both are in the code page.
TEST(CasePairs, AgreeWithTheCLibrary)
{
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int page : {437, 850}) {
        codepage::select(page);
        for (int code = 0x20; code < 0x100; ++code) {
            if (code == 0x7F)
                continue;
            const char32_t c = codepage::glyph(std::uint8_t(code));
            const char32_t lower = char32_t(std::towlower(wint_t(c)));
            const bool pair = lower != c && char32_t(std::towupper(wint_t(lower))) == c &&
                              codepage::byte_for(lower) >= 0;
            const int expected = pair ? codepage::byte_for(lower) : code;
            EXPECT_EQ(codepage::fold(std::uint8_t(code)), expected)
                << "CP" << page << " byte " << std::hex << code;
        }
    }
    codepage::select(437);
    std::setlocale(LC_CTYPE, "C");
}

// ---- UTF-8 ----------------------------------------------------------------------------

TEST(Utf8, DecodingRefusesWhatIsNotUtf8)
{
    const struct {
        const char* bytes;
        bool good;
        char32_t c;
    } cases[] = {
        {"A", true, U'A'},
        {"\xC3\xA9", true, U'é'},
        {"\xE6\x97\xA5", true, U'日'},
        {"\xF0\x9F\x98\x80", true, U'\U0001F600'},
        {"\xE9", false, 0},
        {"\xC3", false, 0},
        {"\xC0\xAF", false, 0},
        {"\xE0\x80\xAF", false, 0},
        {"\xED\xA0\x80", false, 0},
        {"\xF4\x90\x80\x80", false, 0},
        {"\x80", false, 0},
        {"\xC3\x28", false, 0},
    };
    for (const auto& c : cases) {
        std::size_t at = 0;
        char32_t got = 0;
        EXPECT_EQ(codepage::utf8_next(c.bytes, at, got), c.good) << c.bytes;
        if (c.good) {
            EXPECT_EQ(got, c.c);
            EXPECT_EQ(at, std::strlen(c.bytes));
            std::string back;
            codepage::utf8_append(back, got);
            EXPECT_EQ(back, c.bytes);
        } else {
            EXPECT_EQ(at, 1u);  // one byte at a time past what is not UTF-8
        }
    }
}

// ---- Text crossing the boundary ---------------------------------------------------------

class Boundary : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"})
            ::unsetenv(v);
        ::setenv("LC_ALL", "C", 1);
        codepage::select(437);
        codepage::reset_text_state();
    }
    void TearDown() override
    {
        codepage::reset_text_state();
        codepage::select(437);
    }
};

// The C and POSIX locales, or none at all, mean UTF-8: what terminals and file names are.
TEST_F(Boundary, TheCLocaleAndNoLocaleAreUtf8)
{
    for (const char* value : {"C", "POSIX", "C.UTF-8", "en_US.utf8", ""}) {
        ::setenv("LC_ALL", value, 1);
        codepage::reset_text_state();
        EXPECT_TRUE(codepage::locale_is_utf8()) << value;
        EXPECT_EQ(codepage::from_host("Caf\xC3\xA9"), "Caf\x82") << value;
    }
    ::unsetenv("LC_ALL");
    codepage::reset_text_state();
    EXPECT_TRUE(codepage::locale_is_utf8());
}

// LC_ALL decides, else LC_CTYPE, else LANG; an empty one counts as unset. Each row sets
// them to different charsets, so a look at the wrong one shows. Typed text, console
// output and host names on standard error all follow the one that decides.
TEST_F(Boundary, TheLocaleVariableThatDecidesIsTheFirstSet)
{
    TempTree tree("tavo-codepage-locale");
    if (!make_latin1_locale(tree.root()))
        GTEST_SKIP() << "cannot make a Latin-1 locale here";
    ::setenv("LOCPATH", tree.root().c_str(), 1);
    const char* latin1 = "en_US.ISO-8859-1";
    const char* utf8 = "C.UTF-8";
    const struct {
        const char *lc_all, *lc_ctype, *lang;  // nullptr: unset
        bool is_latin1;
    } rows[] = {
        {utf8, nullptr, latin1, false},   {latin1, nullptr, utf8, true},
        {utf8, latin1, nullptr, false},   {latin1, utf8, nullptr, true},
        {utf8, latin1, latin1, false},    {nullptr, latin1, utf8, true},
        {nullptr, utf8, latin1, false},   {"", latin1, utf8, true},
        {"", "", latin1, true},           {"", "", utf8, false},
        {"C", nullptr, latin1, false},  // C is taken as UTF-8
        {"POSIX", latin1, latin1, false},
    };
    for (const auto& row : rows) {
        const auto put = [](const char* name, const char* value) {
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        };
        put("LC_ALL", row.lc_all);
        put("LC_CTYPE", row.lc_ctype);
        put("LANG", row.lang);
        codepage::reset_text_state();
        const std::string what = std::string("LC_ALL=") + (row.lc_all ? row.lc_all : "(unset)") +
                                 " LC_CTYPE=" + (row.lc_ctype ? row.lc_ctype : "(unset)") +
                                 " LANG=" + (row.lang ? row.lang : "(unset)");
        const std::string typed = row.is_latin1 ? "caf\xE9" : "caf\xC3\xA9";
        EXPECT_EQ(codepage::locale_is_utf8(), !row.is_latin1) << what;
        EXPECT_EQ(codepage::from_host(typed), "caf\x82") << what;
        EXPECT_EQ(codepage::to_host("caf\x82", false), typed) << what;
        EXPECT_EQ(codepage::shown("caf\xC3\xA9"), typed) << what;
    }
    ::unsetenv("LOCPATH");
    std::setlocale(LC_CTYPE, "C");
}

TEST_F(Boundary, TypedTextBecomesCodePageBytesAndEchoesAsTyped)
{
    const std::string typed = "C:\\Caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC\\\xC3\xA9\xE2\x82\xAC";
    const std::string bytes = codepage::from_host(typed);
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes.substr(0, 8), "C:\\Caf\x82\\");
    // 日 and 本 stand as two different control bytes, never as '?' or '*'.
    for (std::size_t i : {8u, 9u, 12u}) {
        const auto b = std::uint8_t(bytes[i]);
        EXPECT_TRUE(b < 0x20 || b == 0x7F) << i;
        EXPECT_NE(b, '\r');
        EXPECT_NE(b, '\n');
        EXPECT_NE(b, 0x1B);
        EXPECT_NE(b, 0x1A);
    }
    EXPECT_NE(bytes[8], bytes[9]);
    EXPECT_EQ(bytes[11], '\x82');
    EXPECT_EQ(codepage::to_host(bytes, false), typed);
    EXPECT_EQ(codepage::to_host(bytes, true), typed);
    // The same character typed again stands as the same byte.
    EXPECT_EQ(codepage::from_host("\xE6\x97\xA5"), bytes.substr(8, 1));
}

// A control byte typed literally keeps its meaning: no stand-in takes its value, wherever in
// the text it comes.
TEST_F(Boundary, ALiteralControlByteIsNeverAStandIn)
{
    const std::string typed = "\x01\x02\xE6\x97\xA5";  // 01h and 02h, then 日
    const std::string bytes = codepage::from_host(typed);
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_NE(bytes[2], '\x01');
    EXPECT_NE(bytes[2], '\x02');
    EXPECT_EQ(codepage::to_host(bytes, false), typed);
}

TEST_F(Boundary, OutputToATerminalShowsControlBytesAsGlyphs)
{
    const struct {
        std::string bytes;
        std::string pipe, terminal;
    } cases[] = {
        {"caf\x82", "caf\xC3\xA9", "caf\xC3\xA9"},
        // LF and TAB as sent; CR as ♪ (it would start the line again, and what follows
        // would overwrite it), BEL as •.
        {"a\r\n\tb\a", "a\r\n\tb\a", "a\xE2\x99\xAA\n\tb\xE2\x80\xA2"},
        {"\x1B]0;X\a", "\x1B]0;X\a", "\xE2\x86\x90]0;X\xE2\x80\xA2"},  // ESC as ←
        {"\b\v\f\x0E", "\b\v\f\x0E", "\xE2\x97\x98\xE2\x99\x82\xE2\x99\x80\xE2\x99\xAB"},
        {"\x1B[2J", "\x1B[2J", "\xE2\x86\x90[2J"},
        {"\x9B", "\xC2\xA2", "\xC2\xA2"},  // CSI byte: ¢ in CP437
        {std::string("\x00\x7F", 2), std::string("\x00\x7F", 2), " \xE2\x8C\x82"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codepage::to_host(c.bytes, false), c.pipe);
        EXPECT_EQ(codepage::to_host(c.bytes, true), c.terminal);
    }
}

// Host text for a person to read: every control character visible, whatever the stream.
TEST_F(Boundary, HostTextIsShownWithEveryControlVisible)
{
    const struct {
        std::string host, shown;
    } cases[] = {
        {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},  // UTF-8 as it is
        {"x';$(touch y)", "x';$(touch y)"},
        {"\x1B]0;X\a\x1B[2J", "\xE2\x86\x90]0;X\xE2\x80\xA2\xE2\x86\x90[2J"},  // ESC ←, BEL •
        {"a\nb\rc\td\x7F", "a\xE2\x97\x99"
                           "b\xE2\x99\xAA"
                           "c\xE2\x97\x8B"
                           "d\xE2\x8C\x82"},
        {"\xC2\x9B"
         "2J\xC2\x9D",
         "\xEF\xBF\xBD"
         "2J\xEF\xBF\xBD"},  // C1 CSI, OSC
        {"\x9B"
         "2J",
         "\xEF\xBF\xBD"
         "2J"},                                    // CSI byte, not UTF-8
        {"caf\xE9", "caf\xEF\xBF\xBD"},            // Latin-1, not UTF-8
        {"\xE6\x97", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
        {"\xC0\x9B", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong CSI
    };
    for (const auto& c : cases)
        EXPECT_EQ(codepage::shown(c.host), c.shown) << c.host;
}

TEST_F(Boundary, ATypedC1ControlIsNotSentToATerminal)
{
    const std::string bytes = codepage::from_host("x\xC2\x9B"
                                                  "2J");
    EXPECT_EQ(codepage::to_host(bytes, false), "x\xC2\x9B"
                                               "2J");
    EXPECT_EQ(codepage::to_host(bytes, true), "x\xEF\xBF\xBD"
                                              "2J");
}

TEST_F(Boundary, TextNotUtf8IsStoodInForLikeAMissingCharacter)
{
    const std::string bytes = codepage::from_host("latin\xE9");
    ASSERT_EQ(bytes.size(), 6u);
    EXPECT_LT(std::uint8_t(bytes[5]), 0x20);
    EXPECT_EQ(codepage::to_host(bytes, false), "latin\xEF\xBF\xBD");
}

}  // namespace
