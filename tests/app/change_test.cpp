// The directory change on a temporary drive map: direct, and through a path-changer.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/dos_fixture.h"
#include "change.h"
#include "names.h"

namespace {

// C: and D: on a temporary tree, the program started in C:\.
class DirectChange : public testing::Test {
protected:
    void SetUp() override
    {
        tree.mkdir("c/util/work");
        tree.mkdir("c/work");
        tree.mkdir("d/work");
        map = "C:=" + tree.path("c") + ";D:=" + tree.path("d");
        ASSERT_TRUE(
            boot_in(tree.path("c"), {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", nullptr}}));
    }
    // Drive 0 asks for the current drive's directory, 3 for C's and 4 for D's. A failed read comes
    // back as the text "(unreadable)", so a comparison fails with something to read instead of a
    // string being built from null.
    std::string cwd(int drive = 0)
    {
        char buffer[128];
        return dos::_getdcwd(drive, buffer, sizeof buffer) ? buffer : "(unreadable)";
    }
    // change_directory works on the target in place: give it a copy it may change.
    std::int16_t change(const char* changer, std::string& target)
    {
        // A null changer means the direct change, while an empty one still counts as a changer, so
        // the two must stay apart. The copy lives only for this call; the target is the caller's
        // own string, so a test can look at it afterwards.
        std::string changer_copy = changer ? changer : "";
        return change_directory(changer ? changer_copy.data() : nullptr, target.data());
    }
    TempTree tree;
    std::string map;
};

TEST_F(DirectChange, LowerCaseTargetIsUpperCasedAndFound)
{
    std::string target = "c:\\util";
    EXPECT_EQ(change(nullptr, target), 0);
    EXPECT_EQ(target, "C:\\UTIL");
    EXPECT_EQ(cwd(), "C:\\util");  // the name as it is on disk
    EXPECT_EQ(host_cwd(), tree.path("c/util"));
}

TEST_F(DirectChange, DriveAndDirectorySetsThenSelects)
{
    // "UTIL" has no drive and is set on C, the drive the program started on. The second change
    // must then set D's directory and select D without losing what C had.
    std::string util = "UTIL", work = "D:\\WORK";
    change(nullptr, util);
    EXPECT_EQ(change(nullptr, work), 0);
    EXPECT_EQ(dos::_getdrive(), 4);
    EXPECT_EQ(cwd(4), "D:\\work");
    EXPECT_EQ(cwd(3), "C:\\util");  // C keeps its own directory
    EXPECT_EQ(host_cwd(), tree.path("d/work"));
}

TEST_F(DirectChange, BareDriveSelectsItWithItsDirectory)
{
    // This sets D's directory but leaves C selected, as the next line makes sure. "d:" then brings
    // no directory of its own, so D:\work can only be the one D remembered.
    ASSERT_EQ(dos::chdir("D:\\WORK"), 0);
    ASSERT_EQ(dos::_getdrive(), 3);
    std::string target = "d:";
    EXPECT_EQ(change(nullptr, target), 0);
    EXPECT_EQ(dos::_getdrive(), 4);
    EXPECT_EQ(cwd(), "D:\\work");
    EXPECT_EQ(host_cwd(), tree.path("d/work"));
}

TEST_F(DirectChange, NameWithoutDriveChangesBelowTheCurrentDirectory)
{
    std::string util = "C:\\UTIL", work = "work";
    change(nullptr, util);
    EXPECT_EQ(change(nullptr, work), 0);
    EXPECT_EQ(dos::_getdrive(), 3);
    EXPECT_EQ(cwd(), "C:\\util\\work");
    EXPECT_EQ(cwd(4), "D:\\");
}

TEST_F(DirectChange, FailuresNameTheUpperCasedTarget)
{
    // A failed change prints its message and ends the program instead of returning, so each case
    // goes through run_to_end, which gives back the status and the output.
    struct Case {
        const char* target;
        const char* message;
    };
    const Case cases[] = {
        {"q:\\x", "\n\n*** Could not change to directory in 'Q:\\X' ***\n"},  // no drive Q
        {"C:\\NOWHERE", "\n\n*** Could not change to directory in 'C:\\NOWHERE' ***\n"},
        {"", "\n\n*** Could not change to directory in '' ***\n"},
    };
    for (const auto& c : cases) {
        std::string target = c.target;
        Ending ending = run_to_end([&] { change(nullptr, target); });
        EXPECT_EQ(ending.status, 3) << c.target;
        EXPECT_EQ(ending.output, c.message) << c.target;
    }
}

TEST_F(DirectChange, DriveThatCannotBeSelectedAfterTheDirectoryWasSet)
{
    // "1:" is a directory name to the host, but its first character names no drive.
    tree.mkdir("c/1:");
    // Setting the directory works here, so the failure comes from the second step, selecting the
    // drive. Its status is 3 as well; the message, with just the first character of the target, is
    // what tells the two failures apart.
    std::string target = "1:";
    Ending ending = run_to_end([&] { change(nullptr, target); });
    EXPECT_EQ(ending.status, 3);
    EXPECT_EQ(ending.output, "\n\n*** Could not change to drive 1 ***\n");
}

// ---- Through a path-changer -------------------------------------------------------------

class PathChanger : public DirectChange {
protected:
    // The environment outlives a test within one process, so PATH and the script's variables are
    // set or cleared anew each time; otherwise a status left by an earlier test would make this
    // one's path-changer fail. In the script a '|' ends each logged argument, and the explicit
    // exit keeps the skipped hand-off line from deciding the status.
    void SetUp() override
    {
        DirectChange::SetUp();
        bin = tree.mkdir("bin");
        log = tree.path("log");
        // Records its arguments; ends with XCD_STATUS; leaves XCD_GOES_TO behind.
        tree.write("bin/xcd",
                   "#!/bin/sh\n"
                   "printf '%s|' \"$@\" >\"$XCD_LOG\"\n"
                   "printf '%s' \"$TAVO_CD_FILE\" >\"$XCD_LOG.handoff\"\n"
                   "[ -n \"$XCD_GOES_TO\" ] && printf '%s\\n' \"$XCD_GOES_TO\" >\"$TAVO_CD_FILE\"\n"
                   "exit ${XCD_STATUS:-0}\n",
                   true);
        ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        ::setenv("XCD_LOG", log.c_str(), 1);
        ::unsetenv("XCD_STATUS");
        ::unsetenv("XCD_GOES_TO");
    }
    std::string bin, log;
};

TEST_F(PathChanger, GetsTheDriveAndLastComponent)
{
    struct Case {
        const char* target;
        const char* argument;
    };
    const Case cases[] = {{"c:\\util\\edit", "C:EDIT"},
                          {"C:\\", "C:\\"},
                          {"..\\work", "WORK"},
                          {"d:", "D:"},
                          {"", ""}};
    for (const auto& c : cases) {
        std::string target = c.target;
        testing::internal::CaptureStdout();
        EXPECT_EQ(change("xcd", target), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nCalling path-changer XCD ...\n");
        EXPECT_EQ(read_file(log), std::string(c.argument) + "|") << c.target;
    }
}

TEST_F(PathChanger, DirectoryItLeavesBecomesCurrent)
{
    struct Case {
        std::string leaves;  // the first line of its hand-off file
        const char* current;
        const char* host;
    };
    const Case cases[] = {
        {"D:\\WORK", "D:\\work", "d/work"},
        {tree.path("c/util/../util/"), "C:\\util", "c/util"},  // a host path
        {"\\", "C:\\", "c"},                                   // a DOS path on the current drive
        {"d:", "D:\\work", "d/work"},                          // a drive, with its directory
        {tree.path("nowhere"), "D:\\work", "d/work"},          // nothing there: no change
        {"", "D:\\work", "d/work"},
    };
    for (const auto& c : cases) {
        ::setenv("XCD_GOES_TO", c.leaves.c_str(), 1);
        // No directory X exists and the script only logs its argument, so a change can come only
        // from the hand-off file.
        std::string target = "X";
        testing::internal::CaptureStdout();
        change("xcd", target);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(cwd(), c.current) << c.leaves;
        EXPECT_EQ(host_cwd(), tree.path(c.host)) << c.leaves;
    }
    // Its own hand-off file, gone once it ended.
    std::string handoff = read_file(log + ".handoff");
    // Without this check a changer that was given no hand-off name would pass the next line too,
    // since an empty path never exists.
    EXPECT_FALSE(handoff.empty());
    EXPECT_FALSE(fs::exists(handoff));
}

TEST_F(PathChanger, NotFoundGivesOneMessage)
{
    // The directory exists, so the failure is the changer's alone. Nothing ran, hence no return
    // code line.
    std::string target = "C:\\UTIL";
    Ending ending = run_to_end([&] { change("nosuch", target); });
    EXPECT_EQ(ending.status, 3);
    EXPECT_EQ(ending.output, "\nCalling path-changer NOSUCH ...\n"
                             "\n*** Could not run path-changer program 'NOSUCH' ***\n");
}

TEST_F(PathChanger, FailureStatusGivesBothMessages)
{
    ::setenv("XCD_STATUS", "1", 1);
    ::setenv("XCD_GOES_TO", "D:\\WORK", 1);
    // The script leaves a good directory behind and still ends with 1: the status decides, not the
    // hand-off file.
    std::string target = "C:\\UTIL";
    Ending ending = run_to_end([&] { change("xcd", target); });
    EXPECT_EQ(ending.status, 3);
    EXPECT_EQ(ending.output, "\nCalling path-changer XCD ...\n"
                             "\n*** Could not run path-changer program 'XCD' ***\n"
                             "*** Program's return code = 1 ***\n");
}

TEST_F(PathChanger, BareNameIsNeverLookedForInTheCurrentDirectory)
{
    tree.write("c/here", "#!/bin/sh\nexit 0\n", true);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "HERE", "HERE", "X", nullptr), -1);
    // Nor in the process's own working directory, under the name exactly as DOS hands it
    // over, nor along PATH entries that are not absolute.
    tree.mkdir("host");
    tree.mkdir("host/rel");
    for (const char* name : {"host/THERE", "host/there", "host/rel/YONDER"})
        tree.write(name, "#!/bin/sh\nexit 0\n", true);
    // Only the host's working directory moves; DOS stays in C:\, which is why ".\HERE" is found
    // further down. In the PATH below, "rel" would lead to YONDER, and "." and the empty entry to
    // THERE, if such entries were followed.
    ASSERT_EQ(::chdir(tree.path("host").c_str()), 0);
    ::setenv("PATH", ("rel:.::" + bin + ":/usr/bin:/bin").c_str(), 1);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "THERE", "THERE", "X", nullptr), -1);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "YONDER", "YONDER", "X", nullptr), -1);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "XCD", "XCD", "X", nullptr), 0);  // absolute entry
    // ... but a path to it is a path.
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, ".\\HERE", "HERE", "X", nullptr), 0);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "C:\\HERE", "HERE", "X", nullptr), 0);
}

