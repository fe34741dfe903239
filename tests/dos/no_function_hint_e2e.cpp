// The program run without its shell function, as after installing it and typing its name:
// on a terminal, a run that would move the shell says on standard error that a program
// cannot, with the line that loads the function for the user's shell and the file it goes
// in. Runs that would not move the shell, or that have a hand-off file, or whose standard
// error is no terminal (tests/dos/host_boundary_test.cpp), say nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

// The folder of shell files beside this program's build tree, as the program finds it.
std::string shell_folder()
{
    const fs::path beside = fs::path(TAVO_BINARY).parent_path() / ".." / "shell";
    return fs::exists(beside / "tavo.bash") ? fs::canonical(beside).string()
                                            : "the shell folder of the tavo sources";
}

struct Case {
    std::string shell;                  // $SHELL
    std::vector<std::string> arguments;
    std::vector<std::string> more;      // more environment
    std::string hint;                   // what follows "tavo: a program cannot move its shell"; "": none
};

void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.shell;
    for (const auto& a : row.arguments)
        *out << " [" << a << "]";
}

class NoFunction : public testing::TestWithParam<Case> {};

TEST_P(NoFunction, SaysHowToLoadTheFunctionForTheUsersShell)
{
    const Case& row = GetParam();
    TempTree tree;
    tree.mkdir("c/src");
    harness::Options options;
    options.cols = 400;  // the hint on one row
    options.directory = tree.path("c");
    options.environment = {"HOME=" + tree.path("c"), "TAVO_DRIVES=C:=" + tree.path("c"),
                           "SHELL=" + row.shell, "PWD=" + tree.path("c")};
    options.environment.insert(options.environment.end(), row.more.begin(), row.more.end());
    std::vector<std::string> argv = {TAVO_BINARY};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    harness::Session session(argv, options);
    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    std::string hint;
    const std::string screen = session.screen_text();
    const std::string start = "tavo: a program cannot move its shell";
    if (auto at = screen.find(start); at != std::string::npos)
        hint = screen.substr(at + start.size(), screen.find('\n', at) - at - start.size());
    std::string expected = row.hint;
    for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
        expected.replace(at, 1, shell_folder());
    EXPECT_EQ(hint, expected) << screen;
}

const std::string stays = ", so this one stays where it was; ";
const std::string profile = "~/.profile (login shells) or the file ENV names";
const std::string other = "the shell functions that let tavo move it are in @ (tavo.bash, tavo.zsh, "
                          "tavo.fish, tavo.sh for POSIX shells, tavo.elv, tavo.xsh)";

