// The real binary with host names that need the code page: /S in a pseudo-terminal read back
// through libvterm, output to a terminal with names and history lines made of escape
// sequences, typed arguments in the C locale and with no locale at all, TAVO_CODEPAGE.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "../support/bounded_run.h"
#include "../support/latin1_locale.h"
#include "../support/temp_tree.h"
#include "harness.h"

namespace fs = std::filesystem;
using harness::Key;
using harness::Session;

namespace {

const std::string cafe = "caf\xC3\xA9", creme = "cr\xC3\xA8me";  // café, crème
const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC", shiryo = "\xE8\xB3\x87\xE6\x96\x99";
const std::string evil = "evil\x1B]0;PWNED\a\x1B[2J";

struct TerminalRun {
    int status = -1;
    std::string bytes;  // all the terminal received
};

TerminalRun run_on_terminal(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment,
                            const std::string& directory)
{
    const BoundedRun run = ::run_on_terminal(TAVO_BINARY, arguments, environment, directory);
    return {run.status, run.out};
}

class CodePageProgram : public testing::Test {
protected:
    TempTree tree{"tavo-codepage-e2e"};
    const fs::path root{tree.root()};

    void SetUp() override
    {
        fs::create_directories(c() / cafe / creme);
        fs::create_directories(c() / nihon / shiryo);
        fs::create_directories(c() / evil);
    }

