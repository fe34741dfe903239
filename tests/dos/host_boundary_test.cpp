// The real binary at the boundary where the host's command line becomes the program's:
// host paths, the habits of a Linux shell, the hints on standard error (standard output
// byte for byte as without them) and the quiet completion mode.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "../support/dos_fixture.h"
#include "names.h"

namespace {

const std::string banner =
    std::string("TAVO ") + TAVO_VERSION + " - change drive and directory, and back again";
const std::string unreadable = "\n\n*** Could not read current directory ***\n";
const std::string no_history = "\n*** The data file C:\\TAVO.DAT does not exist ***";

class Boundary : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* dir :
             {"c/src/tavo", "c/Sources", "c/my dir", "c/.hidden", "d/work", "outside/x"})
            tree.mkdir(dir);
        tree.write("c/src/notes.txt", "");
        // D:\LINK is C:\SRC reached through a symbolic link, as the shell's $PWD names it.
        fs::create_symlink("../c/src", tree.path("d/link"));
    }
    // `text` with each "@" in it standing for the tree's root (the rows cannot know it).
    std::string rooted(std::string text) const
    {
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, tree.root());
        return text;
    }
    std::string map() const { return "C:=" + tree.path("c") + ";D:=" + tree.path("d"); }
    std::vector<std::string> environment(const std::string& drives,
                                         std::vector<std::string> more = {}) const
    {
        more.insert(more.end(),
                    {"HOME=" + tree.path("c"), "TAVO_DRIVES=" + drives, "PATH=/usr/bin:/bin",
                     "TAVO_CD_FILE=" + tree.path("handoff"), "LC_ALL=C"});
        return more;
    }
    // Run from `cwd` below the tree, with $PWD naming it as a shell would (links kept).
    Finished run(const std::vector<std::string>& arguments, const std::string& cwd = "c",
                 std::vector<std::string> more = {})
    {
        more.push_back("PWD=" + tree.path(cwd));
        return run_program(TAVO_PROGRAM, arguments, tree.path(cwd), environment(map(), more));
    }
    Finished run_in(const std::string& cwd, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment)
    {
        return run_program(TAVO_PROGRAM, arguments, cwd, environment);
    }
    // The first line of the hand-off file: where the shell goes.
    std::string goes_to() const
    {
        std::string text = read_file(tree.path("handoff"));
        return text.substr(0, text.find('\n'));
    }
    void write_history(const std::vector<std::string>& entries) const
    {
        std::string text = std::to_string(entries.size()) + " 1\r\n";
        for (const auto& entry : entries)
            text += entry + "\r\n";
        tree.write("c/TAVO.DAT", text);
    }
    TempTree tree;
};

// ---- Host paths ------------------------------------------------------------------------

struct HostPath {
    std::string argument;  // "@" stands for the temporary tree's root
    std::string cwd;       // below the tree
    std::string output;    // after the banner
    int status;
    std::string goes_to;  // below the tree
};

void PrintTo(const HostPath& row, std::ostream* out) { *out << "tavo [" << row.argument << "]"; }

class HostPaths : public Boundary, public testing::WithParamInterface<HostPath> {};

TEST_P(HostPaths, BecomeTheirDosPath)
{
    const HostPath& row = GetParam();
    Finished result = run({rooted(row.argument)}, row.cwd);
    EXPECT_EQ(result.output, banner + rooted(row.output));
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(goes_to(), tree.path(row.goes_to));
}

