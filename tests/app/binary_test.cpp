// The real program, run as a user runs it: every message and exit code, byte for byte,
// over a temporary home and drive map, and the hand-off file it leaves.
#include <gtest/gtest.h>

#include <optional>

#include "../support/dos_fixture.h"

namespace {

const std::string banner = "TAVO 1.0 - change drive and directory, and back again";
const std::string usage =
    "\n\n\t\tTAVO: change to a drive and directory and back.  Free program.\n\n"
    "Usage: TAVO [/C:prog] {path | /A | /B | /S}\n\n"
    "path\t\tChange to this drive and directory; store current path\n"
    "/C:prog\t\tUse 'prog' to switch to 'path'\n"
    "/A\t\tAdd current path to the data file\n"
    "/B\t\tMove back to the previous drive/directory\n"
    "/S\t\tSelect a previous drive/directory from a list\n"
    "\n"
    "For more information, see TAVO.TXT among the program's documentation\n";

class Program : public testing::Test {
protected:
    void SetUp() override
    {
        tree.mkdir("c/util");
        tree.mkdir("c/1:");
        // A name DOS cannot hold is named by its alias; a real name equal to that alias makes
        // both unreadable, and so the current directory below them.
        tree.mkdir("c/line\nbreak");
        tree.mkdir("c/line_break~d5xfzjk0");
        tree.mkdir("d/work");
        tree.mkdir("bin");
        tree.write("bin/fails", "#!/bin/sh\nexit 1\n", true);
        fs::create_symlink(TAVO_PROGRAM, tree.path("bin/tavo"));
    }
    std::vector<std::string> environment(const std::string& map) const
    {
        return {"HOME=" + tree.path("c"), "TAVO_DRIVES=" + map,
                "PATH=" + tree.path("bin") + ":/usr/bin:/bin",
                "TAVO_CD_FILE=" + tree.path("handoff"), "LC_ALL=C"};
    }
    Finished run(const std::vector<std::string>& arguments, const std::string& cwd = "c",
                 const std::string& program = TAVO_PROGRAM)
    {
        std::string map = "C:=" + tree.path("c") + ";D:=" + tree.path("d");
        return run_program(program, arguments, tree.path(cwd), environment(map));
    }
    // The first line of the hand-off file: where the shell goes.
    std::string goes_to() const
    {
        std::string text = read_file(tree.path("handoff"));
        return text.substr(0, text.find('\n'));
    }
    TempTree tree;
};

struct Outcome {
    std::vector<std::string> arguments;
    std::string cwd;     // below the temporary tree
    std::string output;  // after the banner
    int status;
    std::string goes_to;  // below the temporary tree
    bool hint = false;    // a hint on standard error (its words: tests/dos), else nothing there
};

void PrintTo(const Outcome& row, std::ostream* out)
{
    *out << "tavo";
    for (const auto& a : row.arguments)
        *out << " [" << a << "]";
}

class Outcomes : public Program, public testing::WithParamInterface<Outcome> {};

TEST_P(Outcomes, MessageExitCodeAndHandOff)
{
    const Outcome& row = GetParam();
    Finished result = run(row.arguments, row.cwd);
    EXPECT_EQ(result.output, banner + row.output);
    EXPECT_EQ(result.status, row.status);
    if (row.hint)
        EXPECT_EQ(result.errors.substr(0, 6), "tavo: ");
    else
        EXPECT_EQ(result.errors, "");
    EXPECT_EQ(goes_to(), row.goes_to.empty() ? "" : tree.path(row.goes_to));
}

INSTANTIATE_TEST_SUITE_P(
    EveryMessage, Outcomes,
    testing::Values(
        Outcome{{}, "c", "\nCurrent directory is C:\\", 0, "c"},
        Outcome{{}, "c/util", "\nCurrent directory is C:\\util", 0, "c/util"},
        Outcome{{"/?"}, "c", usage, 1, "c"}, Outcome{{"/?", "/A"}, "c", usage, 1, "c"},
        Outcome{{"/A", "/?"}, "c", "\n\n*** Bad input: /? ***\n", 2, "c"},
        Outcome{{"/X"}, "c", "\n\n*** Bad input: /X ***\n", 2, "c"},
        Outcome{{"/A", "/X"}, "c", "\n\n*** Bad input: /X ***\n", 2, "c"},
        Outcome{{"C:/UTIL"}, "c", "\n\n*** Bad input: C:/UTIL ***\n", 2, "c"},
        Outcome{{"C:\\UTIL/"}, "c", "\n\n*** Bad input: C:\\UTIL/ ***\n", 2, "c"},
        Outcome{{"c:\\util"}, "c", "", 0, "c/util"}, Outcome{{"D:\\WORK"}, "c", "", 0, "d/work"},
        Outcome{{"..", "UTIL"}, "c", "", 0, "c/util"},
        Outcome{{"q:\\x"}, "c", "\n\n*** Could not change to directory in 'Q:\\X' ***\n", 3, "c",
                true},
        Outcome{
            {"C:\\NOPE"}, "c", "\n\n*** Could not change to directory in 'C:\\NOPE' ***\n", 3, "c"},
        // The directory "1:" is set; then there is no drive 1 to select. The change stays.
        Outcome{{"1:"}, "c", "\n\n*** Could not change to drive 1 ***\n", 3, "c/1:"},
        Outcome{{"/C:nosuch", "C:\\UTIL"},
                "c",
                "\nCalling path-changer NOSUCH ...\n\n*** Could not run path-changer program "
                "'NOSUCH' ***\n",
                3,
                "c"},
        Outcome{{"/C:fails", "C:\\UTIL"},
                "c",
                "\nCalling path-changer FAILS ...\n\n*** Could not run path-changer program "
                "'FAILS' ***\n"
                "*** Program's return code = 1 ***\n",
                3,
                "c"},
        Outcome{{"/C", "C:\\"},
                "c",
                "\nCalling path-changer  ...\n\n*** Could not run path-changer program '' ***\n",
                3,
                "c"},
        // /C and nothing to hand the path-changer: bad input naming the /C.
        Outcome{{"/C:xcd"}, "c/util", "\n\n*** Bad input: /C:xcd ***\n", 2, "c/util"},
        Outcome{{"/C:one", "/c:two"}, "c", "\n\n*** Bad input: /c:two ***\n", 2, "c"},
        Outcome{{"/C"}, "c", "\n\n*** Bad input: /C ***\n", 2, "c"},
        // The program itself as the path-changer: its change becomes ours.
        Outcome{{"/c:tavo", "D:\\WORK"},
                "c",
                "\nCalling path-changer TAVO ...\n" + banner,
                0,
                "d/work"},
        Outcome{{}, "c/line\nbreak", "\n\n*** Could not read current directory ***\n", 3, ""},
        Outcome{{"C:\\UTIL"},
                "c/line\nbreak",
                "\n\n*** Could not read current directory ***\n",
                3,
                ""}));

TEST_F(Program, BadInputShowsALongArgumentWhole)
{
    std::string argument = "/" + std::string(600, 'Q');
    Finished result = run({argument});
    EXPECT_EQ(result.output, banner + "\n\n*** Bad input: " + argument + " ***\n");
    EXPECT_EQ(result.status, 2);
}

TEST_F(Program, AddAnnouncesTheStartDirectory)
{
    Finished result = run({"/A"}, "c/util");
    std::string announced = banner + "\nAdded directory C:\\util to C:\\TAVO.DAT";
    EXPECT_EQ(result.output.substr(0, announced.size()), announced);
}

TEST_F(Program, MalformedDriveMapStopsBeforeAnythingElse)
{
    const std::string c = tree.path("c");
    struct Case {
        std::string map, error;
    };
    const Case cases[] = {
        {"C=" + c, "entry 1 \"C=" + c +
                       "\": a drive is a letter, \":=\" and an absolute directory, as in D:=/srv/data"},
        // A directory cannot hold a comma: this is not a root ending ",ro" made read-only.
        {"C:=" + c + ",ro,ro",
         "entry 1 \"C:=" + c + ",ro,ro\": the directory cannot hold \",\" (only \",ro\" follows it)"},
        {"C:=" + c + ",rw,ro",
         "entry 1 \"C:=" + c + ",rw,ro\": the directory cannot hold \",\" (only \",ro\" follows it)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.map);
        Finished result = run_program(TAVO_PROGRAM, {"D:\\WORK"}, c, environment(k.map));
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "tavo: TAVO_DRIVES, " + k.error + "\n");
        EXPECT_EQ(result.status, 8);
        EXPECT_FALSE(fs::exists(tree.path("handoff")));
    }
}

TEST_F(Program, DamagedUsageTextIsCorruption)
{
    // A copy of the program with one byte of its usage text changed, as a damaged file.
    std::string image = read_file(TAVO_PROGRAM);
    std::size_t at = image.find("Usage: TAVO [/C:prog]");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(image.find("Usage: TAVO [/C:prog]", at + 1), std::string::npos);
    image[at + 7] = 'X';
    std::string damaged = tree.write("bin/damaged", image, true);
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"/?"}, {"C:\\UTIL"}, {"/X"}}) {
        Finished result = run(arguments, "c", damaged);
        EXPECT_EQ(result.output, banner + "\n\n\t\t\t*** Program corrupted ***\n") << arguments[0];
        EXPECT_EQ(result.status, 5);
    }
}

TEST_F(Program, HandOffCarriesEveryDrive)
{
    Finished result = run({"D:\\WORK"}, "c/util");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(tree.path("handoff")), tree.path("d/work") + "\nC:\\util\nD:\\work\n");
}

}  // namespace
