// The boundary record and the reports DOS runs for the interpreter above it: the facts kept
// once each (a missing file by its name ignoring case, the latest host path; a refused name
// once, at most four), and each report at its moment, with what it needs to be worded: the
// hand-off first, held output next, then the report at the exit with the final status; the
// lock's reports as the wait ends.
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../support/dos_fixture.h"
#include "boundary.h"
#include "codepage.h"

namespace {

// Each report as one line on standard output, which run_to_end catches.
void say(const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(1, text.data(), text.size()) < 0)
        ::_exit(101);
}

dos::BoundaryReports saying_reports()
{
    dos::BoundaryReports reports;
    reports.at_exit = [](int status) { say("at_exit " + std::to_string(status)); };
    reports.handoff_not_written = [](const char* file, const std::string&) {
        say(std::string("handoff ") + file);
    };
    reports.lock_wait_not_understood = [](const char* text, long largest_ms, long used_ms) {
        say(std::string("setting ") + text + " " + std::to_string(largest_ms) + " " +
            std::to_string(used_ms));
    };
    reports.lock_busy = [](const std::string& directory, long waited_ms, bool by_interrupt) {
        say("busy " + directory + " " + std::to_string(waited_ms) +
            (by_interrupt ? " interrupted" : ""));
    };
    return reports;
}

class Boundary : public testing::Test {
protected:
    void SetUp() override
    {
        codepage::select(437);
        ::unsetenv("TAVO_CODEPAGE");
        ::unsetenv("TAVO_CD_FILE");
        ::unsetenv("TAVO_LOCK_WAIT");
        tree.mkdir("c/Ab");
        tree.mkdir("c/aB");
        map = "C:=" + tree.path("c");
        ASSERT_TRUE(
            boot_in(tree.path("c"), {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", nullptr}}));
    }
    void TearDown() override { ::unsetenv("TAVO_CD_FILE"); }
    TempTree tree{"tavo-boundary"};
    std::string map;
};

TEST_F(Boundary, AMissingFileIsKeptOnceByItsNameWithTheLatestHostPath)
{
    const std::size_t before = dos::boundary_notes().missing.size();
    EXPECT_NE(dos::access("C:\\NOPE.DAT", 0), 0);
    EXPECT_NE(dos::access("c:\\nope.dat", 0), 0);
    EXPECT_NE(dos::access("C:\\OTHER", 0), 0);
    const auto& missing = dos::boundary_notes().missing;
    ASSERT_EQ(missing.size(), before + 2);
    EXPECT_EQ(missing[before].dos_name, "C:\\NOPE.DAT");
    EXPECT_EQ(missing[before].host_path, tree.path("c/nope.dat"));  // the latest look's
    EXPECT_EQ(missing[before + 1].dos_name, "C:\\OTHER");
}

TEST_F(Boundary, ARefusedNameIsKeptOnceAndAtMostFourAreKept)
{
    for (const char* folder : {"d1", "d2", "d3", "d4", "d5"}) {
        tree.mkdir(std::string("c/") + folder + "/X");
        tree.mkdir(std::string("c/") + folder + "/x");
    }
    EXPECT_NE(dos::chdir("C:\\AB"), 0);
    EXPECT_NE(dos::chdir("C:\\ab"), 0);  // the same name ignoring case: written as given
    EXPECT_NE(dos::chdir("C:\\AB"), 0);
    for (const char* path : {"C:\\D1\\X", "C:\\D2\\X", "C:\\D3\\X", "C:\\D4\\X"})
        EXPECT_NE(dos::chdir(path), 0);
    const auto& clashes = dos::boundary_notes().clashes;
    ASSERT_EQ(clashes.size(), 4u);
    EXPECT_EQ(clashes[0].dos_name, "C:\\AB");
    ASSERT_EQ(clashes[0].entries.size(), 2u);
    EXPECT_EQ(clashes[0].entries[0].text, "Ab");
    EXPECT_EQ(clashes[0].entries[1].text, "aB");
    EXPECT_EQ(clashes[1].dos_name, "C:\\ab");
    EXPECT_EQ(clashes[2].dos_name, "C:\\d1\\X");  // the folder as on disk, the name as written
    EXPECT_EQ(clashes[3].dos_name, "C:\\d2\\X");
}

// The reports at the exit, in their order, with the status the run ends with.
TEST_F(Boundary, TheExitReportsHandOffHeldOutputAndStatusInOrder)
{
    const struct {
        const char* name;
        bool end_program;  // else exit
        int status;
        const char* handoff;  // TAVO_CD_FILE, or null
        std::string expected;
    } cases[] = {
        {"a success drops what was held", false, 0, nullptr, "at_exit 0\n"},
        {"a failure shows it", false, 3, nullptr, "heldat_exit 3\n"},
        {"end_program the same", true, 7, nullptr, "heldat_exit 7\n"},
        {"a hand-off not written comes first and fails the run", false, 0, "/nonexistent/x",
         "handoff /nonexistent/x\nheldat_exit 4\n"},
        {"and keeps a failure's status", true, 2, "/nonexistent/x",
         "handoff /nonexistent/x\nheldat_exit 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ending ending = run_to_end([&] {
            ::alarm(10);  // the deadline of this child
            ::dup2(1, 2);
            if (c.handoff)
                ::setenv("TAVO_CD_FILE", c.handoff, 1);
            dos::set_boundary_reports(saying_reports());
            dos::hold_console_output();
            dos::printf("held");
            if (c.end_program)
                dos::end_program(c.status);
            dos::exit(c.status);
        });
        EXPECT_EQ(ending.status, c.handoff && c.status == 0 ? 4 : c.status);
        EXPECT_EQ(ending.output, c.expected);
    }
}

// The lock's reports: a setting not understood once, when a lock is first asked for; a wait
// over, with the directory and the wait.
TEST_F(Boundary, TheLocksReportsComeAsTheWaitEnds)
{
    const std::string directory = tree.path("c");
    const int holder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const struct {
        const char* wait;
        std::string expected;
    } cases[] = {
        {"0", "busy " + directory + " 0\n"},
        {"x1", "setting x1 999999999 5000\n"},  // no wait run: the lock was free
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        const bool busy = c.expected.rfind("busy", 0) == 0;
        Ending ending = run_to_end([&] {
            ::alarm(10);
            ::setenv("TAVO_LOCK_WAIT", c.wait, 1);
            dos::set_boundary_reports(saying_reports());
            if (!busy)
                ::flock(holder, LOCK_UN);  // the child's own copy: the parent's lock goes too
            const int handle = dos::dir_lock("C:\\TAVO.DAT", dos::lock_exclusive);
            say(handle >= 0 ? "taken" : "refused " + std::to_string(dos::last_error));
            ::_exit(0);
        });
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.output, c.expected +
                                     (busy ? "refused " + std::to_string(dos::error_lock_violation)
                                           : std::string("taken")) +
                                     "\n");
    }
    ::close(holder);
}

}  // namespace