INSTANTIATE_TEST_SUITE_P(
    ExistingDirectories, HostPaths,
    testing::Values(
        HostPath{"@/d/work", "c", "", 0, "d/work"}, HostPath{"@/c/src/", "d/work", "", 0, "c/src"},
        HostPath{"src/", "c", "", 0, "c/src"}, HostPath{"./src/tavo", "c", "", 0, "c/src/tavo"},
        HostPath{"../d/work", "c", "", 0, "d/work"},
        HostPath{"../../c/my dir/", "d/work", "", 0, "c/my dir"},
        HostPath{"src/tavo/../../Sources", "c", "", 0, "c/Sources"},
        // Relative to the shell's $PWD, which keeps the link, not to the kernel's directory.
        HostPath{"tavo/", "d/link", "", 0, "d/link/tavo"},
        HostPath{"../work", "d/link", "", 0, "d/work"},
        // A quoted ~ as the shell expands it (HOME is C:).
        HostPath{"~", "d/work", "", 0, "c"}, HostPath{"~/src/tavo/", "d/work", "", 0, "c/src/tavo"},
        // Host paths whose directory does not exist: the DOS path they would have, so they
        // fail as any missing directory does.
        HostPath{"src/notes.txt", "c",
                 "\n\n*** Could not change to directory in 'C:\\SRC\\NOTES.TXT' ***\n", 3, "c"},
        HostPath{"@/c/nope", "c", "\n\n*** Could not change to directory in 'C:\\NOPE' ***\n", 3,
                 "c"},
        HostPath{"src/nope/", "c", "\n\n*** Could not change to directory in 'C:\\SRC\\NOPE' ***\n",
                 3, "c"},
        HostPath{"./x", "c/src", "\n\n*** Could not change to directory in 'C:\\SRC\\X' ***\n", 3,
                 "c/src"},
        HostPath{"../nope/deeper", "c/src",
                 "\n\n*** Could not change to directory in 'C:\\NOPE\\DEEPER' ***\n", 3, "c/src"},
        HostPath{"~/nosuchdir", "d/work",
                 "\n\n*** Could not change to directory in 'C:\\NOSUCHDIR' ***\n", 3, "d/work"},
        HostPath{"tavo/x", "d/link",
                 "\n\n*** Could not change to directory in 'D:\\LINK\\TAVO\\X' ***\n", 3, "d/link"},
        // Not host paths at all: parsed as ever.
        HostPath{"sources/", "c", "\n\n*** Bad input: sources/ ***\n", 2, "c"},
        HostPath{"nosuch/x", "c", "\n\n*** Bad input: nosuch/x ***\n", 2, "c"},
        HostPath{"~nosuchuser/x", "c", "\n\n*** Bad input: ~nosuchuser/x ***\n", 2, "c"}));

// A host directory beats the switch it spells: /tmp is Z:\tmp, not the bad switch /T, as
// /sys would be Z:\sys and not /S. Where no such directory exists the switch stays.
TEST_F(Boundary, AnExistingHostDirectoryBeatsTheSwitchItSpells)
{
    std::string drives = map() + ";Z:=/";
    for (const std::string dir : {"/tmp", "/sys", "/proc"}) {
        struct stat info;
        if (::stat(dir.c_str(), &info) != 0)
            continue;
        Finished result = run_in(tree.path("c"), {dir}, environment(drives));
        EXPECT_EQ(result.output, banner) << dir;
        EXPECT_EQ(result.status, 0) << dir;
        EXPECT_EQ(goes_to(), dir);
    }
    Finished added = run_in(tree.path("c"), {"/a"}, environment(drives));
    EXPECT_EQ(added.output.substr(0, banner.size() + 19), banner + "\nAdded directory C:");
    Finished bad = run_in(tree.path("c"), {"/Tnothere"}, environment(drives));
    EXPECT_EQ(bad.output, banner + "\n\n*** Bad input: /Tnothere ***\n");
}

TEST_F(Boundary, AHostDirectoryNoDriveHoldsIsPassedOnWithAHint)
{
    std::string outside = tree.path("outside/x");
    Finished result = run({outside});
    EXPECT_EQ(result.output, banner + "\n\n*** Bad input: " + outside + " ***\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "tavo: no drive holds the host directory " + outside +
                                 "\ntavo: give it a drive letter, as in: export TAVO_DRIVES='" +
                                 map() + ";E:=" + outside + "'\n");
}

// "~user" as the shell expands it, from the user database.
TEST_F(Boundary, TildeUserIsThatUsersHome)
{
    const struct passwd* root = ::getpwnam("root");
    if (!root || !fs::is_directory(root->pw_dir))
        GTEST_SKIP() << "no home directory of root";
    const std::string home = fs::canonical(root->pw_dir).string();
    Finished result = run_in(tree.path("c"), {"~root"}, environment(map() + ";Z:=/"));
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(goes_to(), home);
}

// ---- Habits ----------------------------------------------------------------------------