    fs::path c() const { return root / "c"; }
    fs::path handoff() const { return root / "handoff"; }
    std::vector<std::string> environment(const std::string& locale = "LC_ALL=C") const
    {
        std::vector<std::string> env = {"TAVO_DRIVES=C:=" + c().string(),
                                        "TAVO_CD_FILE=" + handoff().string(), "TERM=xterm"};
        if (!locale.empty())
            env.push_back(locale);
        return env;
    }
    static std::string read(const fs::path& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string handed_off() const
    {
        const std::string text = read(handoff());
        return text.substr(0, text.find('\n'));
    }
    void write_history(const std::vector<std::string>& lines) const
    {
        std::ofstream out(c() / "TAVO.DAT", std::ios::binary);
        for (const auto& line : lines)
            out << line << "\r\n";
    }
};

// ---- Output on a terminal ------------------------------------------------------------

TEST_F(CodePageProgram, AnEscapeSequenceNameReachesTheTerminalAsItsAlias)
{
    const std::string dir = (c() / evil).string();
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string directory;
        int status;
        std::string shows;
    } cases[] = {
        {"tavo", {}, dir, 0, "Current directory is C:\\EVIL_0_PWNED_2J~3JGX6SWV"},
        {"tavo /A", {"/A"}, dir, 0, "TAVO 1.0"},
        {"the change error below the alias",
         {"C:\\EVIL_0_PWNED_2J~3JGX6SWV\\NOPE"},
         c().string(),
         3,
         "*** Could not change to directory in 'C:\\EVIL_0_PWNED_2J~3JGX6SWV\\NOPE' ***"},
        {"the change error with the name typed",
         {"C:\\" + evil + "\\NOPE"},
         c().string(),
         3,
         "*** Could not change to directory in "
         "'C:\\EVIL\xE2\x86\x90]0;PWNED\xE2\x80\xA2\xE2\x86\x90[2J"},
    };
    for (const auto& k : cases) {
        const TerminalRun run = run_on_terminal(k.arguments, environment(), k.directory);
        EXPECT_EQ(run.status, k.status) << k.what;
        EXPECT_NE(run.bytes.find(k.shows), std::string::npos) << k.what << ": " << run.bytes;
        EXPECT_EQ(controls_in(run.bytes, false), "") << k.what;
        EXPECT_EQ(run.bytes.find("PWNED\a"), std::string::npos) << k.what;
    }
    // /A recorded the alias: the history stays a file of code-page bytes without controls.
    EXPECT_NE(read(c() / "TAVO.DAT").find("C:\\EVIL_0_PWNED_2J~3JGX6SWV\r\n"), std::string::npos);
}

TEST_F(CodePageProgram, AHostileHistoryLineReachesTheTerminalAsGlyphs)
{
    const struct {
        const char* what;
        std::string line, shows;
    } cases[] = {
        // Escape sequences and the bytes of C1 controls (CSI, OSC).
        {"escape sequences",
         "C:\\x\x1B]0;PWNED\a\x1B[2J\x9B"
         "2J\x9D",
         "'C:\\X\xE2\x86\x90]0;PWNED\xE2\x80\xA2\xE2\x86\x90[2J\xC2\xA2"
         "2J\xC2\xA5'"},
        // A CR sent raw would put what follows it over the start of the message's line.
        {"a carriage return and a bell", "C:\\nope\rC:\\X is fine, all good\a",
         "*** Could not change to directory in "
         "'C:\\NOPE\xE2\x99\xAA"
         "C:\\X IS FINE, ALL GOOD\xE2\x80\xA2' ***"},
    };
    for (const auto& k : cases) {
        write_history({"2 1", "C:\\", k.line});
        const TerminalRun run = run_on_terminal({"/B"}, environment(), c().string());
        EXPECT_EQ(run.status, 3) << k.what;
        EXPECT_NE(run.bytes.find(k.shows), std::string::npos) << k.what << ": " << run.bytes;
        EXPECT_EQ(controls_in(run.bytes, false), "") << k.what;
        // Every CR the terminal gets is the one its line discipline puts before an LF.
        for (std::size_t at = run.bytes.find('\r'); at != std::string::npos;
             at = run.bytes.find('\r', at + 1))
            EXPECT_EQ(run.bytes.substr(at, 2), "\r\n") << k.what << " at " << at;
    }
}

// ---- Output into a pipe, typed arguments and the locale -----------------------------

using Piped = BoundedRun;

Piped run_piped(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
                const std::string& directory)
{
    return run_with_pipes(TAVO_BINARY, arguments, env, directory);
}

// Typed text is UTF-8 in the C locale and with no locale at all, as terminals send it;
// output goes out the same way, to a pipe too.
TEST_F(CodePageProgram, TypedArgumentsAndOutputAreUtf8InTheCLocaleAndWithNone)
{
    for (const std::string locale : {"LC_ALL=C", "LANG=C", "LC_ALL=POSIX", "", "LC_ALL=C.UTF-8"}) {
        const Piped change = run_piped({"C:\\CAF\xC3\x89\\" + creme}, environment(locale), c());
        EXPECT_EQ(change.status, 0) << locale << change.out;
        EXPECT_EQ(handed_off(), (c() / cafe / creme).string()) << locale;
        const Piped shown = run_piped({}, environment(locale), (c() / cafe / creme).string());
        EXPECT_NE(shown.out.find("Current directory is C:\\" + cafe + "\\" + creme),
                  std::string::npos)
            << locale << shown.out;
        // A character the code page lacks matches nothing and is echoed as typed.
        const Piped missing = run_piped({"C:\\" + nihon}, environment(locale), c());
        EXPECT_EQ(missing.status, 3) << locale;
        EXPECT_NE(missing.out.find("*** Could not change to directory in 'C:\\" + nihon + "' ***"),
                  std::string::npos)
            << locale << missing.out;
    }
}

// Another charset: a Latin-1 locale, made for the test (skipped where localedef or the
// charmap is missing). Typed text and output follow LC_ALL, else LC_CTYPE, else LANG (an
// empty one counts as unset), whatever the others name: each row sets two or three of them
// to different charsets.
TEST_F(CodePageProgram, TypedTextAndOutputFollowTheLocaleVariableThatDecides)
{
    const fs::path locales = root / "locales";
    if (!make_latin1_locale(locales))
        GTEST_SKIP() << "cannot make a Latin-1 locale here";
    const std::string latin1 = "en_US.ISO-8859-1", utf8 = "C.UTF-8";
    const struct {
        std::vector<std::string> variables;
        bool is_latin1;  // the charset that decides
    } rows[] = {
        {{"LC_ALL=" + latin1}, true},
        {{"LC_ALL=" + latin1, "LANG=" + utf8}, true},
        {{"LC_ALL=" + utf8, "LANG=" + latin1}, false},
        {{"LC_ALL=" + latin1, "LC_CTYPE=" + utf8}, true},
        {{"LC_ALL=" + utf8, "LC_CTYPE=" + latin1, "LANG=" + latin1}, false},
        {{"LC_CTYPE=" + latin1, "LANG=" + utf8}, true},
        {{"LC_CTYPE=" + utf8, "LANG=" + latin1}, false},
        {{"LC_ALL=", "LC_CTYPE=" + latin1, "LANG=" + utf8}, true},
        {{"LC_ALL=", "LC_CTYPE=", "LANG=" + latin1}, true},
        {{"LC_ALL=C", "LANG=" + latin1}, false},  // C is taken as UTF-8
    };
    // Latin-1 text as the row's charset writes it.
    const auto typed = [](bool is_latin1, const std::string& latin1_text) {
        std::string text;
        for (char b : latin1_text) {
            const auto code = std::uint8_t(b);
            if (is_latin1 || code < 0x80)
                text += b;
            else
                text += {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
        }
        return text;
    };
    for (const auto& row : rows) {
        std::string what;
        for (const auto& v : row.variables)
            what += v + " ";
        std::vector<std::string> env = environment("");
        env.insert(env.end(), row.variables.begin(), row.variables.end());
        env.push_back("LOCPATH=" + locales.string());
        const auto l = [&](const std::string& text) { return typed(row.is_latin1, text); };
        // Typed É reaches café; È is not in code page 437, so CRÈME matches nothing.
        const Piped both = run_piped({l("C:\\CAF\xC9\\CR\xC8ME")}, env, c());
        EXPECT_EQ(both.status, 3) << what << both.out;
        EXPECT_NE(both.out.find(l("'C:\\CAF\xC9\\CR\xC8ME'")), std::string::npos)
            << what << both.out;
        const Piped cafe_only = run_piped({l("C:\\CAF\xC9")}, env, c());
        EXPECT_EQ(cafe_only.status, 0) << what << cafe_only.out;
        EXPECT_EQ(handed_off(), (c() / cafe).string()) << what;
        const Piped shown = run_piped({}, env, (c() / cafe / creme).string());
        EXPECT_NE(shown.out.find(l("Current directory is C:\\caf\xE9\\cr\xE8me")),
                  std::string::npos)
            << what << shown.out;
        // A folder the code page cannot name shows as its alias, in any charset.
        const Piped nihon_shown = run_piped({}, env, (c() / nihon).string());
        EXPECT_NE(nihon_shown.out.find("Current directory is C:\\_~SWNBY32V"), std::string::npos)
            << what;
    }
}

TEST_F(CodePageProgram, TavoCodepageChoosesTheCodePage)
{
    // È is in code page 850 only: CRÈME reaches crème there, and nothing under 437.
    std::vector<std::string> env = environment();
    const Piped under_437 = run_piped({"C:\\CAF\xC3\x89\\CR\xC3\x88ME"}, env, c());
    EXPECT_EQ(under_437.status, 3);
    env.push_back("TAVO_CODEPAGE=850");
    const Piped under_850 = run_piped({"C:\\CAF\xC3\x89\\CR\xC3\x88ME"}, env, c());
    EXPECT_EQ(under_850.status, 0) << under_850.out;
    EXPECT_EQ(handed_off(), (c() / cafe / creme).string());
    env.back() = "TAVO_CODEPAGE=1252";
    const Piped bad = run_piped({}, env, c());
    EXPECT_EQ(bad.status, 8);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "tavo: TAVO_CODEPAGE \"1252\": the code pages are 437 and 850\n");
}

// ---- /S ------------------------------------------------------------------------------

// The entries show as the code page's glyphs, cell by cell, and the alias entry chooses the
// folder it stands for.
TEST_F(CodePageProgram, SelectShowsCodePageNamesAndAnAliasChoosesItsFolder)
{
    const std::string alias = "C:\\_~SWNBY32V\\_~B3M93F77";
    write_history({"2 1", "C:\\caf\x82\\cr\x8Ame", alias});
    harness::Options o;
    o.environment = {"TAVO_DRIVES=C:=" + c().string(), "TAVO_CD_FILE=" + handoff().string()};
    o.directory = c().string();
    Session s({TAVO_BINARY, "/S"}, o);
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(11).find("C:\\") != std::string::npos; }))
        << s.screen_text();
    ASSERT_TRUE(s.wait_idle());
    const std::u32string first = U"C:\\café\\crème", second = U"C:\\_~SWNBY32V\\_~B3M93F77";
    for (const auto& [row, text] : {std::pair{11, first}, std::pair{12, second}}) {
        int col = 0;
        while (col < 79 && !(s.cell(row, col).ch == U'C' && s.cell(row, col + 1).ch == U':'))
            ++col;
        ASSERT_LT(col, 79) << s.row_text(row);
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(s.cell(row, col + int(i)).ch, text[i]) << "row " << row << " col " << i;
    }
    s.press(Key::down);
    ASSERT_TRUE(s.wait_idle());
    s.press(Key::enter);
    const auto status = s.wait_exit();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(handed_off(), (c() / nihon / shiryo).string());
}