INSTANTIATE_TEST_SUITE_P(
    Shells, NoFunction,
    testing::Values(
        Case{"/bin/bash", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to ~/.bashrc:  . '@/tavo.bash'"},
        Case{"/usr/bin/zsh", {"src/"}, {}, stays + "to let tavo move it, add this line to ~/.zshrc:  source '@/tavo.zsh'"},
        Case{"/usr/bin/zsh", {"src/"}, {"ZDOTDIR=/etc/zsh.d"},
             stays + "to let tavo move it, add this line to /etc/zsh.d/.zshrc:  source '@/tavo.zsh'"},
        Case{"/usr/bin/fish", {"C:\\SRC"}, {},
             stays + "to let tavo move it, add this line to ~/.config/fish/config.fish:  source '@/tavo.fish'"},
        // The POSIX shells of tavo.sh, each with the file its interactive shell reads.
        Case{"/bin/dash", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to " + profile + ":  . '@/tavo.sh'"},
        Case{"/bin/sh", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to " + profile + ":  . '@/tavo.sh'"},
        Case{"/bin/dash", {"C:\\SRC"}, {"ENV=$HOME/.shinit"},
             stays + "to let tavo move it, add this line to $HOME/.shinit:  . '@/tavo.sh'"},
        Case{"/bin/ash", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to " + profile + ":  . '@/tavo.sh'"},
        Case{"/bin/busybox", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to " + profile + ":  . '@/tavo.sh'"},
        Case{"/bin/posh", {"C:\\SRC"}, {"ENV=/etc/unread"},
             stays + "to let tavo move it, add this line to ~/.profile (login shells):  . '@/tavo.sh'"},
        Case{"/usr/bin/ksh93", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to ~/.kshrc:  . '@/tavo.sh'"},
        Case{"/usr/bin/ksh93", {"C:\\SRC"}, {"ENV=/etc/k rc"}, stays + "to let tavo move it, add this line to /etc/k rc:  . '@/tavo.sh'"},
        Case{"/bin/mksh", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to ~/.mkshrc:  . '@/tavo.sh'"},
        Case{"/usr/bin/yash", {"C:\\SRC"}, {"ENV=/etc/unread"},
             stays + "to let tavo move it, add this line to ~/.yashrc:  . '@/tavo.sh'"},
        // A source tree's elvish module is not on elvish's path: it is linked there first.
        Case{"/usr/bin/elvish", {"C:\\SRC"}, {},
             stays + "to let tavo move it, put the module on elvish's path:  mkdir -p ~/.config/elvish/lib; "
                     "ln -s '@/tavo.elv' ~/.config/elvish/lib/  and add this line to ~/.config/elvish/rc.elv:  use tavo"},
        Case{"/usr/bin/elvish", {"C:\\SRC"}, {"XDG_CONFIG_HOME=/etc/it's"},
             stays + "to let tavo move it, put the module on elvish's path:  mkdir -p '/etc/it''s/elvish/lib'; "
                     "ln -s '@/tavo.elv' '/etc/it''s/elvish/lib'/  and add this line to /etc/it's/elvish/rc.elv:  use tavo"},
        Case{"/usr/bin/xonsh", {"C:\\SRC"}, {}, stays + "to let tavo move it, add this line to ~/.xonshrc:  source '@/tavo.xsh'"},
        // Another shell, or a $SHELL that names none: where the files are.
        Case{"/bin/tcsh", {"C:\\SRC"}, {}, stays + other},
        Case{"", {"C:\\SRC"}, {}, stays + other},
        Case{"/usr/bin/", {"C:\\SRC"}, {}, stays + other},
        Case{"/usr/bin/fish\x1b[2J", {"C:\\SRC"}, {}, stays + other},
        Case{"fish", {"C:\\SRC"}, {},
             stays + "to let tavo move it, add this line to ~/.config/fish/config.fish:  source '@/tavo.fish'"},
        // Nothing to say: no move, a failed change, a shell function's hand-off file.
        Case{"/bin/bash", {}, {}, ""}, Case{"/bin/bash", {"C:\\NOPE"}, {}, ""},
        Case{"/bin/bash", {"C:\\SRC"}, {"TAVO_CD_FILE=/dev/null"}, ""}));

// A drive root reached through a link names the shell's directory by another path: that
// is no move.
TEST(NoFunctionLinkedRoot, AnotherPathToTheSameDirectoryIsNoMove)
{
    TempTree tree;
    tree.mkdir("c/src");
    fs::create_directory_symlink(tree.path("c"), tree.path("link"));
    harness::Options options;
    options.cols = 400;
    options.directory = tree.path("c/src");
    options.environment = {"HOME=" + tree.path("c"), "TAVO_DRIVES=C:=" + tree.path("link"),
                           "SHELL=/bin/bash", "PWD=" + tree.path("c/src")};
    harness::Session session({TAVO_BINARY}, options);
    ASSERT_TRUE(session.wait_exit().has_value()) << "the program did not end";
    EXPECT_NE(session.screen_text().find("Current directory is C:\\src"), std::string::npos)
        << session.screen_text();
    EXPECT_EQ(session.screen_text().find("cannot move its shell"), std::string::npos)
        << session.screen_text();
}

}  // namespace
