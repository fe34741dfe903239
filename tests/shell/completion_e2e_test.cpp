// Tab after tavo in real interactive bash, zsh (its completion system) and fish, in a
// pseudo-terminal read through libvterm: each shell loads the function of a source tree,
// which loads the completion beside it; a word is typed, Tab pressed, and the command line
// must read as the shell quotes the completed DOS path, with the cursor at its end. Also a
// day with two folders whose names are equal ignoring case, through each shell's function:
// host paths, /B, tavo -, the pick list of /S, Tab, and the DOS path that names both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "harness.h"

namespace fs = std::filesystem;
using harness::Key;
using harness::Session;

namespace {

struct Tab {
    const char* typed;     // after "tavo "
    const char* expected;  // the command line after Tab, after "tavo "
};

struct Shell {
    const char* name;
    std::vector<std::string> argv;
    const char* setup;  // run at the first prompt; SOURCE stands for the function's file
    std::vector<Tab> tabs;
    const char* file = nullptr;   // the function's file, when not tavo.NAME
    const char* label = nullptr;  // the test's name, when not the shell's
};
void PrintTo(const Shell& s, std::ostream* os) { *os << (s.label ? s.label : s.name); }

const std::string prompt = "$ ";

bool shows(const Session& s, const std::string& text)
{
    return s.screen_text().find(text) != std::string::npos;
}

// The row the cursor is on reads `line` and the cursor is at its end.
bool line_is(const Session& s, const std::string& line)
{
    const harness::Position at = s.cursor();
    const std::string shown = line.substr(0, line.find_last_not_of(' ') + 1);  // as row_text
    return s.row_text(at.row) == shown && at.col == int(line.size());
}

// A throwaway user whose home is `home`, for ~user/ (as root only; removed at the end).
class OtherUser {
public:
    explicit OtherUser(const fs::path& home)
    {
        if (::geteuid() != 0 || ::system("command -v useradd >/dev/null 2>&1") != 0)
            return;
        const std::string candidate = "tavoc" + std::to_string(::getpid());
        const std::string command = "useradd -M -d '" + home.string() + "' -s /bin/false " +
                                    candidate + " >/dev/null 2>&1";
        if (::system(command.c_str()) == 0)
            name = candidate;
    }
    ~OtherUser()
    {
        if (!name.empty())
            (void)::system(("userdel " + name + " >/dev/null 2>&1").c_str());
    }
    std::string name;  // empty: none could be made
};

// `text` with USER standing for the other user's name.
std::string with_user(std::string text, const std::string& user)
{
    if (auto at = text.find("USER"); at != std::string::npos)
        text.replace(at, 4, user);
    return text;
}

class CompletionInShell : public ::testing::TestWithParam<Shell> {
protected:
    TempTree tree{"tavo-complete"};
    const fs::path root{tree.root()};

    void SetUp() override
    {
        for (const char* dir : {"tree/shell/completion", "tree/build", "c/src", "c/Sources",
                                "c/my dir", "d/work", "tmp", "home/Website", "c/Projects 2024/x",
                                "home/projects"})
            fs::create_directories(root / dir);
        for (const char* file : {"tavo.bash", "tavo.zsh", "tavo.fish", "tavo.sh", "tavo.elv",
                                 "tavo.xsh",
                                 "completion/tavo.bash", "completion/_tavo",
                                 "completion/tavo.fish", "completion/tavo.yash"})
            fs::copy_file(fs::path(TAVO_SHELL_DIR) / file, root / "tree" / "shell" / file);
        fs::create_symlink(TAVO_BINARY, root / "tree" / "build" / "tavo");
        // elvish's module path (XDG_CONFIG_HOME is home).
        fs::create_directories(root / "home" / "elvish" / "lib");
        fs::create_symlink(root / "tree" / "shell" / "tavo.elv",
                           root / "home" / "elvish" / "lib" / "tavo.elv");
        // The history, most recent first: not in the order of a sort.
        std::ofstream(root / "c" / "TAVO.DAT", std::ios::binary)
            << "2 1\r\nD:\\work\r\nC:\\src\r\n";
    }

