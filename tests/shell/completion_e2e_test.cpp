// Tab after tavo in real interactive bash, zsh (its completion system) and fish, in a
// pseudo-terminal read through libvterm: each shell loads the function of a source tree,
// which loads the completion beside it; a word is typed, Tab pressed, and the command line
// must read as the shell quotes the completed DOS path, with the cursor at its end.
#include <gtest/gtest.h>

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
    const char* file = nullptr;  // the function's file, when not tavo.NAME
};
void PrintTo(const Shell& s, std::ostream* os) { *os << s.name; }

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

class CompletionInShell : public ::testing::TestWithParam<Shell> {
protected:
    TempTree tree{"tavo-complete"};
    const fs::path root{tree.root()};

    void SetUp() override
    {
        for (const char* dir : {"tree/shell/completion", "tree/build", "c/src", "c/Sources",
                                "c/my dir", "d/work", "tmp", "home/projects"})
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

TEST_P(CompletionInShell, TabCompletesDosPathsQuotedForTheShell)
{
    const Shell& shell = GetParam();
    if (!fs::exists("/usr/bin/" + std::string(shell.name)) &&
        !fs::exists("/bin/" + std::string(shell.name)))
        GTEST_SKIP() << shell.name << " is not installed";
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

    for (const Tab& tab : shell.tabs) {
        ASSERT_TRUE(fresh_line(s)) << s.screen_text();
        s.send(std::string("tavo ") + tab.typed);
        ASSERT_TRUE(s.wait_for([&] { return line_is(s, prompt + "tavo " + tab.typed); }))
            << s.screen_text();
        s.press(Key::tab);
        EXPECT_TRUE(s.wait_for([&] { return line_is(s, prompt + "tavo " + tab.expected); }))
            << "typed [" << tab.typed << "], expected [" << tab.expected << "], screen:\n"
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
               {"c:\\\\SR", "c:\\\\src\\\\"},
               {"\"C:\\\\my", "\"C:\\\\my dir\\\\\""},
               {"C:\\\\my", "C:\\\\my\\ dir\\\\"},
               {"d", "D\\:\\\\"},
               {"/s", "/S "}}},
        Shell{"zsh",
              {"zsh", "-f", "-i"},
              "autoload -Uz compinit; compinit -u -D; source SOURCE",
              {{"'C:\\sr", "'C:\\src\\"},
               {"c:\\\\SR", "C:\\\\src\\\\"},
               {"'C:\\my", "'C:\\my dir\\"},
               {"C:\\\\my", "C:\\\\my\\ dir\\\\"},
               {"d", "D:\\\\"},
               {"/s", "/S "}}},
        Shell{"fish",
              {"fish", "--no-config", "-i"},
              "function fish_prompt; echo -n '$ '; end; set -g fish_autosuggestion_enabled 0; "
              "source SOURCE",
              {{"'C:\\\\sr", "'C:\\\\src\\\\' "},
               {"c:\\\\SR", "C:\\\\src\\\\ "},
               {"'C:\\\\my", "'C:\\\\my dir\\\\' "},
               {"C:\\\\my", "C:\\\\my\\ dir\\\\ "},
               {"d", "D:\\\\ "},
               {"/s", "/S "}}},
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
    [](const auto& info) { return std::string(info.param.name); });

// zsh: tavo /? needs no quotes (the function is noglob), where zsh would say "no matches".
TEST(ZshFunction, SlashQuestionMarkIsNotAPattern)
{
    if (!fs::exists("/usr/bin/zsh") && !fs::exists("/bin/zsh"))
        GTEST_SKIP() << "zsh is not installed";
    harness::Options o;
    o.environment = {"TAVO_DRIVES=C:=/;Z:=/"};
    const std::string source = std::string(TAVO_SHELL_DIR) + "/tavo.zsh";
    Session s({"zsh", "-f", "-c", "source '" + source + "'; eval 'tavo /?'; echo status=$?"}, o);
    ASSERT_TRUE(s.wait_for([&] { return shows(s, "status="); })) << s.screen_text();
    EXPECT_TRUE(shows(s, "Usage: TAVO [/C:prog]")) << s.screen_text();
    EXPECT_TRUE(shows(s, "status=1")) << s.screen_text();
    EXPECT_FALSE(shows(s, "no matches")) << s.screen_text();
}

}  // namespace