// Two programs whose names differ only in case: a PC could hold only one, so neither name
// runs either (each has its alias).
TEST_F(PathChanger, SearchAlongPathIgnoresCaseAndRunsNeitherOfTwoCaseVariants)
{
    // Each script ends with its own number, so the result tells which file ran: 3 is Pick, reached
    // through its alias, and 5 is Once, found as ONCE. A file without execute permission counts as
    // not found.
    tree.mkdir("bin2");
    tree.write("bin2/pick", "#!/bin/sh\nexit 4\n", true);
    tree.write("bin2/Pick", "#!/bin/sh\nexit 3\n", true);
    tree.write("bin2/Once", "#!/bin/sh\nexit 5\n", true);
    tree.write("bin2/notexec", "#!/bin/sh\nexit 0\n", false);
    ::setenv("PATH", (tree.path("bin2") + ":" + bin).c_str(), 1);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "pick", "pick", nullptr), -1);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "PICK", "PICK", nullptr), -1);
    const std::string alias = dos::alias_of("Pick");
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, alias.c_str(), alias.c_str(), nullptr), 3);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "ONCE", "ONCE", nullptr), 5);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "NOTEXEC", "NOTEXEC", nullptr), -1);
    EXPECT_EQ(dos::spawnlp(dos::P_WAIT, "XCD", "XCD", "A", nullptr), 0);  // further along PATH
}