// "-" as cd - goes: to the directory the user came from, recorded as a change, so that a
// second "-" comes back (where /B would walk on down the history).
TEST_F(Boundary, DashGoesWhereTheUserCameFromAndBackAgain)
{
    ASSERT_EQ(run({"C:\\SRC"}, "c").status, 0);
    ASSERT_EQ(run({"D:\\WORK"}, "c/src").status, 0);
    struct Step {
        std::string from, to;
    };
    for (const Step& step : {Step{"d/work", "c/src"}, Step{"c/src", "d/work"},
                             Step{"d/work", "c/src"}}) {
        Finished result = run({"-"}, step.from);
        EXPECT_EQ(result.output, banner) << step.from;
        EXPECT_EQ(result.status, 0) << step.from;
        EXPECT_EQ(result.errors, "") << step.from;
        EXPECT_EQ(goes_to(), tree.path(step.to)) << "tavo - from " << step.from;
    }
    // A history holding only the current directory (in another case): /B's answer.
    write_history({"C:\\SRC", "c:\\src"});
    Finished alone = run({"-"}, "c/src");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(goes_to(), tree.path("c/src"));
}

// The width of a line on a terminal: tabs to the next multiple of 8.
std::size_t columns(const std::string& line)
{
    std::size_t width = 0;
    for (char c : line)
        width = c == '\t' ? (width / 8 + 1) * 8 : width + 1;
    return width;
}

TEST_F(Boundary, HelpAndHAreTheUsageTextAndTheLinuxFormsWithStatusZero)
{
    Finished usage = run({"/?"});
    ASSERT_EQ(usage.status, 1);
    fs::remove(tree.path("handoff"));
    // The usage text fits an 80-column terminal without wrapping.
    std::istringstream lines(usage.output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(columns(line), 79u) << line;
    for (const std::string habit : {"--help", "-h"}) {
        Finished result = run({habit});
        EXPECT_EQ(result.status, 0) << habit;
        EXPECT_EQ(result.errors, "") << habit;
        ASSERT_EQ(result.output.substr(0, usage.output.size()), usage.output) << habit;
        const std::string forms = result.output.substr(usage.output.size());
        for (const std::string form : {"\nOn Linux also:\n", "\ntavo -\t", "\ntavo --version\t",
                                       "\nTAVO_QUIET=1\t", "move the shell"})
            EXPECT_NE(forms.find(form), std::string::npos) << habit << ": " << form;
        EXPECT_EQ(result.output.find("tavo --version"), result.output.rfind("tavo --version"));
    }
    EXPECT_FALSE(fs::exists(tree.path("handoff")));
}

// The build's TAVO.TXT and shell files, as --help names them for a program in a build tree.
TEST_F(Boundary, HelpNamesTheManualAndTheShellFilesOfThisProgram)
{
    Finished result = run({"--help"});
    const fs::path folder = fs::path(TAVO_PROGRAM).parent_path();
    EXPECT_NE(result.output.find("\nTAVO.TXT is " + fs::canonical(folder / "TAVO.TXT").string() +
                                 " (also: man tavo)\n"),
              std::string::npos)
        << result.output;
    const fs::path shell = folder / ".." / "shell";
    if (fs::exists(shell / "tavo.bash")) {
        const std::string at = fs::canonical(shell).string();
        EXPECT_NE(result.output.find("  in ~/.bashrc:\n    . '" + at + "/tavo.bash'\n"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("    source '" + at + "/tavo.fish'\n"), std::string::npos);
    } else {
        EXPECT_NE(result.output.find("of the tavo sources' shell folder"), std::string::npos);
    }
}

// --help's shell lines start with the user's shell ($SHELL), then bash, zsh and fish, each
// once; every shell's file is named on the last of them. `@` is the build's shell folder.
TEST_F(Boundary, HelpNamesTheUsersShellFirst)
{
    const fs::path shell = fs::path(TAVO_PROGRAM).parent_path() / ".." / "shell";
    if (!fs::exists(shell / "tavo.bash"))
        GTEST_SKIP() << "no shell folder beside this build";
    const std::string at = fs::canonical(shell).string();
    const std::string bash = "  in ~/.bashrc:\n    . '@/tavo.bash'\n";
    const std::string zsh = "  in ~/.zshrc:\n    source '@/tavo.zsh'\n";
    const std::string fish = "  in ~/.config/fish/config.fish:\n    source '@/tavo.fish'\n";
    const std::string others = "  dash, ksh, mksh, yash, posh, ash: tavo.sh\n  elvish: tavo.elv; xonsh: tavo.xsh\n";
    const struct {
        std::vector<std::string> environment;
        std::string lines;  // after "load it with one line:\n"
    } rows[] = {
        {{"SHELL=/bin/bash"}, bash + zsh + fish + others},
        {{"SHELL=/usr/bin/zsh"}, zsh + bash + fish + others},
        {{"SHELL=/usr/bin/fish"}, fish + bash + zsh + others},
        {{"SHELL=/bin/dash"},
         "  in ~/.profile (login shells) or the file ENV names:\n    . '@/tavo.sh'\n" + bash + zsh + fish + others},
        {{"SHELL=/bin/mksh", "ENV=~/.env"}, "  in ~/.env:\n    . '@/tavo.sh'\n" + bash + zsh + fish + others},
        {{"SHELL=/usr/bin/yash"}, "  in ~/.yashrc:\n    . '@/tavo.sh'\n" + bash + zsh + fish + others},
        {{"SHELL=/usr/bin/elvish", "XDG_CONFIG_HOME=/cfg"},
         "  once:\n    mkdir -p '/cfg/elvish/lib'; ln -s '@/tavo.elv' '/cfg/elvish/lib'/\n"
         "  in /cfg/elvish/rc.elv:\n    use tavo\n" + bash + zsh +
             "  in /cfg/fish/config.fish:\n    source '@/tavo.fish'\n" + others},
        {{"SHELL=/usr/bin/xonsh"}, "  in ~/.xonshrc:\n    source '@/tavo.xsh'\n" + bash + zsh + fish + others},
        {{"SHELL=/bin/tcsh"}, bash + zsh + fish + others},
        {{}, bash + zsh + fish + others},
        {{"SHELL=/bin/zsh\x1b]0;x\x07"}, bash + zsh + fish + others},
    };
    for (const auto& row : rows) {
        std::string expected = row.lines;
        for (std::size_t place; (place = expected.find('@')) != std::string::npos;)
            expected.replace(place, 1, at);
        Finished result = run({"--help"}, "c", row.environment);
        const std::string start = "load it with one line:\n";
        const auto from = result.output.find(start);
        ASSERT_NE(from, std::string::npos) << result.output;
        EXPECT_EQ(result.output.substr(from + start.size(), expected.size()), expected)
            << (row.environment.empty() ? "no SHELL" : row.environment[0]);
        // Within 79 columns where no path is in the line.
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.find('/') == std::string::npos) {
                EXPECT_LE(columns(line), 79u) << line;
            }
        }
    }
}

