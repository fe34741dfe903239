// The history operations on a scratch drive, each run in a child process (they end the
// process on failure): the file before, the current directory and the operation, against
// the file after (byte for byte), the exit code, the output and the directory reached.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../support/scratch_drive.h"
#include "dos.h"
#include "history.h"

using history_test::dos_lines;
using history_test::ScratchDrive;

namespace {
using namespace std::string_literals;

// What run_in_child brings back. The operation runs in another process, so only its exit status
// and the bytes it sent through the two pipes reach the test; variables it changes in memory do
// not.
struct Outcome {
    // The child's own exit status, or 128 plus the signal number when a signal ended it: a kill by
    // SIGKILL (9) gives 137, which no row of the table expects.
    int exit_code = -1;
    std::string output;
    std::string directory;  // the current directory after the operation returned
};

// Reads until end of file and then closes fd. End of file comes only once every copy of the write
// end is closed, so the caller must close its own copy first or this would block for good.
std::string drain(int fd)
{
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// Runs `operation` in a child booted on `drive` with `directory` current.
Outcome run_in_child(const ScratchDrive& drive, const std::string& directory,
                     const std::function<void()>& operation, const std::string& drive_map = "")
{
    // One pipe takes the child's standard output, the other the directory it reached. They are
    // kept apart so that the output can be compared byte for byte. Standard error is not captured.
    int out[2], where[2];
    if (::pipe(out) != 0 || ::pipe(where) != 0)
        std::abort();
    // Text still buffered in stdio would be copied by fork, and the child could then flush it into
    // the pipe as if the operation had printed it.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(where[0]);
        ::setenv("TAVO_DRIVES", (drive_map.empty() ? drive.drive_map() : drive_map).c_str(), 1);
        std::string error;
        // TAVO_DRIVES and the host directory are both set before boot. Status 99 marks a failed
        // setup, apart from the codes the tests expect, and _exit leaves without running the exit
        // handlers inherited from the test program.
        if (::chdir(drive.host(directory).c_str()) != 0 || !dos::boot(error))
            ::_exit(99);
        // An operation that fails ends the process in here. Nothing is then written to the second
        // pipe, and the parent gets an empty directory.
        operation();
        char now[128] = "";
        dos::_getcwd(now, sizeof now);
        (void)!::write(where[1], now, std::strlen(now));
        ::close(where[1]);
        // The child has to end here: otherwise it would run on into the parent's half below and
        // then into the remaining tests.
        dos::exit(0);
    }
    ::close(out[1]);
    ::close(where[1]);
    Outcome outcome;
    // Drained before waitpid: a child that filled the pipe would block in write while the parent
    // waited for it. The second pipe can wait its turn, since it gets at most 127 bytes and these
    // fit in its buffer.
    outcome.output = drain(out[0]);
    outcome.directory = drain(where[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// A header with the count and the current position, then the entries from the newest down. Many
// rows start from this history, and a /B from the last entry has to lead back to exactly these
// bytes.
const std::string h3 = dos_lines({"3 1", "C:\\Z", "C:\\Y", "C:\\X"});

// Both ends are included: entries(1, 23) gives the 23 lines C:\E1 to C:\E23. A first above last
// gives no lines.
std::vector<std::string> entries(int first, int last)
{
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i)
        lines.push_back("C:\\E" + std::to_string(i));
    return lines;
}

// The header is taken as given and not checked against the lines, so a row can state a false
// count, such as "30 1" above 25 entries. The lines come by value, so the caller's vector stays as
// it was.
std::string history(const std::string& header, std::vector<std::string> lines)
{
    lines.insert(lines.begin(), header);
    return dos_lines(lines);
}

// Lets a row state which entries survive: one new line + entries(1, 22) makes 23 lines, with
// C:\E23 dropped. The left operand must be spelled out as a vector, since a bare brace list cannot
// stand beside an operator.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum Operation { record, back };

// One row of the table, filled by position, so a field added or moved here must be added or moved
// in every row. In the optional fields nullopt means no such file, while an empty string means a
// file of zero bytes; the program treats these two differently.
struct Case {
    const char* name;
    std::optional<std::string> before;       // C:\TAVO.DAT, absent when nullopt
    std::optional<std::string> temp_before;  // C:\TAVO.TMP left by an interrupted rewrite
    const char* directory;                   // current when the operation runs
    Operation operation;
    const char* start;  // record: the start directory (equal to `directory` for /A)
    // With nullopt the history must not exist afterwards. A row for a refused run repeats the
    // bytes of `before`, to show that the file was kept.
    std::optional<std::string> after;
    int exit_code;
    const char* output;
    // Compared only in rows with exit code 0, because the child reports its directory only after
    // the operation has returned.
    const char* directory_after;  // nullptr: not checked
};

// The digit ending each name is the exit code that goes with the message. header5 and header6 have
// the same words but one and two leading line feeds, and the comparison is exact, so they cannot
// be exchanged.
const char* const header5 = "\n*** Error in header of C:\\TAVO.DAT.  See TAVO.TXT ***\n";
const char* const header6 = "\n\n*** Error in header of C:\\TAVO.DAT.  See TAVO.TXT ***\n";
const char* const first_line5 = "\n*** Error in first path line of C:\\TAVO.DAT ***\n";
const char* const missing2 = "\n*** The data file C:\\TAVO.DAT does not exist ***";

// Recording adds one line when the start directory is already on top and two when it is not, so h3
// grows to 4 or 5. The position returns to 1 and lines past 23 are dropped. An add of the top
// entry writes nothing, so even position 2 stays. /B moves the position from p to p + 1, or to 1
// when that exceeds the count: "3 2" gives "3 3", "3 3" gives "3 1". A position below 1 counts as
// 1, hence "3 -4" gives "3 2". The new position is written before the change is tried, so it stays
// when that fails.
const Case cases[] = {
    // ---- Recording after a change and for /A -----------------------------------------
    {"first change", std::nullopt, std::nullopt, "C:\\B", record, "C:\\A",
     dos_lines({"2 1", "C:\\B", "C:\\A"}), 0, "", "C:\\B"},
    {"first add", std::nullopt, std::nullopt, "C:\\A", record, "C:\\A", dos_lines({"1 1", "C:\\A"}),
     0, "", nullptr},
    {"one line on top", h3, std::nullopt, "C:\\W", record, "C:\\Z",
     dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", nullptr},
    {"two lines on top", h3, std::nullopt, "C:\\W", record, "C:\\Q",
     dos_lines({"5 1", "C:\\W", "C:\\Q", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", nullptr},
    {"top entry again at line 3", h3, std::nullopt, "C:\\Z", record, "C:\\Q",
     dos_lines({"5 1", "C:\\Z", "C:\\Q", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", nullptr},
    {"add of the top entry leaves every byte",
     dos_lines({"3 2", "C:\\Z", "C:\\Y"}) + "\x1A"
                                            "after the end",
     std::nullopt, "C:\\Z", record, "C:\\Z",
     dos_lines({"3 2", "C:\\Z", "C:\\Y"}) + "\x1A"
                                            "after the end",
     0, "", nullptr},
    {"add below the top", h3, std::nullopt, "C:\\Q", record, "C:\\Q",
     dos_lines({"4 1", "C:\\Q", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", nullptr},
    {"full history, one line drops the oldest", history("23 1", entries(1, 23)), std::nullopt,
     "C:\\W", record, "C:\\W", history("23 1", std::vector<std::string>{"C:\\W"} + entries(1, 22)),
     0, "", nullptr},
    {"full history, two lines drop the two oldest", history("23 1", entries(1, 23)), std::nullopt,
     "C:\\W", record, "C:\\Q",
     history("23 1", std::vector<std::string>{"C:\\W", "C:\\Q"} + entries(1, 21)), 0, "", nullptr},
    {"count 0 restarts the count", dos_lines({"0 1", "C:\\Z", "C:\\Y"}), std::nullopt, "C:\\W",
     record, "C:\\Q", dos_lines({"2 1", "C:\\W", "C:\\Q", "C:\\Z", "C:\\Y"}), 0, "", nullptr},
    {"negative count restarts the count", dos_lines({"-7 4", "C:\\Z"}), std::nullopt, "C:\\W",
     record, "C:\\W", dos_lines({"1 1", "C:\\W", "C:\\Z"}), 0, "", nullptr},
    {"blanks and a sign before the count", dos_lines({"  +3xyz 9", "C:\\Z", "C:\\Y", "C:\\X"}),
     std::nullopt, "C:\\W", record, "C:\\W", dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}),
     0, "", nullptr},
    {"no number in the header counts 1", dos_lines({"junk", "C:\\Z", "C:\\Y"}), std::nullopt,
     "C:\\W", record, "C:\\W", dos_lines({"2 1", "C:\\W", "C:\\Z", "C:\\Y"}), 0, "", nullptr},
    {"percent signs written unchanged", std::nullopt, std::nullopt, "C:\\A%D", record, "C:\\%S%n",
     dos_lines({"2 1", "C:\\A%D", "C:\\%S%n"}), 0, "", nullptr},
    {"a line longer than 128 bytes is copied in pieces",
     dos_lines({"2 1", "C:\\Z", std::string(200, 'L')}), std::nullopt, "C:\\W", record, "C:\\W",
     dos_lines({"3 1", "C:\\W", "C:\\Z", std::string(200, 'L')}), 0, "", nullptr},
    {"CR without LF stays in a line", dos_lines({"1 1", "C:\\Z", "C:\\Y\rX"}), std::nullopt,
     "C:\\W", record, "C:\\W", dos_lines({"2 1", "C:\\W", "C:\\Z", "C:\\Y\rX"}), 0, "", nullptr},
    // A NUL (never part of a path) is copied with its line: the file keeps every line.
    {"a NUL is copied with its line", "1 1\r\nC:\\Z\r\nC:\\Y\0Y\r\nC:\\X\r\n"s, std::nullopt,
     "C:\\W", record, "C:\\W", dos_lines({"2 1", "C:\\W", "C:\\Z"}) + "C:\\Y\0Y\r\nC:\\X\r\n"s, 0,
     "", nullptr},
    {"a NUL in a line /B copies", "3 1\r\nC:\\Z\0zz\r\nC:\\Y\r\nC:\\X\r\n"s, std::nullopt, "C:\\W",
     back, nullptr, "3 2\r\nC:\\Z\0zz\r\nC:\\Y\r\nC:\\X\r\n"s, 0, "", "C:\\Y"},
    {"a NUL in the first line, which is not the new directory", "2 1\r\nC:\\W\0\r\nC:\\Y\r\n"s,
     std::nullopt, "C:\\W", record, "C:\\W", dos_lines({"3 1", "C:\\W"}) + "C:\\W\0\r\nC:\\Y\r\n"s,
     0, "", nullptr},
    {"header only: no first line, the file is kept", dos_lines({"3 1"}), std::nullopt, "C:\\W",
     record, "C:\\W", dos_lines({"3 1"}), 5, first_line5, nullptr},
    {"empty file: no header, the file is kept", std::string(), std::nullopt, "C:\\W", record,
     "C:\\W", std::string(), 5, header5, nullptr},
    {"0x1A ends the file before the header",
     std::string("\x1A"
                 "3 1\r\nC:\\Z\r\n"),
     std::nullopt, "C:\\W", record, "C:\\W",
     std::string("\x1A"
                 "3 1\r\nC:\\Z\r\n"),
     5, header5, nullptr},

    // ---- An interrupted rewrite left C:\TAVO.TMP ----------------------------------------
    {"history missing, the old content in TMP is put back", std::nullopt, h3, "C:\\W", record,
     "C:\\W", dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", nullptr},
    {"history empty, TMP put back", std::string(), h3, "C:\\W", record, "C:\\W",
     dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", nullptr},
    {"history shorter than its count, TMP put back", dos_lines({"3 1", "C:\\Z"}), h3, "C:\\W",
     record, "C:\\W", dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", nullptr},
    {"complete history, the leftover TMP is deleted", dos_lines({"2 1", "C:\\Q", "C:\\Z"}), h3,
     "C:\\W", record, "C:\\W", dos_lines({"3 1", "C:\\W", "C:\\Q", "C:\\Z"}), 0, "", nullptr},
    {"back with the history only in TMP", std::nullopt, h3, "C:\\A", back, nullptr,
     dos_lines({"3 2", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", "C:\\Y"},

    // ---- /B -----------------------------------------------------------------------------
    {"back from 1 to 2", h3, std::nullopt, "C:\\A", back, nullptr,
     dos_lines({"3 2", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", "C:\\Y"},
    {"back from 2 to 3", dos_lines({"3 2", "C:\\Z", "C:\\Y", "C:\\X"}), std::nullopt, "C:\\A", back,
     nullptr, dos_lines({"3 3", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", "C:\\X"},
    {"back from the last to 1", dos_lines({"3 3", "C:\\Z", "C:\\Y", "C:\\X"}), std::nullopt,
     "C:\\A", back, nullptr, h3, 0, "", "C:\\Z"},
    {"back on one entry", dos_lines({"1 1", "C:\\Z"}), std::nullopt, "C:\\A", back, nullptr,
     dos_lines({"1 1", "C:\\Z"}), 0, "", "C:\\Z"},
    {"position above the count goes to 1", dos_lines({"3 9", "C:\\Z", "C:\\Y", "C:\\X"}),
     std::nullopt, "C:\\A", back, nullptr, h3, 0, "", "C:\\Z"},
    {"position below 1 goes to 2", dos_lines({"3 -4", "C:\\Z", "C:\\Y", "C:\\X"}), std::nullopt,
     "C:\\A", back, nullptr, dos_lines({"3 2", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", "C:\\Y"},
    {"missing position counts 1", dos_lines({"3", "C:\\Z", "C:\\Y", "C:\\X"}), std::nullopt,
     "C:\\A", back, nullptr, dos_lines({"3 2", "C:\\Z", "C:\\Y", "C:\\X"}), 0, "", "C:\\Y"},
    {"count above 23 keeps 23 lines", history("30 1", entries(1, 25)), std::nullopt, "C:\\A", back,
     nullptr, history("23 2", entries(1, 23)), 0, "", "C:\\E2"},
    {"count 0 becomes 1", dos_lines({"0 1", "C:\\Z", "C:\\Y"}), std::nullopt, "C:\\A", back,
     nullptr, dos_lines({"1 1", "C:\\Z"}), 0, "", "C:\\Z"},
    {"header only: position advanced, exit 6", dos_lines({"3 1"}), std::nullopt, "C:\\A", back,
     nullptr, dos_lines({"3 2"}), 6, header6, "C:\\A"},
    {"fewer lines than the count: lines found kept", dos_lines({"3 2", "C:\\Z", "C:\\Y"}),
     std::nullopt, "C:\\A", back, nullptr, dos_lines({"3 3", "C:\\Z", "C:\\Y"}), 6, header6,
     "C:\\A"},
    {"a failed change after /B keeps the advanced position",
     dos_lines({"3 1", "C:\\Z", "C:\\GONE", "C:\\X"}), std::nullopt, "C:\\A", back, nullptr,
     dos_lines({"3 2", "C:\\Z", "C:\\GONE", "C:\\X"}), 3,
     "\n\n*** Could not change to directory in 'C:\\GONE' ***\n", "C:\\A"},
    {"back without a history", std::nullopt, std::nullopt, "C:\\A", back, nullptr, std::nullopt, 2,
     missing2, "C:\\A"},
    {"back on an empty file", std::string(), std::nullopt, "C:\\A", back, nullptr, std::string(), 5,
     header5, "C:\\A"},
};

// GoogleTest finds this through the type's namespace and shows the row's name in its messages;
// without it a Case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HistoryCase : public testing::TestWithParam<Case> {};

TEST_P(HistoryCase, FileExitCodeAndMessage)
{
    const Case& c = GetParam();
    ScratchDrive drive;
    // Holds each directory that a row starts in or successfully goes back to. C:\GONE is left out
    // on purpose, so that going back to it fails with exit code 3. Of the numbered entries only
    // C:\E2 is ever reached.
    for (const char* dir : {"C:\\A", "C:\\B", "C:\\Q", "C:\\W", "C:\\X", "C:\\Y", "C:\\Z",
                            "C:\\A%D", "C:\\%S%n", "C:\\E1", "C:\\E2"})
        drive.make_directory(dir);
    if (c.before)
        drive.put(history_file, *c.before);
    if (c.temp_before)
        drive.put(history_temp_file, *c.temp_before);

    // Capturing by reference works across the fork, because the child has its own copy of the
    // test's memory.
    Outcome outcome = run_in_child(drive, c.directory, [&] {
        if (c.operation == record) {
            record_directory(c.start);
        } else {
            go_back(nullptr);
        }
    });

    // EXPECT rather than ASSERT, so that a failing row shows its code, output and file together.
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(drive.exists(history_file), c.after.has_value());
    if (c.after) {
        EXPECT_EQ(drive.read(history_file), *c.after);
    }
    // Holds for failing rows too: whatever the outcome, the old copy is either put back or
    // deleted.
    EXPECT_FALSE(drive.exists(history_temp_file)) << "C:\\TAVO.TMP left behind";
    if (c.directory_after && c.exit_code == 0) {
        EXPECT_EQ(outcome.directory, c.directory_after);
    }
}

// GoogleTest allows only letters, digits and underscores here, and names must be unique: "count 0
// becomes 1" turns into count_0_becomes_1. Two rows whose names differ only in punctuation would
// collide. The cast is needed because isalnum is undefined for negative values.
std::string case_name(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryCase, testing::ValuesIn(cases), case_name);

// Successive /B visit entries 2, 3, ..., n, then 1, then 2 again.
TEST(GoBack, WalksTheHistoryRound)
{
    ScratchDrive drive;
    for (const char* dir : {"C:\\A", "C:\\W", "C:\\X", "C:\\Y", "C:\\Z"})
        drive.make_directory(dir);
    drive.put(history_file, dos_lines({"4 1", "C:\\W", "C:\\X", "C:\\Y", "C:\\Z"}));
    std::vector<std::string> visited;
    // Each round is a new process, so the position can pass from one to the next only through the
    // header on disk. It goes 1, 2, 3, 4, 1, 2, which is why the file ends with "4 2".
    for (int i = 0; i < 5; ++i) {
        Outcome outcome = run_in_child(drive, "C:\\A", [] { go_back(nullptr); });
        // Stops at the first failure, since each later round depends on the position this one
        // left.
        ASSERT_EQ(outcome.exit_code, 0);
        visited.push_back(outcome.directory);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"C:\\X", "C:\\Y", "C:\\Z", "C:\\W", "C:\\X"}));
    EXPECT_EQ(drive.read(history_file), dos_lines({"4 2", "C:\\W", "C:\\X", "C:\\Y", "C:\\Z"}));
}

// Only "file not found" means "no history yet": a history that cannot be tested (here a
// symbolic link that loops) is an error, and nothing is created in its place.
TEST(RecordDirectory, UntestableHistoryIsAnErrorNotAFreshStart)
{
    ScratchDrive drive;
    drive.make_directory("C:\\W");
    // The link's text names the link itself, so opening or testing it through the link fails with
    // ELOOP rather than with "file not found".
    ASSERT_EQ(::symlink("TAVO.DAT", drive.host(history_file).c_str()), 0);
    Outcome outcome = run_in_child(drive, "C:\\W", [] { record_directory("C:\\W"); });
    EXPECT_EQ(outcome.exit_code, 4);
    EXPECT_EQ(outcome.output, "\n\n*** Error reading file C:\\TAVO.DAT ***\n");
    char target[64] = "";
    // readlink reads the link without following it and returns the length of its text, 8 for
    // TAVO.DAT. It adds no terminator; the zeroed array and the byte held back supply one for the
    // comparison below.
    EXPECT_EQ(::readlink(drive.host(history_file).c_str(), target, sizeof target - 1), 8);
    EXPECT_STREQ(target, "TAVO.DAT");
    EXPECT_FALSE(drive.exists(history_temp_file));
}

// A reader (/S) first puts back an interrupted rewrite, then holds a shared lock: other
// readers may read, a rewrite must wait.
TEST(History, ReadersHoldASharedLock)
{
    ScratchDrive drive;
    drive.make_directory("C:\\A");
    // Only the old copy exists, as after a rewrite stopped between its rename and the new file.
    // The reader has to restore it before it can read.
    drive.put(history_temp_file, h3);
    // The first pipe tells the test that the reader holds its lock, the second tells the reader to
    // let go. This fixes the order without sleeps.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    std::fflush(nullptr);
    pid_t reader = ::fork();
    if (reader == 0) {
        ::setenv("TAVO_DRIVES", drive.drive_map().c_str(), 1);
        std::string error;
        if (::chdir(drive.host("C:\\A").c_str()) != 0 || !dos::boot(error))
            ::_exit(99);
        history_begin_read();
        (void)!::write(ready[1], "r", 1);
        // Blocks with the lock held until the test has finished its checks.
        char byte;
        (void)!::read(done[0], &byte, 1);
        history_end_read();
        ::_exit(0);
    }
    char byte = 0;
    // Nothing below may run before this byte arrives: until then the old copy may not be back and
    // the lock may not be taken.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(drive.read(history_file), h3);
    EXPECT_FALSE(drive.exists(history_temp_file));
    // flock belongs to an open file description, so this separate open competes with the reader's
    // lock as another process would.
    int directory = ::open(drive.root().c_str(), O_RDONLY | O_DIRECTORY);
    // LOCK_NB makes a conflict return at once with EWOULDBLOCK; without it the test would wait for
    // a reader that is itself waiting for the test.
    EXPECT_NE(::flock(directory, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(::flock(directory, LOCK_SH | LOCK_NB), 0);
    ::flock(directory, LOCK_UN);
    (void)!::write(done[1], "d", 1);
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Tried only after waitpid, since the shared lock may still be held until the reader has
    // ended.
    EXPECT_EQ(::flock(directory, LOCK_EX | LOCK_NB), 0);  // released
    ::close(directory);
}

// Without a drive C: there is no history: /B says it does not exist, a recording fails as
// the creation of the file would.
TEST(History, NoDriveC)
{
    ScratchDrive drive;
    drive.make_directory("C:\\W");
    // Maps the same host folder as D: alone. The child can still start in the W folder, but no
    // drive C: is configured.
    std::string only_d = "D:=" + drive.root();
    Outcome back = run_in_child(
        drive, "C:\\W", [] { go_back(nullptr); }, only_d);
    EXPECT_EQ(back.exit_code, 2);
    EXPECT_EQ(back.output, missing2);
    // Started in W with the root of D: as the start directory, so there is a real change to record
    // and the failure comes from the missing drive.
    Outcome recorded = run_in_child(
        drive, "C:\\W", [] { record_directory("D:\\"); }, only_d);
    EXPECT_EQ(recorded.exit_code, 4);
    EXPECT_EQ(recorded.output, "\n\n*** Error writing file C:\\TAVO.DAT ***\n");
    // The scratch drive still finds the history's name in that same host folder, so a file wrongly
    // created in the root of D: would be seen here.
    EXPECT_FALSE(drive.exists(history_file));
}

}  // namespace
