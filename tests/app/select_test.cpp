// /S on the emulated machine over a DOS whose drives are temporary host directories: the
// box's place and size, what is read from the history file and what is never written to
// it, the change to the chosen entry, and the failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "../support/menu_driver.h"
#include "dos.h"
#include "picklist.h"
#include "select.h"

using namespace menu_test;
namespace fs = std::filesystem;

namespace {

// Runs select_directory inside the test process, with scripted keys and recorded screens in place
// of a terminal. The fixture maps two temporary host directories as drives, boots the DOS layer
// over them and fills the screen with a pattern, so each test starts from a known machine. Tests
// write a history file, script the keys, call the function and then compare the first recorded
// screen, the DOS current directory and the bytes of the file. Failures end the process, so those
// tests run the call in a forked child and read its output through a pipe.
const std::string title = " Select a Directory or Press <Esc> ";

class Select : public ::testing::Test {
protected:
    fs::path root;  // holds the host directories of drives C: and D:

    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and root is
        // taken from that string afterwards.
        std::string pattern = (fs::temp_directory_path() / "tavo-select-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = fs::path(pattern);
        fs::create_directories(root / "c");
        fs::create_directories(root / "d");
        const std::string map = "C:=" + (root / "c").string() + ";D:=" + (root / "d").string();
        // The drive map, the cleared variables and the working directory are all set before
        // dos::boot, so the machine starts on the temporary C: and nothing from the caller's
        // environment reaches the test.
        setenv("TAVO_DRIVES", map.c_str(), 1);
        unsetenv("TAVO_CD_FILE");
        unsetenv("TAVO_DIRS");
        unsetenv("PWD");
        fs::current_path(root / "c");
        std::string error;
        ASSERT_TRUE(dos::boot(error)) << error;
        reset();
        // A known pattern on the screen lets the Box test tell cells the list has drawn from cells
        // it left alone.
        screen::fill_pattern();
        // Lets the list run without a real terminal. Being set for every test, it also undoes the
        // replacement made in NoTerminalSaysSoAndEnds.
        select_screen_available = [] { return true; };
    }

    void TearDown() override
    {
        restore_host();
        // The working directory is inside root, so the process steps out before the tree is
        // deleted.
        fs::current_path(root.parent_path());
        fs::remove_all(root);
    }

    fs::path history() const { return root / "c" / "TAVO.DAT"; }

    // Writes the history file as DOS text: every line ends with CR LF.
    void write_history(const std::vector<std::string>& lines) const
    {
        std::ofstream out(history(), std::ios::binary);
        for (const auto& line : lines)
            out << line << "\r\n";
    }

