// The real binary at the boundary where the host's command line becomes the program's:
// host paths, the habits of a Linux shell, the hints on standard error (standard output
// byte for byte as without them) and the quiet completion mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../support/dos_fixture.h"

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
    Finished run(const std::vector<std::string>& arguments, const std::string& cwd = "c")
    {
        return run_program(TAVO_PROGRAM, arguments, tree.path(cwd), environment(map()));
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
        // Not directories of the host, exactly so: parsed as ever.
        HostPath{"sources/", "c", "\n\n*** Bad input: sources/ ***\n", 2, "c"},
        HostPath{"src/notes.txt", "c", "\n\n*** Bad input: src/notes.txt ***\n", 2, "c"},
        HostPath{"@/c/nope", "c", "\n\n*** Bad input: @/c/nope ***\n", 2, "c"},
        HostPath{"src/nope/", "c", "\n\n*** Bad input: src/nope/ ***\n", 2, "c"}));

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

// ---- Habits ----------------------------------------------------------------------------

TEST_F(Boundary, DashStepsBackAsSlashB)
{
    ASSERT_EQ(run({"D:\\WORK"}, "c/src").status, 0);
    Finished result = run({"-"}, "d/work");
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(goes_to(), tree.path("c/src"));
}

TEST_F(Boundary, HelpAndHIsTheUsageText)
{
    Finished usage = run({"/?"});
    ASSERT_EQ(usage.status, 1);
    for (const std::string habit : {"--help", "-h"}) {
        Finished result = run({habit});
        EXPECT_EQ(result.output, usage.output) << habit;
        EXPECT_EQ(result.status, 1) << habit;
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
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"/A"}, {"D:\\WORK"}}) {
        Finished result = run(arguments, below);
        EXPECT_EQ(result.output, banner + unreadable);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.errors, "tavo: the current directory is " + std::to_string(dos.size()) +
                                     " characters long as a DOS path, over the limit of 127:\n"
                                     "tavo:   " +
                                     dos +
                                     "\ntavo: give a drive letter a deeper root, as in: export "
                                     "TAVO_DRIVES='" +
                                     map() + ";E:=" + tree.path(below) + "'\n");
    }
    // Changing into it gets as far as the change, then cannot name where it is.
    Finished into = run({dos});
    EXPECT_EQ(into.output, banner + unreadable);
    EXPECT_EQ(into.status, 3);
    EXPECT_NE(into.errors.find(" characters long as a DOS path, over the limit of 127:"),
              std::string::npos);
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