TEST_F(Boundary, VersionIsTheBannerLineAndNothingElse)
{
    Finished result = run({"--version"});
    EXPECT_EQ(result.output, banner + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_FALSE(fs::exists(tree.path("handoff")));
    EXPECT_FALSE(fs::exists(tree.path("c/TAVO.DAT")));
    // Every other run shows the same banner: the version has one source.
    EXPECT_EQ(run({}).output.substr(0, banner.size()), banner);
}

TEST_F(Boundary, HabitsOnlyAsTheSoleArgument)
{
    // "--version" and "-h" beside another argument are paths, as before; the last one wins.
    Finished version = run({"--version", "C:\\SRC"});
    EXPECT_EQ(version.output, banner);
    EXPECT_EQ(goes_to(), tree.path("c/src"));
    Finished help = run({"-h", "/A"});
    EXPECT_EQ(help.output.substr(0, banner.size() + 16), banner + "\nAdded directory");
    Finished dash = run({"-", "/X"});
    EXPECT_EQ(dash.output, banner + "\n\n*** Bad input: /X ***\n");
}

TEST_F(Boundary, EmptyDriveMapIsTheDefaultMap)
{
    Finished result = run_in(tree.path("c/src"), {}, environment(""));
    EXPECT_EQ(result.output, banner + "\nCurrent directory is C:\\src");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
}

// ---- Hints -----------------------------------------------------------------------------

TEST_F(Boundary, DirectoryTooLongForDosSaysItsLengthAndTheLimit)
{
    std::string below = "c";
    for (int i = 0; i < 13; ++i)
        below += "/directory" + std::to_string(i);
    tree.mkdir(below);
    std::string dos = "C:" + below.substr(1);
    std::replace(dos.begin(), dos.end(), '/', '\\');
    ASSERT_GT(dos.size(), 127u);
    // The deepest directory above it that DOS can name.
    std::string above = dos;
    while (above.size() > 127)
        above = above.substr(0, above.rfind('\\'));
    std::string above_host = below.substr(0, 1 + above.size() - 2);
    std::replace(above_host.begin(), above_host.end(), '\\', '/');
    const std::string started = "tavo: the current directory is " + std::to_string(dos.size()) +
                                " characters long as a DOS path, over the limit of 127: DOS "
                                "starts in " +
                                above + ", the deepest directory above it that it can name\n";
    // Standing in it, DOS starts above it: every command works, and the hint says where.
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string goes_to;  // below the tree
    };
    for (const Case& row : {Case{{}, "\nCurrent directory is " + above, below},
                            Case{{"/A"}, "\nAdded directory " + above + " to C:\\TAVO.DAT", below},
                            Case{{".."}, "", above_host.substr(0, above_host.rfind('/'))},
                            Case{{"D:\\WORK"}, "", "d/work"}, Case{{"-"}, "", "d/work"}}) {
        Finished result = run(row.arguments, below);
        const std::string what = row.arguments.empty() ? "tavo" : row.arguments[0];
        EXPECT_EQ(result.output, banner + row.output) << what;
        EXPECT_EQ(result.status, 0) << what;
        EXPECT_EQ(result.errors, started) << what;
        EXPECT_EQ(goes_to(), tree.path(row.goes_to)) << what;
    }
    // A relative host path is taken from the shell's directory, not from the one DOS is in.
    Finished relative = run({"./nope"}, below);
    EXPECT_NE(relative.output.find("\\DIRECTORY12\\NOPE' ***"), std::string::npos)
        << relative.output;
    EXPECT_EQ(relative.status, 3);
    // Entering it fails as a change fails, and the shell stays where it was.
    Finished into = run({dos}, "d/work");
    std::string typed = dos;
    std::transform(typed.begin(), typed.end(), typed.begin(), ::toupper);
    EXPECT_EQ(into.output, banner + "\n\n*** Could not change to directory in '" + typed + "' ***\n");
    EXPECT_EQ(into.status, 3);
    EXPECT_EQ(into.errors, "tavo: the directory is " + std::to_string(dos.size()) +
                               " characters long as a DOS path, over the limit of 127:\n"
                               "tavo:   " +
                               dos +
                               "\ntavo: give a drive letter a deeper root, as in: export "
                               "TAVO_DRIVES='" +
                               map() + ";E:=" + tree.path(below) + "'\n");
    EXPECT_EQ(goes_to(), tree.path("d/work"));
    // So does a host path to it.
    Finished host = run({tree.path(below)}, "d/work");
    EXPECT_EQ(host.status, 3);
    EXPECT_EQ(goes_to(), tree.path("d/work"));
}

