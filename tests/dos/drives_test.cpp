// The DOS layer under the program: the drive map, naming host directories, resolving DOS
// paths case-insensitively, the directory services, and the ways out with the hand-off.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/dos_fixture.h"
#include "drives.h"
#include "names.h"

namespace {

// Boots the DOS layer on scratch host trees with chosen environment variables, then checks how
// host directories become DOS names and how DOS paths lead back to the host. The drive map, each
// drive's directory, last_error and the process's own working directory outlive a single call, so
// tests boot afresh where the start matters and reset last_error before checking it. The last
// group runs a program to its end and reads its status, output and hand-off file. cwd() turns a
// failed query into "(unreadable)", so a failure shows up as an ordinary text mismatch instead of
// building a string from null.
std::string cwd(int drive = 0)
{
    char buffer[128];
    return dos::_getdcwd(drive, buffer, sizeof buffer) ? buffer : "(unreadable)";
}

// ---- The drive map -------------------------------------------------------------------

TEST(DriveMap, MalformedMapsAreRefusedWithTheReason)
{
    struct Case {
        const char* map;
        const char* error;
    };
    // The option is what follows the last comma, which decides between the comma errors. "D:=,ro"
    // leaves an empty directory, which is not absolute; "D:=/srv/x,ro,ro" leaves "/srv/x,ro",
    // which still holds a comma; in "D:=/a,b" the option itself is wrong. Entries are numbered
    // from 1 and quoted as written, so "c:=/b" keeps its small letter while the message names
    // drive C:.
    const Case cases[] = {
        {"C=/x", "TAVO_DRIVES, entry 1 \"C=/x\": a drive is a letter, \":=\" and an absolute "
                 "directory, as in D:=/srv/data"},
        {"C:=/a;1:=/b", "TAVO_DRIVES, entry 2 \"1:=/b\": a drive is a letter, \":=\" and an "
                        "absolute directory, as in D:=/srv/data"},
        {"C:=home/ann",
         "TAVO_DRIVES, entry 1 \"C:=home/ann\": the directory must be an absolute host path"},
        {"C:=/a;c:=/b", "TAVO_DRIVES, entry 2 \"c:=/b\": drive C: is given twice"},
        {"D:=/mnt/cd,rw",
         "TAVO_DRIVES, entry 1 \"D:=/mnt/cd,rw\": the only option after a comma is "
         "\"ro\" (read-only)"},
        {"D:=,ro", "TAVO_DRIVES, entry 1 \"D:=,ro\": the directory must be an absolute host path"},
        {"D:=/srv/x,ro,ro", "TAVO_DRIVES, entry 1 \"D:=/srv/x,ro,ro\": the directory cannot hold "
                            "\",\" (only \",ro\" follows it)"},
        {"D:=/a,b", "TAVO_DRIVES, entry 1 \"D:=/a,b\": the only option after a comma is "
                    "\"ro\" (read-only)"},
        {";;", "TAVO_DRIVES names no drive; write it as C:=/home/ann;D:=/srv/data,ro;Z:=/"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(boot_in("/", {{"TAVO_DRIVES", c.map}}, &error)) << c.map;
        EXPECT_EQ(error, c.error);
    }
}

// A variable set to an empty text must not fall into the error for a map that names no drive,
// which ";;" gives: separators without entries are a mistake, an empty value is not.
TEST(DriveMap, SetButEmptyIsTheDefaultMap)
{
    TempTree tree;
    ASSERT_TRUE(boot_in(tree.root(), {{"TAVO_DRIVES", ""}, {"HOME", tree.root().c_str()}}));
    EXPECT_EQ(dos::drive_map_text(), "C:=" + tree.root() + ";Z:=/");
    // This buffer hides the helper cwd() for the rest of the test, so the directory is asked for
    // through _getcwd directly.
    char cwd[128];
    ASSERT_NE(dos::_getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "C:\\");
}

TEST(DriveMap, EntriesTakeAnyCaseEmptyEntriesAndReadOnly)
{
    TempTree tree;
    tree.mkdir("d");
    // Packs the tolerated spellings into one map: a small drive letter, doubled and single slashes
    // after a root, empty entries between semicolons, a slash before ",ro" and a semicolon at the
    // end.
    std::string map = "c:=" + tree.root() + "//;;D:=" + tree.path("d") + "/,ro;";
    ASSERT_TRUE(boot_in(tree.root(), {{"TAVO_DRIVES", map.c_str()}}));
    // Drives are numbered from A as 1, so 3 is C:, 4 is D: and 26 is Z:. The roots come back
    // without their trailing slashes, since host paths are built by appending to them.
    EXPECT_EQ(dos::drive_root(3), tree.root());
    EXPECT_EQ(dos::drive_root(4), tree.path("d"));
    // A map that is given replaces the default one entirely, so Z: has no root here and the answer
    // is an empty text.
    EXPECT_EQ(dos::drive_root(26), "");
    dos::Resolved c, d;
    ASSERT_TRUE(dos::resolve("C:\\", c));
    ASSERT_TRUE(dos::resolve("D:\\FILE", d));
    EXPECT_FALSE(c.read_only);
    EXPECT_TRUE(d.read_only);
    // FILE does not exist on the host; a missing last name still resolves, and there is a single
    // slash between root and name.
    EXPECT_EQ(d.host_path, tree.path("d/FILE"));
}

TEST(DriveMap, DefaultIsHomeAndRoot)
{
    TempTree tree;
    tree.mkdir("home/src");
    tree.mkdir("elsewhere");
    std::string home = tree.path("home");
    // The start lies under both HOME and "/", and C: wins over Z:. The second boot starts beside
    // HOME, where only Z: can name the directory.
    ASSERT_TRUE(boot_in(tree.path("home/src"), {{"TAVO_DRIVES", nullptr}, {"HOME", home.c_str()}}));
    EXPECT_EQ(dos::drive_root(3), home);
    EXPECT_EQ(dos::drive_root(26), "/");
    EXPECT_EQ(cwd(), "C:\\src");
    ASSERT_TRUE(
        boot_in(tree.path("elsewhere"), {{"TAVO_DRIVES", nullptr}, {"HOME", home.c_str()}}));
    // The root of Z: is "/" itself, so the expected name is the whole host path with its slashes
    // turned: /tmp/t/elsewhere would be Z:\tmp\t\elsewhere.
    std::string expected = "Z:" + tree.path("elsewhere");
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(cwd(), expected);
}

TEST(DriveMap, TheDeepestRootNamesADirectory)
{
    TempTree tree;
    tree.mkdir("d/x");
    tree.mkdir("dx");
    // The root of C: holds the root of D:, so a directory under d can be named from either drive.
    // The longer root must win whatever the order of the entries; here C: comes first and D: is
    // still chosen.
    std::string map = "C:=" + tree.root() + ";D:=" + tree.path("d");
    ASSERT_TRUE(boot_in(tree.path("d/x"), {{"TAVO_DRIVES", map.c_str()}}));
    EXPECT_EQ(cwd(), "D:\\x");
    EXPECT_EQ(dos::_getdrive(), 4);
    ASSERT_TRUE(boot_in(tree.path("dx"), {{"TAVO_DRIVES", map.c_str()}}));
    EXPECT_EQ(cwd(), "C:\\dx");  // /d is not a root of /dx
}

TEST(DriveMap, RootBehindASymbolicLinkStillNamesTheStart)
{
    TempTree tree;
    tree.mkdir("real/src");
    fs::create_directory_symlink(tree.path("real"), tree.path("link"));
    std::string map = "C:=" + tree.path("link");
    // The start is given by its real path while the map names the root through the link. Comparing
    // the two texts as they stand would find no drive for it.
    ASSERT_TRUE(boot_in(tree.path("real/src"), {{"TAVO_DRIVES", map.c_str()}}));
    EXPECT_EQ(cwd(), "C:\\src");
}

TEST(DriveMap, CarriedDirectoriesAreTakenWhileTheyExist)
{
    TempTree tree;
    tree.mkdir("c");
    tree.mkdir("d/work");
    tree.mkdir("e/old");
    std::string map = "C:=" + tree.path("c") + ";D:=" + tree.path("d") + ";E:=" + tree.path("e");
    // One line for each outcome: D:\WORK exists and is taken with the spelling on disk, E:\gone
    // does not exist and leaves E: at its root, and a drive outside the map and a line that is no
    // path are passed over without failing the boot.
    std::string carried = "D:\\WORK\nE:\\gone\nQ:\\X\nnonsense";
    ASSERT_TRUE(
        boot_in(tree.path("c"), {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", carried.c_str()}}));
    EXPECT_EQ(cwd(4), "D:\\work");
    EXPECT_EQ(cwd(5), "E:\\");
    // Carried directories do not select a drive; the current one still comes from the host
    // directory the run starts in.
    EXPECT_EQ(dos::_getdrive(), 3);
    // The listing has one line per mapped drive in letter order, each ended by a line feed, the
    // same form that TAVO_DIRS takes in.
    EXPECT_EQ(dos::drive_directories(), "C:\\\nD:\\work\nE:\\\n");
}

// ---- Names ---------------------------------------------------------------------------

class Resolving : public testing::Test {
protected:
    void SetUp() override
    {
        tree.mkdir("c/src/deep");
        // The two names differ only in case, so they need a host file system that tells them
        // apart; otherwise the ambiguous cases below have nothing to clash.
        tree.mkdir("c/Mixed");
        tree.mkdir("c/mixed");
        tree.mkdir("c/a directory name far longer than eight dots three.text");
        tree.write("c/file.txt", "x");
        map = "C:=" + tree.path("c");
        ASSERT_TRUE(
            boot_in(tree.path("c"), {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", nullptr}}));
    }
    TempTree tree;
    std::string map;
};

TEST_F(Resolving, CaseInsensitiveOneNameOrNone)
{
    struct Case {
        const char* path;
        const char* dos_path;  // empty: resolution fails
        int error;
    };
    // Every existing part takes its spelling from the disk, and ".." at the root stays there:
    // SRC\..\..\..\SRC\.\DEEP climbs to the root, stays twice and comes down to \src\deep. Only
    // the last name may be missing; a missing name or a plain file in the middle is path not
    // found.
    const Case cases[] = {
        {"C:\\SRC\\DEEP", "\\src\\deep", 0},
        {"c:/src/DEEP/", "\\src\\deep", 0},  // either separator
        {"SRC", "\\src", 0},
        {"C:\\MIXED", "", dos::error_access_denied},  // Mixed and mixed: neither
        {"C:\\mixed", "", dos::error_access_denied},
        {"C:\\A DIRECTORY NAME FAR LONGER THAN EIGHT DOTS THREE.TEXT",
         "\\a directory name far longer than eight dots three.text", 0},
        {"C:\\SRC\\NEW.TXT", "\\src\\NEW.TXT", 0},  // a new last name is kept as written
        {"C:\\SRC\\..\\..\\..\\SRC\\.\\DEEP", "\\src\\deep", 0},
        {"C:\\NOPE\\NEW.TXT", "", dos::error_path_not_found},
        {"C:\\FILE.TXT\\X", "", dos::error_path_not_found},
        {"Q:\\X", "", dos::error_invalid_drive},
    };
    for (const auto& c : cases) {
        dos::Resolved place;
        // Cleared for each case, so that a code left by the previous failure cannot pass for this
        // one.
        dos::last_error = 0;
        bool ok = dos::resolve(c.path, place);
        EXPECT_EQ(ok, c.dos_path[0] != '\0') << c.path;
        if (ok) {
            EXPECT_EQ(place.dos_path, c.dos_path) << c.path;
            // With no alias in these names, the host path must be the drive's root followed by the
            // DOS path with its separators turned.
            std::string host = place.dos_path;
            std::replace(host.begin(), host.end(), '\\', '/');
            EXPECT_EQ(place.host_path, tree.path("c") + host) << c.path;
        } else {
            EXPECT_EQ(dos::last_error, c.error) << c.path;
        }
    }
}

// DOS ignores the blanks that end a name: "C:\\WORK\\BETA " is "C:\\WORK\\BETA". In a folder
// holding a host name that ends in a blank the blanks count, so that name is still reached
// and no other is reached in its place.
TEST_F(Resolving, TrailingBlanksCountOnlyWhereAHostNameEndsInOne)
{
    // The blank at the end of "end " changes the rule for the whole folder "blank", including its
    // neighbour "other": "OTHER " is not found there, although "SRC " is found in the root. The
    // folder "other" holds no such name, so "IN " finds "in".
    tree.mkdir("c/blank/end /in");
    tree.mkdir("c/blank/other/in");
    struct Case {
        const char* path;
        const char* dos_path;  // empty: resolution fails with path not found
    };
    const Case cases[] = {
        {"C:\\SRC \\DEEP  ", "\\src\\deep"},
        {"C:\\SRC   \\..\\SRC \\DEEP", "\\src\\deep"},
        {"C:\\SRC\\NEW.TXT ", "\\src\\NEW.TXT"},  // a new name is created without them
        {"C:\\BLANK\\END \\IN", "\\blank\\end \\in"},
        {"C:\\BLANK\\END\\IN", ""},
        {"C:\\BLANK\\OTHER \\IN", ""},
        {"C:\\BLANK\\OTHER\\IN ", "\\blank\\other\\in"},  // none ends in a blank below
    };
    for (const auto& c : cases) {
        dos::Resolved place;
        dos::last_error = 0;
        bool ok = dos::resolve(c.path, place);
        EXPECT_EQ(ok, c.dos_path[0] != '\0') << '"' << c.path << '"';
        if (ok)
            EXPECT_EQ(place.dos_path, c.dos_path) << '"' << c.path << '"';
        else
            EXPECT_EQ(dos::last_error, dos::error_path_not_found) << '"' << c.path << '"';
    }
    EXPECT_EQ(dos::chdir("C:\\SRC\\DEEP "), 0);
    EXPECT_EQ(cwd(), "C:\\src\\deep");
}

// CR, LF and the backslash cannot stand in a DOS name: such a directory is named by its alias,
// which leads back to it; an alias that another name of its directory equals ignoring case
// makes both unreadable, and a directory below such a name cannot be named.
TEST_F(Resolving, NamesDosCannotHoldAreNamedByTheirAlias)
{
    for (const char* name : {"line\nbreak", "carriage\rreturn", "back\\slash"}) {
        std::string host = tree.mkdir(std::string("c/") + name + "/below");
        ASSERT_TRUE(boot_in(host, {{"TAVO_DRIVES", map.c_str()}}));
        const std::string alias = dos::alias_of(name);
        EXPECT_EQ(cwd(), "C:\\" + alias + "\\below") << name;
        EXPECT_EQ(dos::current_host_directory(), host);
        dos::Resolved place;
        ASSERT_TRUE(dos::resolve(("C:\\" + alias + "\\BELOW").c_str(), place));
        EXPECT_EQ(place.host_path, host);
        // The raw name must not work as a second way in. With the backslash it even reads as two
        // parts, "back" and "slash", neither of which exists.
        EXPECT_FALSE(dos::resolve((std::string("C:\\") + name + "\\BELOW").c_str(), place));

        tree.mkdir("c/" + alias);  // the alias, spelt as a real name: now a clash
        // Boots again so that the run starts with the clash in place. The process is still in the
        // same host directory, but no DOS name leads there any more, hence the null and the empty
        // text below.
        ASSERT_TRUE(boot_in(host, {{"TAVO_DRIVES", map.c_str()}}));
        char buffer[128];
        EXPECT_EQ(dos::_getcwd(buffer, sizeof buffer), nullptr) << name;
        EXPECT_EQ(dos::current_host_directory(), "");
        EXPECT_FALSE(dos::resolve(("C:\\" + alias + "\\BELOW").c_str(), place));
        EXPECT_EQ(dos::last_error, dos::error_access_denied);
        EXPECT_FALSE(dos::resolve("BELOW", place));  // relative to a directory DOS cannot name
        // An absolute change makes it readable again.
        EXPECT_EQ(dos::chdir("C:\\SRC"), 0);
        EXPECT_EQ(cwd(), "C:\\src");
    }
}

TEST_F(Resolving, StartOutsideEveryDriveIsUnreadable)
{
    // The start is the parent of the only drive's root. The boot succeeds all the same; only
    // asking for the current directory fails.
    ASSERT_TRUE(boot_in(tree.root(), {{"TAVO_DRIVES", map.c_str()}}));
    char buffer[128];
    EXPECT_EQ(dos::_getcwd(buffer, sizeof buffer), nullptr);
}

// ---- Directory services ----------------------------------------------------------------

class Directories : public testing::Test {
protected:
    void SetUp() override
    {
        tree.mkdir("c/src");
        tree.mkdir("d/work");
        tree.write("c/file.txt", "x");
        map = "C:=" + tree.path("c") + ";D:=" + tree.path("d");
        ASSERT_TRUE(
            boot_in(tree.path("c/src"), {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", nullptr}}));
    }
    TempTree tree;
    std::string map;
};

TEST_F(Directories, ChdirSetsTheDriveItNamesWithoutSelectingIt)
{
    EXPECT_EQ(dos::chdir("d:\\work"), 0);
    EXPECT_EQ(dos::_getdrive(), 3);
    EXPECT_EQ(cwd(4), "D:\\work");
    EXPECT_EQ(host_cwd(), tree.path("c/src"));  // the process stays with the current drive
    // A path without a drive letter works on the current drive, so ".." climbs from C:\src
    // although D: was the last one changed. The process follows, because this time the change is
    // on the current drive.
    EXPECT_EQ(dos::chdir(".."), 0);
    EXPECT_EQ(cwd(), "C:\\");
    EXPECT_EQ(host_cwd(), tree.path("c"));
    // Selecting D: moves the process to the directory remembered for it by the first chdir.
    EXPECT_EQ(dos::_chdrive(4), 0);
    EXPECT_EQ(host_cwd(), tree.path("d/work"));
}

TEST_F(Directories, ChdirRefusals)
{
    for (const char* path : {"D:", "", "C:\\FILE.TXT", "C:\\NOPE", "Q:\\"})
        EXPECT_EQ(dos::chdir(path), -1) << path;
    EXPECT_EQ(cwd(), "C:\\src");
    // 17 is Q:, which the map does not have. 0 is no drive to select, although _getdcwd takes it
    // as the current drive.
    EXPECT_EQ(dos::_chdrive(17), -1);
    EXPECT_EQ(dos::_chdrive(0), -1);
    EXPECT_EQ(dos::_getdrive(), 3);
    EXPECT_EQ(cwd(17), "(unreadable)");
    EXPECT_EQ(cwd(-18), "(unreadable)");
    EXPECT_EQ(cwd(27), "(unreadable)");
}

// Why each change is refused, on the current drive (where the host's own chdir is the test
// of a directory) and on another; a refused change leaves the process where it was, and a
// link to a directory is a directory.
TEST_F(Directories, ChdirRefusalsSayWhy)
{
    tree.write("d/file.txt", "x");
    tree.mkdir("c/locked/inner");
    fs::create_symlink(tree.path("c/file.txt"), tree.path("c/to_file"));
    fs::create_symlink(tree.path("d/work"), tree.path("c/to_work"));
    // A run starts with the directories as they are: the names above are there from its start.
    ASSERT_TRUE(
        boot_in(tree.path("c/src"), {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", nullptr}}));
    struct Case {
        const char* path;
        int error;
    };
    const Case cases[] = {
        {"C:\\FILE.TXT", dos::error_path_not_found},
        {"C:\\NOPE", dos::error_path_not_found},
        {"C:\\FILE.TXT\\X", dos::error_path_not_found},
        {"C:\\TO_FILE", dos::error_path_not_found},
        {"D:\\FILE.TXT", dos::error_path_not_found},
        {"D:\\NOPE", dos::error_path_not_found},
        {"D:", dos::error_path_not_found},
        {"Q:\\", dos::error_invalid_drive},
    };
    for (const Case& c : cases) {
        dos::last_error = 0;
        EXPECT_EQ(dos::chdir(c.path), -1) << c.path;
        EXPECT_EQ(dos::last_error, c.error) << c.path;
        EXPECT_EQ(host_cwd(), tree.path("c/src")) << c.path;
    }
    // An existing directory without permissions is access denied when it is the target itself, but
    // a directory below it cannot be looked up, so that one is path not found.
    if (::geteuid() != 0) {  // a directory that cannot be entered (root enters any)
        ::chmod(tree.path("c/locked").c_str(), 0);
        EXPECT_EQ(dos::chdir("C:\\LOCKED"), -1);
        EXPECT_EQ(dos::last_error, dos::error_access_denied);
        EXPECT_EQ(dos::chdir("C:\\LOCKED\\INNER"), -1);
        EXPECT_EQ(dos::last_error, dos::error_path_not_found);
        ::chmod(tree.path("c/locked").c_str(), 0755);
    }
    EXPECT_EQ(dos::chdir("C:\\TO_WORK"), 0);
    // DOS keeps the name by which the link was reached, so the DOS and host names of one directory
    // differ from here on.
    EXPECT_EQ(cwd(), "C:\\to_work");
    EXPECT_EQ(host_cwd(), tree.path("d/work"));  // the host names the link's target
    EXPECT_EQ(dos::_chdrive(3), 0);
    EXPECT_EQ(host_cwd(), tree.path("d/work"));
}

TEST_F(Directories, FullPathAgainstTheDrivesDirectory)
{
    ASSERT_EQ(dos::chdir("D:\\WORK"), 0);
    struct Case {
        const char* path;
        const char* full;
    };
    // C: is at \src and D: at \work. "D:" alone gives that drive's directory, "D:new" is taken
    // below it, and "..\X" goes up from C:\src. The result is worked out from the text: A, B, X
    // and new exist nowhere.
    const Case cases[] = {{"D:", "D:\\work"}, {"..\\X", "C:\\X"},         {"C:\\A\\..\\B", "C:\\B"},
                          {"\\", "C:\\"},     {"D:new", "D:\\work\\new"}, {"Q:\\X", nullptr}};
    for (const auto& c : cases) {
        char buffer[128];
        const char* full = dos::_fullpath(buffer, c.path, sizeof buffer);
        if (c.full)
            EXPECT_STREQ(full, c.full) << c.path;
        else
            EXPECT_EQ(full, nullptr) << c.path;
    }
    // "D:\work" is 7 characters and its terminator makes 8. "D:x" becomes "D:\work\x", which needs
    // 10, so it is refused and not cut short.
    char small[8];
    EXPECT_EQ(dos::_fullpath(small, "D:", sizeof small), small);  // "D:\work" fits exactly
    EXPECT_EQ(dos::_fullpath(small, "D:x", sizeof small), nullptr);
    EXPECT_EQ(dos::_getcwd(small, 7), small);  // "C:\src" and its terminator
    EXPECT_EQ(dos::_getcwd(small, 6), nullptr);
}

// ---- The ways out ----------------------------------------------------------------------

void first_routine() { dos::printf("first;"); }
void second_routine() { dos::printf("second;"); }

TEST_F(Directories, ExitRunsTheRoutinesBackwardsAndHandsOff)
{
    std::string handoff = tree.path("handoff");
    ::setenv("TAVO_CD_FILE", handoff.c_str(), 1);
    // Each routine prints its own mark, so the captured output shows the order: the program's text
    // first, then the routines from the last registered to the first.
    Ending ending = run_to_end([] {
        dos::atexit(first_routine);
        dos::atexit(second_routine);
        dos::chdir("D:\\WORK");
        dos::_chdrive(4);
        dos::printf("done;");
        dos::exit(4);
    });
    EXPECT_EQ(ending.status, 4);
    EXPECT_EQ(ending.output, "done;second;first;");
    // The first line is the host directory of the drive current at the end, here D: after
    // _chdrive. The DOS directories of all drives follow, in the form drive_directories gives.
    EXPECT_EQ(read_file(handoff), tree.path("d/work") + "\nC:\\src\nD:\\work\n");
}

TEST_F(Directories, EndProgramSkipsTheRoutinesButHandsOff)
{
    std::string handoff = tree.path("handoff");
    ::setenv("TAVO_CD_FILE", handoff.c_str(), 1);
    Ending ending = run_to_end([] {
        dos::atexit(first_routine);
        // This way out runs no registered routine, hence the empty output, yet it still writes the
        // hand-off. Nothing was changed, so the file shows the start: C:\src and D: at its root.
        dos::end_program(exit_hardware_error);
    });
    EXPECT_EQ(ending.status, exit_hardware_error);
    EXPECT_EQ(ending.output, "");
    EXPECT_EQ(read_file(handoff), tree.path("c/src") + "\nC:\\src\nD:\\\n");
}

// The tests above set the variable in this process, and it outlasts them, so it has to be removed
// before the run.
TEST_F(Directories, NoHandOffFileWithoutTheVariable)
{
    ::unsetenv("TAVO_CD_FILE");
    Ending ending = run_to_end([] { dos::exit(0); });
    EXPECT_EQ(ending.status, 0);
    EXPECT_FALSE(fs::exists(tree.path("handoff")));
}

}  // namespace