    std::string history_bytes() const
    {
        std::ifstream in(history(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Gives the DOS path, such as C:\Work\deep, and an empty string when _getcwd fails. The
    // longest path tested has 94 characters and fits the buffer.
    static std::string current_directory()
    {
        char buffer[128];
        return dos::_getcwd(buffer, sizeof buffer) ? buffer : "";
    }
};

std::vector<std::string> numbered(int n, const std::string& stem)
{
    std::vector<std::string> lines{std::to_string(n) + " 1"};
    for (int i = 0; i < n; ++i)
        lines.push_back(stem + std::to_string(i));
    return lines;
}

// Takes a string because a frame character is several bytes in UTF-8, which the fill constructor
// of std::string can't repeat.
std::string repeat(const char* piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

// ---- Where the box stands ------------------------------------------------------------------

struct BoxCase {
    const char* name;
    std::vector<std::string> history;
    int top, left, height, width;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class Box : public Select, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Box, CentredDoubleFrameLightGreyOnBlue)
{
    const BoxCase& c = GetParam();
    write_history(c.history);
    // Taken before the list is drawn, as the reference for the cells around the box.
    const Screen before = screen::snapshot();
    // With no keys to read, the call must still return, with a negative result like that of Esc.
    script({});
    EXPECT_LT(select_directory(nullptr), 0);
    ASSERT_FALSE(shots().empty());
    const Screen& s = shots()[0];
    const int bottom = c.top + c.height - 1, right = c.left + c.width - 1;
    // What the title leaves of the top edge. Width 37 gives 0; width 38 gives 1, which goes to the
    // right; width 80 gives 43, split into 21 on the left and 22 on the right.
    const int dashes = c.width - 2 - int(title.size());

    EXPECT_EQ(text(s, c.top, c.left, right),
              "╔" + repeat("═", dashes / 2) + title + repeat("═", dashes - dashes / 2) + "╗");
    EXPECT_EQ(text(s, bottom, c.left, right), "╚" + repeat("═", c.width - 2) + "╝");
    for (int i = 0; i < c.height - 2; ++i) {
        const int row = c.top + 1 + i;
        // Index i + 1 passes over the header. The text is cut to 78 characters, the widest the
        // screen can hold between two frame columns, and then padded to the inner width because
        // the box draws blanks after a short entry.
        std::string entry = c.history[std::size_t(i + 1)].substr(0, 78);
        entry.resize(std::size_t(c.width - 2), ' ');
        EXPECT_EQ(text(s, row, c.left, right), "║" + entry + "║") << "entry " << i;
        // The high digit is the background and the low one the foreground: 0x71 is blue on light
        // grey for the bar, which starts on the first entry, and 0x17 is the reverse.
        const Byte attribute = i == 0 ? 0x71 : 0x17;
        EXPECT_EQ(attrs(s, row, c.left + 1, right - 1), attr_run(attribute, c.width - 2));
        // The frame beside the bar keeps its own colours.
        EXPECT_EQ(attrs(s, row, c.left, c.left), "17");
    }
    EXPECT_EQ(attrs(s, c.top, c.left, right), attr_run(0x17, c.width));
    for (int row = 0; row < 25; ++row) {
        if (row >= c.top && row <= bottom) {
            EXPECT_EQ(text(s, row, 0, c.left - 1), text(before, row, 0, c.left - 1));
            EXPECT_EQ(text(s, row, right + 1, 79), text(before, row, right + 1, 79));
        } else {
            EXPECT_EQ(text(s, row), text(before, row)) << "row " << row;
        }
    }
}

const std::string length78 = "C:\\" + std::string(75, 'x');

// Odd remainders round towards the top left. Four rows give 21 / 2 = 10, and 37 columns give 43 /
// 2 = 21. A 36-character entry makes the box 38 wide, where 42 / 2 is 21 exactly, so the left edge
// stays and the right one moves.
INSTANTIATE_TEST_SUITE_P(
    Select, Box,
    ::testing::Values(
        BoxCase{"OneEntryThreeRowsAtRow11", {"1 1", "C:\\UTIL"}, 11, 21, 3, 37},
        BoxCase{"TwoEntriesHalfARowHigher", {"2 1", "C:\\A", "D:\\B"}, 10, 21, 4, 37},
        BoxCase{"TwentyThreeEntriesFillTheScreen", numbered(23, "C:\\DIR"), 0, 21, 25, 37},
        BoxCase{"ThirtyFiveCharacters37WideAtColumn21",
                {"1 1", "C:\\" + std::string(32, 'y')},
                11,
                21,
                3,
                37},
        BoxCase{"ThirtySixCharactersHalfAColumnLeft",
                {"1 1", "C:\\" + std::string(33, 'y')},
                11,
                21,
                3,
                38},
        BoxCase{"SeventyEightCharacters80WideAtColumn0", {"2 1", "C:\\A", length78}, 10, 0, 4, 80},
        BoxCase{"LongerEntryShownCutTo78", {"1 1", length78 + "\\MORE"}, 11, 0, 3, 80}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What is read ----------------------------------------------------------------------------

TEST_F(Select, HeaderSkippedUnreadAndAtMost23Entries)
{
    std::vector<std::string> lines = numbered(30, "C:\\DIR");
    // A header without a number shows that the count is not used: the list must still hold 23 of
    // the 30 entries, C:\DIR0 on row 1 to C:\DIR22 on row 23, with the bottom frame on row 24.
    lines[0] = "C:\\HEADER is no count";
    write_history(lines);
    script({});
    EXPECT_LT(select_directory(nullptr), 0);
    const Screen& s = shots().at(0);
    for (int row = 1; row < 24; ++row)
        EXPECT_EQ(text(s, row, 22, 27), "C:\\DIR") << "row " << row;
    EXPECT_EQ(text(s, 1, 22, 28), "C:\\DIR0");
    EXPECT_EQ(text(s, 23, 22, 29), "C:\\DIR22");
    EXPECT_EQ(text(s, 24, 21, 22), "╚═");
}

// ---- Esc and choices -----------------------------------------------------------------------

TEST_F(Select, EscChangesNothing)
{
    // The directory exists, so a change made by mistake would succeed and be noticed.
    fs::create_directories(root / "c" / "work");
    write_history({"2 2", "C:\\WORK", "D:\\"});
    const std::string bytes = history_bytes();
    const std::string start = current_directory();
    // Moves the bar before leaving, so that Esc is tested away from the starting entry.
    script({down, esc});
    EXPECT_LT(select_directory(nullptr), 0);
    EXPECT_EQ(current_directory(), start);
    EXPECT_EQ(history_bytes(), bytes);
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> entries;
    std::vector<Key> keys;
    const char* directory;  // current afterwards
    int beeps;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class Choice : public Select, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, ChangesToTheEntryAndWritesNoHistory)
{
    const ChoiceCase& c = GetParam();
    // Work is in mixed case on the host while the entries are in capitals; the directory expected
    // afterwards has the host's spelling.
    fs::create_directories(root / "c" / "Work" / "deep");
    fs::create_directories(root / "c" / "other");
    fs::create_directories(root / "d" / "data");
    // The header doesn't match the number of entries, and the choice must work all the same.
    std::vector<std::string> lines{"9 9"};
    lines.insert(lines.end(), c.entries.begin(), c.entries.end());
    write_history(lines);
    const std::string bytes = history_bytes();
    script(c.keys);
    EXPECT_EQ(select_directory(nullptr), 0);
    // Guards against a pass in which the list asked for more keys than the case supplies.
    EXPECT_FALSE(ran_dry());
    EXPECT_EQ(current_directory(), c.directory);
    EXPECT_EQ(beeps(), c.beeps);
    EXPECT_EQ(history_bytes(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Select, Choice,
    ::testing::Values(
        ChoiceCase{
            "EnterOnSecond", {"C:\\OTHER", "C:\\WORK\\DEEP"}, {down, enter}, "C:\\Work\\deep", 0},
        ChoiceCase{
            "DriveLetterChoosesAtOnce", {"C:\\WORK", "D:\\DATA"}, {letter('d')}, "D:\\data", 0},
        ChoiceCase{"SameDriveLetterOnlyBarAndEnter",
                   {"C:\\WORK", "C:\\OTHER"},
                   {letter('c'), down, enter},
                   "C:\\other",
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Select, EntryLongerThan78ChangesToTheWholeLine)
{
    const std::string a(40, 'a'), b(50, 'b');
    fs::create_directories(root / "c" / a / b);
    // The whole entry has 3 + 40 + 1 + 50 = 94 characters. Cut to 78 it keeps 78 - 44 = 34 of the
    // b's, so this directory exists to make a change to the cut text succeed and fail the test.
    fs::create_directories(root / "c" / a / b.substr(0, 34));  // where the cut text leads
    const std::string whole = "C:\\" + a + "\\" + b;
    ASSERT_GT(whole.size(), 78u);
    write_history({"1 1", whole});
    script({enter});
    EXPECT_EQ(select_directory(nullptr), 0);
    // One entry puts the box at row 11, so the text is on row 12, in columns 1 to 78 between the
    // frame columns.
    EXPECT_EQ(text(shots().at(0), 12, 1, 78), whole.substr(0, 78));
    EXPECT_EQ(current_directory(), whole);
}

// ---- Failures ------------------------------------------------------------------------------

struct Ending {
    int status;  // -1 when /S returned instead of ending the process
    std::string output;
};

// Runs /S in a child process, which must end itself, and catches its standard output.
Ending select_to_the_end()
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {-2, ""};
    // Output still buffered at the fork would be copied into the child and written a second time,
    // into the pipe.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        select_directory(nullptr);
        // _exit does not flush stdio, so this must come first for the output of a call that
        // returned to reach the pipe. Code 100 marks that return and becomes -1 below.
        std::fflush(nullptr);
        _exit(100);
    }
    // Needed for the read loop to end: end of file comes only when no write end is open.
    close(pipe_ends[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, std::size_t(n));
    close(pipe_ends[0]);
    int status = 0;
    // The child is reaped after its output is drained; waiting first could block for ever if the
    // child filled the pipe.
    waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code == 100 ? -1 : code, output};
}

TEST_F(Select, MissingHistoryFile)
{
    // The fixture creates no history file, so there is nothing to remove first.
    const Ending e = select_to_the_end();
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.output, "\n*** The data file C:\\TAVO.DAT does not exist ***");
}

TEST_F(Select, EmptyOrHeaderOnlyHistoryFile)
{
    for (const auto& lines : {std::vector<std::string>{}, std::vector<std::string>{"3 1"}}) {
        // Each round overwrites the file of the one before. "3 1" announces three entries but none
        // follow, which counts as empty.
        write_history(lines);
        const Ending e = select_to_the_end();
        EXPECT_EQ(e.status, 2) << lines.size() << " lines";
        EXPECT_EQ(e.output, "\n*** The data file C:\\TAVO.DAT is empty ***");
    }
}

TEST_F(Select, NoTerminalSaysSoAndEnds)
{
    write_history({"1 1", "C:\\"});
    const std::string bytes = history_bytes();
    // Set before the fork in select_to_the_end, so the child inherits it.
    select_screen_available = [] { return false; };
    const Ending e = select_to_the_end();
    EXPECT_EQ(e.status, 4);
    EXPECT_EQ(e.output, "\n\n*** /S needs a terminal to show the list on ***\n");
    EXPECT_EQ(history_bytes(), bytes);
}

}  // namespace