TEST_F(Boundary, DirectoryOutsideEveryDriveSaysSo)
{
    std::string outside = tree.path("outside/x");
    Finished result = run({"C:\\SRC"}, "outside/x");
    EXPECT_EQ(result.output, banner + unreadable);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors, "tavo: the current directory " + outside +
                                 " lies outside every drive of the drive map\ntavo: give it a "
                                 "drive letter, as in: export TAVO_DRIVES='" +
                                 map() + ";E:=" + outside + "'\n");
}

TEST_F(Boundary, NoHistoryYetSaysHowItStarts)
{
    const std::string hint = "tavo: there is no history yet (C:\\TAVO.DAT is " +
                             tree.path("c/TAVO.DAT") +
                             "): the first change, tavo DIR, starts it; or set TAVO_RECORD=1 "
                             "before loading the shell function to record every directory you "
                             "visit\n";
    for (const std::string command : {"/B", "/S", "-"}) {
        Finished result = run({command});
        EXPECT_EQ(result.output, banner + no_history) << command;
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_EQ(result.errors, hint) << command;
    }
    // The first change starts the history: no hint, and none after it.
    Finished first = run({"C:\\SRC"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.errors, "");
    Finished back = run({"/B"}, "c/src");
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.errors, "");
}

// A DOS name that could stand for more than one entry reaches none: the hint names them, as
// DOS shows them (an alias for a name the code page cannot hold).
TEST_F(Boundary, ANameOfSeveralEntriesSaysWhichTheyAre)
{
    tree.mkdir("c/Proj");
    tree.write("c/proj", "");
    const std::string cjk = "\xE6\x97\xA5", alias = dos::alias_of(cjk);
    std::string lower = alias;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(c)); });
    tree.mkdir("c/" + cjk);
    tree.mkdir("c/" + lower);
    const struct {
        std::string target;   // as typed (the program upper-cases it)
        std::string refused;  // the folder as DOS names it, and the name it refused
        std::string names;
    } cases[] = {
        {"C:\\PROJ", "C:\\PROJ", "Proj, proj"},
        {"C:\\src\\..\\proj\\x", "C:\\PROJ", "Proj, proj"},
        {"C:\\" + lower, "C:\\" + alias,
         alias + " (the alias of a name the code page cannot hold), " + lower},
    };
    for (const auto& c : cases) {
        std::string upper = c.target;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char ch) { return char(std::toupper(ch)); });
        Finished result = run({c.target});
        EXPECT_EQ(result.output,
                  banner + "\n\n*** Could not change to directory in '" + upper + "' ***\n");
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.errors, "tavo: " + c.refused +
                                     " names no entry: its folder holds more than one by that "
                                     "name, ignoring case as a PC does: " +
                                     c.names + "\n")
            << c.target;
    }
}