// A separator cuts only when it is not the first character: "\UTIL", "\" and ":" come back whole,
// while "\UTIL\EDIT" is cut at its second backslash. A path ending in a separator past the first
// character gives an empty tail.
TEST(PathTail, WhereTheLastComponentBegins)
{
    struct Case {
        const char* path;
        const char* tail;
    };
    const Case cases[] = {{"C:\\UTIL\\EDIT", "EDIT"},
                          {"\\UTIL\\EDIT", "EDIT"},
                          {"..\\WORK", "WORK"},
                          {"EDIT", "EDIT"},
                          {"D:WORK", "WORK"},
                          {"\\UTIL", "\\UTIL"},
                          {"C:\\", ""},
                          {"D:", ""},
                          {"C:\\UTIL\\", ""},
                          {"", ""},
                          {":", ":"},
                          {"\\", "\\"}};
    for (const auto& c : cases)
        EXPECT_STREQ(path_tail(c.path), c.tail) << c.path;
}

TEST_F(PathChanger, InterruptReachesThePathChangerNotTheProgram)
{
    // Ctrl+C at the terminal signals both; the program waits and goes on.
    tree.write("bin/interrupts", "#!/bin/sh\nkill -INT $PPID\nsleep 0.1\nexit 0\n", true);
    // This one kills itself with the signal, so its exit 0 is never reached. The return code is
    // then 130, that is 128 plus 2, the number of SIGINT.
    tree.write("bin/interrupted", "#!/bin/sh\nkill -INT $$\nsleep 1\nexit 0\n", true);
    std::string target = "C:\\UTIL";
    // dos::exit(0) is reached only if change() returns, so status 0 shows that the program
    // outlived the signal sent to it while it waited.
    Ending ending = run_to_end([&] {
        change("interrupts", target);
        dos::exit(0);
    });
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "\nCalling path-changer INTERRUPTS ...\n");
    ending = run_to_end([&] { change("interrupted", target); });
    EXPECT_EQ(ending.status, 3);
    EXPECT_EQ(ending.output, "\nCalling path-changer INTERRUPTED ...\n"
                             "\n*** Could not run path-changer program 'INTERRUPTED' ***\n"
                             "*** Program's return code = 130 ***\n");
}

}  // namespace