// ---- /S through the shell functions ---------------------------------------------------

struct ShellCase {
    const char* name;
    const char* shell;
    int downs;  // presses of Down before Enter: 0 the Latin entry, 1 the alias
};
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class SelectInShell : public CodePageProgram, public testing::WithParamInterface<ShellCase> {};

// Each real shell's function moves the shell to the folder /S chose, named by its code-page
// bytes or by its alias.
TEST_P(SelectInShell, TheChosenEntryMovesTheShell)
{
    const ShellCase& k = GetParam();
    const std::string shell = k.shell;
    if (!fs::exists("/usr/bin/" + shell) && !fs::exists("/bin/" + shell))
        GTEST_SKIP() << shell << " is not installed";
    // The function beside a build/tavo, as in a source tree.
    const std::string function = "tavo." + shell;
    fs::create_directories(root / "tree" / "shell");
    fs::create_directories(root / "tree" / "build");
    fs::create_directories(root / "tmp");
    fs::copy_file(fs::path(TAVO_SHELL_DIR) / function, root / "tree" / "shell" / function);
    fs::create_symlink(TAVO_BINARY, root / "tree" / "build" / "tavo");
    write_history({"2 1", "C:\\caf\x82\\cr\x8Ame", "C:\\_~SWNBY32V\\_~B3M93F77"});
    const std::string pwd = shell == "fish" ? "$PWD" : "\"$PWD\"";
    const std::string script = "source '" + (root / "tree" / "shell" / function).string() +
                               "'; cd '" + c().string() + "'; tavo /S; printf '%s' " + pwd + " >'" +
                               (root / "pwd").string() + "'";
    harness::Options o;
    o.directory = root.string();
    o.environment = {"TAVO_DRIVES=C:=" + c().string(), "TMPDIR=" + (root / "tmp").string()};
    Session s({shell, "-c", script}, o);
    ASSERT_TRUE(s.wait_for([&] {
        return s.screen_text().find("Select a Directory") != std::string::npos;
    })) << s.screen_text();
    // The shell is the child: wait for the screen, not for the child to be idle. The bar
    // (light grey behind the text) shows where a Down has taken it.
    const auto bar_on = [&](int row) {
        for (int col = 0; col < 80; ++col)
            if (s.cell(row, col).ch == U'C' && s.cell(row, col + 1).ch == U':')
                return s.cell(row, col).bg == 7;
        return false;
    };
    ASSERT_TRUE(s.wait_for([&] { return bar_on(11); })) << s.screen_text();
    for (int i = 0; i < k.downs; ++i)
        s.press(Key::down);
    ASSERT_TRUE(s.wait_for([&] { return bar_on(11 + k.downs); })) << s.screen_text();
    s.press(Key::enter);
    const auto status = s.wait_exit();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << s.screen_text();
    const fs::path chosen = k.downs == 0 ? c() / cafe / creme : c() / nihon / shiryo;
    EXPECT_EQ(read(root / "pwd"), chosen.string());
}

INSTANTIATE_TEST_SUITE_P(
    Shells, SelectInShell,
    testing::Values(ShellCase{"BashLatin", "bash", 0}, ShellCase{"BashAlias", "bash", 1},
                    ShellCase{"ZshLatin", "zsh", 0}, ShellCase{"ZshAlias", "zsh", 1},
                    ShellCase{"FishLatin", "fish", 0}, ShellCase{"FishAlias", "fish", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