TEST_F(Boundary, ADriveLetterNotInTheMapNamesTavoDrives)
{
    const std::string hint = "tavo: the drive map has no drive Q: (TAVO_DRIVES='" + map() +
                             "'); give it a host directory, as in: export TAVO_DRIVES='" + map() +
                             ";Q:=/path/to/dir'\n";
    for (const std::string target : {"Q:", "q:\\x"}) {
        Finished result = run({target});
        EXPECT_EQ(result.status, 3) << target;
        EXPECT_EQ(result.errors, hint) << target;
    }
    EXPECT_EQ(run({"Q:"}).output, banner + "\n\n*** Could not change to directory in 'Q:' ***\n");
}

// TAVO_QUIET=1: what a run prints without it goes to standard error when the run fails, and
// nowhere when it succeeds; the status and the hand-off are the same.
TEST_F(Boundary, QuietIsSilentOnSuccessAndPutsAFailureOnStandardError)
{
    write_history({"D:\\work"});
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"C:\\SRC"}, {"/A"}, {"C:\\NOPE"}, {"/?"}, {"/X"}, {"Q:"}}) {
        Finished quiet = run(arguments, "c", {"TAVO_QUIET=1"});
        const std::string quiet_goes_to = goes_to();
        Finished loud = run(arguments, "c");
        const std::string what = arguments.empty() ? "tavo" : arguments[0];
        EXPECT_EQ(quiet.status, loud.status) << what;
        EXPECT_EQ(quiet.output, "") << what;
        EXPECT_EQ(quiet.errors, loud.status == 0 ? loud.errors : loud.output + loud.errors) << what;
        EXPECT_EQ(quiet_goes_to, goes_to()) << what;
    }
    // Set to anything but 1, it is off.
    EXPECT_EQ(run({}, "c", {"TAVO_QUIET=yes"}).output, banner + "\nCurrent directory is C:\\");
}

// TAVO_QUIET=1 moves a failure's output to standard error, where whatever this program writes
// is made safe for a terminal, even into a file or pipe: a name's control bytes as glyphs,
// only the program's own LF and TAB as they are. Standard output keeps them byte for byte.
TEST_F(Boundary, QuietFailureOnStandardErrorShowsAHistoryLinesControlBytesAsGlyphs)
{
    const std::vector<std::string> history = {"C:\\", "C:\\x\x1B]0;PWNED\a\rC:\\\x1B[2J"};
    write_history(history);
    const Finished loud = run({"/B"}, "c");
    ASSERT_EQ(loud.status, 3);
    EXPECT_NE(loud.output.find("'C:\\X\x1B]0;PWNED\a\rC:\\\x1B[2J'"), std::string::npos)
        << loud.output;
    write_history(history);  // as the first run found it
    const Finished quiet = run({"/B"}, "c", {"TAVO_QUIET=1"});
    EXPECT_EQ(quiet.status, 3);
    EXPECT_EQ(quiet.output, "");
    EXPECT_NE(quiet.errors.find("'C:\\X\xE2\x86\x90]0;PWNED\xE2\x80\xA2\xE2\x99\xAA"
                                "C:\\\xE2\x86\x90[2J'"),
              std::string::npos)
        << quiet.errors;
    for (const char c : quiet.errors)
        EXPECT_TRUE(std::uint8_t(c) >= 0x20 || c == '\n' || c == '\t') << int(c);
}