    // Ctrl+U drops the line (bash, zsh and fish alike; Ctrl+C would flush what follows),
    // Ctrl+L clears the screen: then only the prompt shows.
    static bool fresh_line(Session& s)
    {
        s.press_ctrl('u');
        s.press_ctrl('l');
        return s.wait_for([&] { return s.screen_text() == "$" && line_is(s, prompt); });
    }
};

// Why a row cannot run here (its shell, or the bash-completion it loads, is not installed);
// empty when it can.
std::string missing(const Shell& shell)
{
    if (!fs::exists("/usr/bin/" + std::string(shell.name)) &&
        !fs::exists("/bin/" + std::string(shell.name)))
        return std::string(shell.name) + " is not installed";
    if (shell.label && !fs::exists("/usr/share/bash-completion/bash_completion"))
        return "bash-completion is not installed";
    return "";
}

TEST_P(CompletionInShell, TabCompletesDosPathsQuotedForTheShell)
{
    const Shell& shell = GetParam();
    if (const std::string why = missing(shell); !why.empty())
        GTEST_SKIP() << why;
    harness::Options o;
    o.directory = (root / "c").string();
    o.environment = {"TAVO_DRIVES=C:=" + (root / "c").string() + ";D:=" + (root / "d").string(),
                     "TMPDIR=" + (root / "tmp").string(),
                     "HOME=" + (root / "home").string(),
                     "XDG_CONFIG_HOME=" + (root / "home").string(),
                     "XDG_DATA_HOME=" + (root / "home").string(),
                     "PS1=" + prompt};
    Session s(shell.argv, o);
    std::string setup = shell.setup;
    const std::string source = (root / "tree" / "shell").string() + "/" +
                               (shell.file ? shell.file : "tavo." + std::string(shell.name));
    if (setup.find("SOURCE") != std::string::npos)
        setup.replace(setup.find("SOURCE"), 6, source);
    s.send(setup + "; echo READY\r");
    ASSERT_TRUE(s.wait_for([&] { return shows(s, "\nREADY"); })) << s.screen_text();

    fs::create_directories(root / "other" / "Docs");
    const OtherUser other(root / "other");
    for (const Tab& tab : shell.tabs) {
        const std::string typed = with_user(tab.typed, other.name);
        const std::string expected = with_user(tab.expected, other.name);
        if (typed != tab.typed && other.name.empty())
            continue;  // no other user to complete ~user/ for
        ASSERT_TRUE(fresh_line(s)) << s.screen_text();
        s.send("tavo " + typed);
        ASSERT_TRUE(s.wait_for([&] { return line_is(s, prompt + "tavo " + typed); }))
            << s.screen_text();
        s.press(Key::tab);
        EXPECT_TRUE(s.wait_for([&] { return line_is(s, prompt + "tavo " + expected); }))
            << "typed [" << typed << "], expected [" << expected << "], screen:\n"
            << s.screen_text();
    }

    // An empty word lists the history, most recent first (bash lists on a second Tab).
    ASSERT_TRUE(fresh_line(s)) << s.screen_text();
    s.send("tavo ");
    ASSERT_TRUE(s.wait_for([&] { return line_is(s, prompt + "tavo "); })) << s.screen_text();
    s.press(Key::tab);
    if (std::string(shell.name) == "bash")
        s.press(Key::tab);
    ASSERT_TRUE(s.wait_for([&] { return shows(s, "work") && shows(s, "src"); })) << s.screen_text();
    const std::string screen = s.screen_text();
    // (yash, elvish and xonsh sort what they list.)
    const std::string name = shell.name;
    if (name != "yash" && name != "elvish" && name != "xonsh") {
        EXPECT_LT(screen.find("work"), screen.find("src")) << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shells, CompletionInShell,
    ::testing::Values(
        Shell{"bash",
              {"bash", "--norc", "--noprofile", "-i"},
              ". SOURCE",
              {{"'C:\\sr", "'C:\\src\\'"},
               {"'C:\\src\\'", "'C:\\src\\'"},  // a second Tab: nothing below it
               {"'C:\\Projects 2024\\'", "'C:\\Projects 2024\\x\\'"},  // a second Tab
               {"\"C:\\\\Projects 2024\\\\\"", "\"C:\\\\Projects 2024\\\\x\\\\\""},
               {"c:\\\\SR", "c:\\\\src\\\\"},
               {"\"C:\\\\my", "\"C:\\\\my dir\\\\\""},
               {"C:\\\\my", "C:\\\\my\\ dir\\\\"},
               {"d", "D\\:\\\\"},
               {"/s", "/S "},
               {"\"./Proj", "\"./Projects 2024\"/"},  // as bash completes its own files
               {"./Pro", "./Projects\\ 2024/"},
               {"~/W", "~/Website/"},
               {"~USER/D", "~USER/Docs/"}}},
        // bash with Debian's bash-completion loaded first, as /etc/bash.bashrc loads it.
        Shell{"bash",
              {"bash", "--norc", "--noprofile", "-i"},
              ". /usr/share/bash-completion/bash_completion; . SOURCE",
              {{"'C:\\sr", "'C:\\src\\'"},
               {"'C:\\Projects 2024\\'", "'C:\\Projects 2024\\x\\'"},
               {"c:\\\\SR", "c:\\\\src\\\\"},
               {"./Pro", "./Projects\\ 2024/"},
               {"~/W", "~/Website/"},
               {"~USER/D", "~USER/Docs/"}},
              nullptr,
              "bash_completion"},
        Shell{"zsh",
              {"zsh", "-f", "-i"},
              "autoload -Uz compinit; compinit -u -D; source SOURCE",
              {{"'C:\\sr", "'C:\\src\\"},
               {"c:\\\\SR", "C:\\\\src\\\\"},
               {"'C:\\my", "'C:\\my dir\\"},
               {"C:\\\\my", "C:\\\\my\\ dir\\\\"},
               {"d", "D:\\\\"},
               {"/s", "/S "},
               {"./Pro", "./Projects\\ 2024/"},
               {"~/W", "~/Website/"},
               {"~USER/D", "~USER/Docs/"}}},
        Shell{"fish",
              {"fish", "--no-config", "-i"},
              "function fish_prompt; echo -n '$ '; end; set -g fish_autosuggestion_enabled 0; "
              "source SOURCE",
              {{"'C:\\\\sr", "'C:\\\\src\\\\' "},
               {"c:\\\\SR", "C:\\\\src\\\\ "},
               {"'C:\\\\my", "'C:\\\\my dir\\\\' "},
               {"\"C:\\\\my", "\"C:\\\\my dir\\\\\" "},
               {"'C:\\\\sr", "'C:\\\\src\\\\' "},
               {"'./Pro", "'./Projects 2024/"},  // open, as fish leaves its own directories
               {"'d", "'d:\\\\' "},  // the quote kept, the typed part as typed
               {"'c:\\\\SR", "'c:\\\\SRc\\\\' "},
               {"'C:\\\\Pro", "'C:\\\\Projects 2024\\\\' "},
               {"C:\\\\my", "C:\\\\my\\ dir\\\\ "},
               {"d", "D:\\\\ "},
               {"/s", "/S "},
               {"./Pro", "./Projects\\ 2024/"},
               {"~/W", "~/Website/"},
               {"~USER/D", "~USER/Docs/"}}},
        // yash keeps only the candidates that start with the word as typed, so one matched
        // ignoring case keeps the word's own spelling, and it leaves a quote open, as zsh
        // does; ~ is expanded before the program is asked.
        Shell{"yash",
              {"yash", "--norcfile", "-i"},
              "set -o emacs; bindkey -e '\\^L' clear-and-redraw-all; PS1='$ '; . SOURCE",
              {{"'C:\\sr", "'C:\\src\\"},
               {"C:\\\\sr", "C:\\\\src\\\\"},
               {"'C:\\my", "'C:\\my dir\\"},
               {"C:\\\\my", "C:\\\\my\\ dir\\\\"},
               {"~/p", "~/projects/"},
               {"d", "d:\\\\"},
               {"/s", "/s "}},
              "tavo.sh"},
        // elvish keeps only the candidates that start with the word (as yash; a switch the
        // word already spells is left as it is, with no space after it); a word of ~/
        // it hands over expanded, and offers the expanded folder in a menu of its own.
        // xonsh: the candidates quoted after the word's quote, a Python string's escapes.
        Shell{"elvish",
              {"elvish", "-norc"},
              "set edit:prompt = { put '$ ' }; set edit:rprompt = { put '' }; "
              "set edit:insert:binding[Ctrl-L] = { edit:clear }; use tavo",
              {{"C:\\sr", "C:\\src\\"},
               {"'C:\\my", "'C:\\my dir\\'"},
               {"d", "d:\\"},
               {"/s", "/s"}},
              "tavo.elv"},
        Shell{"xonsh",
              {"xonsh", "--no-rc", "-i"},
              "$PROMPT = '$ '; $RIGHT_PROMPT = ''; $AUTO_SUGGEST = False; source SOURCE",
              {{"C:\\sr", "C:\\src\\"},
               {"'C:\\my", "'C:\\\\my dir\\\\"},
               {"\"C:\\\\sr", "\"C:\\\\src\\\\"},
               {"C:\\my", "\"C:\\\\my dir\\\\\""},
               {"~/p", "~/projects/"},
               {"d", "D:\\"},
               {"/s", "/S "}},
              "tavo.xsh"}),
    [](const auto& info) {
        return std::string(info.param.label ? info.param.label : info.param.name);
    });

// Two folders of one folder whose names are equal ignoring case, as the user meets them in
// each shell: ~/src holds Website and website (DOS names each by an alias) and a plain Wiki.
// Every way of naming one of the pair reaches that one: a host path typed, /B, the pick list
// of /S (which shows the aliases), and Tab after ~/src/w, run. The DOS path that names both
// reaches neither: status 3, the program's message on standard output, and on standard error
// a hint naming the two.
TEST_P(CompletionInShell, FoldersEqualIgnoringCaseEachReachedAsNamed)
{
    const Shell& shell = GetParam();
    if (const std::string why = missing(shell); !why.empty())
        GTEST_SKIP() << why;
    // The day's commands are written in the syntax bash, zsh and fish share.
    const std::string name = shell.name;
    if (name != "bash" && name != "zsh" && name != "fish")
        GTEST_SKIP() << "the commands of this day are written for bash, zsh and fish";
    const fs::path day = root / "day", src = day / "src";
    for (const char* dir : {"Website", "website", "Wiki"})
        fs::create_directories(src / dir);
    const std::string drives = "TAVO_DRIVES=C:=" + day.string() + ";D:=" + (root / "d").string();
    const fs::path hint = root / "hint";

    // The alias DOS gives each of the pair, as the program reports it standing there.
    auto alias_of = [&](const char* name) {
        harness::Options o;
        o.directory = (src / name).string();
        o.environment = {drives};
        Session program({TAVO_BINARY}, o);
        const auto ended = program.wait_exit();
        const std::string screen = program.screen_text();
        const std::string lead = "Current directory is C:\\src\\";
        const auto at = screen.find(lead);
        EXPECT_TRUE(ended && at != std::string::npos) << screen;
        if (at == std::string::npos)
            return std::string();
        const std::string rest = screen.substr(at + lead.size());
        return rest.substr(0, rest.find('\n'));
    };
    const std::string lower = alias_of("website"), upper = alias_of("Website");
    EXPECT_EQ(lower.substr(0, 8), "WEBSITE~") << lower;
    EXPECT_EQ(upper.substr(0, 8), "WEBSITE~") << upper;
    ASSERT_FALSE(lower.empty() || upper.empty() || lower == upper) << lower << " " << upper;

    harness::Options o;
    o.directory = day.string();
    o.environment = {drives,
                     "TMPDIR=" + (root / "tmp").string(),
                     "HOME=" + day.string(),
                     "XDG_CONFIG_HOME=" + (root / "home").string(),
                     "XDG_DATA_HOME=" + (root / "home").string(),
                     "HINT=" + hint.string(),
                     "PS1=" + prompt};
    Session s(shell.argv, o);
    std::string setup = shell.setup;
    const std::string source = (root / "tree" / "shell").string() + "/tavo." + shell.name;
    setup.replace(setup.find("SOURCE"), 6, source);
    s.send(setup + "; echo READY\r");
    ASSERT_TRUE(s.wait_for([&] { return shows(s, "\nREADY"); })) << s.screen_text();

    // After a command, its status and the shell's directory on a line of their own (the
    // program's banner may leave its line open), then the prompt: that line, or empty.
    const std::string report = std::string("; printf '\\nat %s %s\\n' ") +
                               (std::string(shell.name) == "fish" ? "$status" : "$?") +
                               " \"$PWD\"\r";
    auto reported = [&] {
        std::string line;
        s.wait_for([&] {
            const int row = s.cursor().row;
            if (row < 1 || !line_is(s, prompt) || s.row_text(row - 1).rfind("at ", 0) != 0)
                return false;
            line = s.row_text(row - 1);
            return true;
        });
        return line;
    };
    auto at = [](int status, const fs::path& dir) {
        return "at " + std::to_string(status) + " " + dir.string();
    };
    auto run = [&](const std::string& command) {
        if (!fresh_line(s))
            return std::string("no fresh line: ") + s.screen_text();
        s.send(command + report);
        return reported();
    };

    EXPECT_EQ(run("tavo ~/src/website"), at(0, src / "website")) << s.screen_text();
    EXPECT_EQ(run("tavo ~/src/Website"), at(0, src / "Website")) << s.screen_text();
    EXPECT_EQ(run("tavo /B"), at(0, src / "website")) << s.screen_text();
    EXPECT_EQ(run("tavo -"), at(0, src / "Website")) << s.screen_text();
    EXPECT_EQ(run("tavo ~/src/Wiki"), at(0, src / "Wiki")) << s.screen_text();

    // /S: the bar moved down to the row of website's alias, past Website's, then Enter.
    ASSERT_TRUE(fresh_line(s)) << s.screen_text();
    s.send("tavo /S" + report);
    const std::string title = " Select a Directory or Press <Esc> ";
    ASSERT_TRUE(s.wait_for([&] { return shows(s, title); })) << s.screen_text();
    int bar = -1, target = -1, passed = -1;
    for (int row = 0; row < s.rows(); ++row) {
        const std::string text = s.row_text(row);
        if (text.find("C:\\src\\Wiki") != std::string::npos)
            bar = row;  // the most recent entry, where the bar starts
        if (target < 0 && text.find("C:\\src\\" + lower) != std::string::npos)
            target = row;
        if (passed < 0 && text.find("C:\\src\\" + upper) != std::string::npos)
            passed = row;
        EXPECT_EQ(text.find("C:\\src\\website"), std::string::npos) << s.screen_text();
        EXPECT_EQ(text.find("C:\\src\\Website"), std::string::npos) << s.screen_text();
    }
    ASSERT_GE(bar, 0) << s.screen_text();
    ASSERT_GT(passed, bar) << s.screen_text();
    ASSERT_GT(target, passed) << s.screen_text();
    // The bar is on a row when the cells of its entry show the bar's background (PC light
    // grey, palette 7): the first cell of "C:\" on that row, counted in cells.
    auto bar_on = [&](int row) {
        for (int col = 0; col + 2 < s.cols(); ++col)
            if (s.cell(row, col).ch == U'C' && s.cell(row, col + 1).ch == U':' &&
                s.cell(row, col + 2).ch == U'\\')
                return s.cell(row, col).bg == 7;
        return false;
    };
    ASSERT_TRUE(s.wait_for([&] { return bar_on(bar); })) << s.screen_text();
    for (int row = bar + 1; row <= target; ++row) {
        s.press(Key::down);
        ASSERT_TRUE(s.wait_for([&] { return bar_on(row); })) << s.screen_text();
    }
    s.press(Key::enter);
    EXPECT_EQ(reported(), at(0, src / "website")) << s.screen_text();

    // The DOS path of both: neither, the program's own message on standard output (here the
    // terminal) and the hint in the file standard error went to.
    EXPECT_EQ(run("tavo 'C:\\src\\website' 2>\"$HINT\""), at(3, src / "website"))
        << s.screen_text();
    EXPECT_TRUE(shows(s, "*** Could not change to directory in 'C:\\SRC\\WEBSITE' ***"))
        << s.screen_text();
    std::ifstream in(hint, std::ios::binary);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(said.rfind("tavo: C:\\src\\WEBSITE names no entry", 0), 0u) << said;
    EXPECT_NE(said.find(": Website, website\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Could not change"), std::string::npos) << said;
    EXPECT_FALSE(shows(s, "names no entry")) << s.screen_text();

    // Tab after ~/src/w, from home: the shell's own spelling of website, which, run, goes there.
    ASSERT_EQ(run("cd ~"), at(0, day)) << s.screen_text();
    ASSERT_TRUE(fresh_line(s)) << s.screen_text();
    s.send("tavo ~/src/w");
    ASSERT_TRUE(s.wait_for([&] { return line_is(s, prompt + "tavo ~/src/w"); })) << s.screen_text();
    s.press(Key::tab);
    ASSERT_TRUE(s.wait_for([&] { return line_is(s, prompt + "tavo ~/src/website/"); }))
        << s.screen_text();
    s.send(report);
    EXPECT_EQ(reported(), at(0, src / "website")) << s.screen_text();
}

// zsh: tavo /? needs no quotes (the function is noglob), where zsh would say "no matches".
TEST(ZshFunction, SlashQuestionMarkIsNotAPattern)
{
    if (!fs::exists("/usr/bin/zsh") && !fs::exists("/bin/zsh"))
        GTEST_SKIP() << "zsh is not installed";
    // The function of a source tree whose build/ holds this build's program, whatever the
    // layout of the tree the test was built in; its hand-off file in a folder of the test's.
    TempTree tree{"tavo-zsh"};
    const fs::path root{tree.root()};
    for (const char* dir : {"tree/shell", "tree/build", "tmp"})
        fs::create_directories(root / dir);
    fs::copy_file(fs::path(TAVO_SHELL_DIR) / "tavo.zsh", root / "tree" / "shell" / "tavo.zsh");
    fs::create_symlink(TAVO_BINARY, root / "tree" / "build" / "tavo");
    harness::Options o;
    o.environment = {"TAVO_DRIVES=C:=/;Z:=/", "TMPDIR=" + (root / "tmp").string()};
    const std::string source = (root / "tree" / "shell" / "tavo.zsh").string();
    Session s({"zsh", "-f", "-c", "source '" + source + "'; eval 'tavo /?'; echo status=$?"}, o);
    ASSERT_TRUE(s.wait_for([&] { return shows(s, "status="); })) << s.screen_text();
    ASSERT_TRUE(s.wait_exit().has_value()) << "zsh did not end";
    EXPECT_TRUE(shows(s, "Usage: TAVO [/C:prog]")) << s.screen_text();
    EXPECT_TRUE(shows(s, "status=1")) << s.screen_text();
    EXPECT_FALSE(shows(s, "no matches")) << s.screen_text();
}

}  // namespace