// Without a shell function the shell cannot move; the hint that says so is for a terminal
// (tests/dos/no_function_hint_e2e.cpp): a script's standard error does not get it.
TEST_F(Boundary, NoShellFunctionHintOnlyOnATerminal)
{
    Finished result = run_in(tree.path("c"), {"C:\\SRC"},
                             {"HOME=" + tree.path("c"), "TAVO_DRIVES=" + map(), "SHELL=/bin/bash",
                              "PATH=/usr/bin:/bin", "LC_ALL=C"});
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
}

TEST_F(Boundary, FailuresAHintDoesNotExplainHaveNone)
{
    // Status 2 with a history present, status 3 for a missing target: nothing on stderr.
    write_history({"C:\\src"});
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"/X"}, {"C:\\NOPE"}}) {
        Finished result = run(arguments);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.errors, "") << arguments[0];
    }
}

// ---- Completion mode -------------------------------------------------------------------

struct Completion {
    std::string word;
    std::string cwd;
    std::string candidates;  // one per line
};

void PrintTo(const Completion& row, std::ostream* out) { *out << "[" << row.word << "]"; }

class Completes : public Boundary, public testing::WithParamInterface<Completion> {};

TEST_P(Completes, CandidatesOnePerLine)
{
    const Completion& row = GetParam();
    const std::string word = rooted(row.word);
    for (const std::string shell : {"bash", "zsh", "fish", "yash", "elvish", "xonsh"}) {
        Finished result =
            run_in(tree.path(row.cwd), {word}, environment(map(), {"TAVO_COMPLETE=" + shell}));
        EXPECT_EQ(result.output, rooted(row.candidates)) << shell;
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, Completes,
    testing::Values(
        // DOS paths: ignoring case, spelt as on disk, dot names only when asked for.
        Completion{"C:\\sr", "c", "C:\\src\\\n"}, Completion{"c:\\SR", "c", "C:\\src\\\n"},
        Completion{"c:\\s", "d", "C:\\Sources\\\nC:\\src\\\n"},
        Completion{"C:\\", "d", "C:\\Sources\\\nC:\\my dir\\\nC:\\src\\\n"},
        Completion{"C:\\my", "c", "C:\\my dir\\\n"}, Completion{"C:\\.h", "c", "C:\\.hidden\\\n"},
        Completion{"c:\\SRC\\T", "c", "C:\\src\\tavo\\\n"},
        Completion{"src\\", "c", "src\\tavo\\\n"},
        Completion{"..\\s", "c/src", "..\\Sources\\\n..\\src\\\n"}, Completion{"D:", "c", "D:\\\n"},
        Completion{"d", "c", "D:\\\n"}, Completion{"m", "c", "my dir\\\n"},
        Completion{"Q:", "c", ""}, Completion{"Q:\\x", "c", ""}, Completion{"C:\\NOPE\\", "c", ""},
        Completion{"C:\\src\\notes", "c", ""},
        // Switches: a slash and at most one letter.
        Completion{"/", "c", "/A\n/B\n/S\n/C:\n/?\n"}, Completion{"/s", "c", "/S\n"},
        Completion{"/c", "c", "/C:\n"}, Completion{"/x", "c", ""},
        // Host directories: a longer word with a slash, or one starting with '.'.
        Completion{"@/c/s", "d", "@/c/src/\n"}, Completion{"src/", "c", "src/tavo/\n"},
        Completion{"..", "c/src", "../\n"},
        Completion{"./", "c", "./Sources/\n./my dir/\n./src/\n"}));

// Names beyond ASCII: a host path is named by DOS itself (code-page bytes, or the alias of
// a name the code page cannot hold) and not converted again; completion offers the same
// names, which lead back to the directory.
TEST_F(Boundary, NamesBeyondAsciiByHostPathAndByCompletion)
{
    tree.mkdir("c/café");
    tree.mkdir("c/日本");
    for (const std::string name : {"café", "日本"}) {
        Finished result = run({"./" + name + "/"});
        EXPECT_EQ(result.output, banner) << name;
        EXPECT_EQ(goes_to(), tree.path("c/" + name));
    }
    auto complete = [&](const std::string& word) {
        return run_in(tree.path("c"), {word}, environment(map(), {"TAVO_COMPLETE=bash"})).output;
    };
    EXPECT_EQ(complete("C:\\CA"), "C:\\café\\\n");
    std::string alias = complete("C:\\_");
    ASSERT_EQ(alias.substr(0, 5), "C:\\_~") << alias;
    ASSERT_EQ(alias.back(), '\n');
    alias.pop_back();
    Finished result = run({alias});
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(goes_to(), tree.path("c/日本"));
}

// What completion must not offer as it is: a host name with a line break (the shells read
// one candidate a line), and either name of a pair a PC could not hold side by side (each is
// offered by its alias), nor any name of a clash (an alias and a real name spelt like it).
TEST_F(Boundary, CompletionOffersNoNameThatCannotBeTypedBack)
{
    tree.mkdir("c/two\nxx");
    tree.mkdir("c/three");
    tree.mkdir("c/Proj");
    tree.mkdir("c/proj");
    tree.mkdir("c/\xE6\x97\xA5");
    std::string lower = dos::alias_of("\xE6\x97\xA5");
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(c)); });
    tree.mkdir("c/" + lower);
    std::vector<std::string> proj = {dos::alias_of("Proj"), dos::alias_of("proj")};
    std::sort(proj.begin(), proj.end());
    const struct {
        std::string word;
        std::string candidates;
    } cases[] = {
        {"./t", "./three/\n"},
        {tree.path("c/t"), tree.path("c/three/\n")},
        {"C:\\T", "C:\\" + dos::alias_of("two\nxx") + "\\\nC:\\three\\\n"},  // byte order
        {"C:\\P", "C:\\" + proj[0] + "\\\nC:\\" + proj[1] + "\\\n"},
        {"C:\\_", ""},
    };
    for (const auto& c : cases)
        for (const std::string shell : {"bash", "zsh", "fish"}) {
            Finished result =
                run_in(tree.path("c"), {c.word}, environment(map(), {"TAVO_COMPLETE=" + shell}));
            EXPECT_EQ(result.output, c.candidates) << shell << " [" << c.word << "]";
            EXPECT_EQ(result.status, 0);
        }
}

TEST_F(Boundary, CompletingAnEmptyWordGivesTheHistoryInOrder)
{
    write_history({"D:\\work", "C:\\my dir", "C:\\src"});
    Finished result = run_in(tree.path("c"), {""}, environment(map(), {"TAVO_COMPLETE=bash"}));
    EXPECT_EQ(result.output, "D:\\work\nC:\\my dir\nC:\\src\n");
    Finished bare = run_in(tree.path("c"), {}, environment(map(), {"TAVO_COMPLETE=zsh"}));
    EXPECT_EQ(bare.output, result.output);
}

TEST_F(Boundary, CompletionTouchesNothing)
{
    write_history({"C:\\src"});
    std::string before = read_file(tree.path("c/TAVO.DAT"));
    for (const std::string word : {"", "C:\\s", "/", "-", "--version", "D:\\WORK"}) {
        Finished result =
            run_in(tree.path("c"), {word}, environment(map(), {"TAVO_COMPLETE=fish"}));
        EXPECT_EQ(result.status, 0) << word;
        EXPECT_EQ(read_file(tree.path("c/TAVO.DAT")), before) << word;
        EXPECT_FALSE(fs::exists(tree.path("handoff"))) << word;
        EXPECT_FALSE(fs::exists(tree.path("c/TAVO.TMP"))) << word;
    }
    // No history: none is made.
    fs::remove(tree.path("c/TAVO.DAT"));
    Finished empty = run_in(tree.path("c"), {""}, environment(map(), {"TAVO_COMPLETE=bash"}));
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(empty.status, 0);
    EXPECT_FALSE(fs::exists(tree.path("c/TAVO.DAT")));
}

TEST_F(Boundary, CompletionModeRefusesAnUnknownShellAndMoreWords)
{
    const std::string message =
        "tavo: TAVO_COMPLETE is bash, zsh, fish, yash, elvish or xonsh, with one word to complete "
        "as the argument\n";
    Finished shell = run_in(tree.path("c"), {"C:\\"}, environment(map(), {"TAVO_COMPLETE=tcsh"}));
    Finished words =
        run_in(tree.path("c"), {"C:\\", "D:\\"}, environment(map(), {"TAVO_COMPLETE=bash"}));
    for (const Finished& result : {shell, words}) {
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, message);
        EXPECT_EQ(result.status, 2);
    }
    EXPECT_FALSE(fs::exists(tree.path("handoff")));
    // Set but empty is not the mode: the program runs as ever.
    Finished off = run_in(tree.path("c"), {}, environment(map(), {"TAVO_COMPLETE="}));
    EXPECT_EQ(off.output, banner + "\nCurrent directory is C:\\");
}

}  // namespace
