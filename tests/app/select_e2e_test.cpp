// /S from the real binary: in a pseudo-terminal read back through libvterm (the box's place,
// frame and colours, hot letters, Esc, a choice), and without any terminal (the failures).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "harness.h"

namespace fs = std::filesystem;
using harness::Key;
using harness::Session;

namespace {

// Checks the /S directory list end to end by running the built binary as a child process and
// judging only what can be seen from outside: screen cells, the bell, the exit status, the
// hand-off file and the bytes of the history file. The fixture builds two host directories as
// drives and supplies the environment that names them; parameterised fixtures derived from it add
// tables of cases. Tests with a terminal wait for the title before they send a key, since a key
// sent earlier would race the drawing. Shell cases judge the directory the shell itself reports,
// and the failure cases capture standard output through a pipe.
const std::string title = " Select a Directory or Press <Esc> ";
// Palette numbers as the terminal shows PC colours: PC blue (1) is ANSI blue (4).
constexpr int black = 0, light_grey = 7, blue = 4;

// Host directories for drives C: and D:, a history file on C: and a hand-off file.
class SelectProgram : public ::testing::Test {
protected:
    // Must stay declared before root, which is initialised from it; members are initialised in the
    // order of declaration.
    TempTree tree{"tavo-select-e2e"};
    const fs::path root{tree.root()};

    void SetUp() override
    {
        fs::create_directories(root / "c" / "work");
        fs::create_directories(root / "d" / "data");
    }

    fs::path history() const { return root / "c" / "TAVO.DAT"; }
    fs::path handoff() const { return root / "handoff"; }

    // Replaces the whole file, in binary mode so that the CR LF pairs are written exactly as
    // given. The first line is the header and the entries follow it. An empty vector still creates
    // the file, with no bytes, which is how the EmptyFile case differs from NoHistoryFile.
    void write_history(const std::vector<std::string>& lines) const
    {
        std::ofstream out(history(), std::ios::binary);
        for (const auto& line : lines)
            out << line << "\r\n";
    }

    // Returns every byte of the file. A file that can't be opened gives an empty string, because
    // the stream iterator then equals the end iterator at once, so a missing hand-off file shows
    // up as a failed comparison.
    static std::string read(const fs::path& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // InShell takes element 0 by its index, so TAVO_DRIVES must stay first.
    std::vector<std::string> environment() const
    {
        return {"TAVO_DRIVES=C:=" + (root / "c").string() + ";D:=" + (root / "d").string(),
                "TAVO_CD_FILE=" + handoff().string()};
    }

    // The program starts in the host directory of C:, which is therefore the directory expected in
    // the hand-off file after Esc.
    harness::Options options() const
    {
        harness::Options o;
        o.environment = environment();
        o.directory = (root / "c").string();
        return o;
    }

    // The host directory the shell function would change to.
    std::string handed_off() const
    {
        const std::string text = read(handoff());
        // Takes the first line only. Without a line end, find gives npos and substr returns the
        // whole text.
        return text.substr(0, text.find('\n'));
    }
};

bool shows_title(const Session& s, int row)
{
    return s.row_text(row).find(title) != std::string::npos;
}

// The list's title is on `top` and the program waits for a key.
bool list_up(Session& s, int top = 10)
{
    // The title is the first sign that the list is being drawn; the idle wait after it lets the
    // rest of the box arrive before cells are read. The default row 10 fits two entries: two rows
    // plus two frame rows make 4, and (25 - 4) / 2 is 10 with the half row dropped.
    return s.wait_for([&] { return shows_title(s, top); }) && s.wait_idle();
}

// Gives -1 both when no status arrived and when a signal ended the program, so neither can pass
// for exit code 0.
int exit_code(const std::optional<int>& status)
{
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// ---- The box -----------------------------------------------------------------------------

struct BoxCase {
    const char* name;
    // Lines of the history file, header included, so the entries start at index 1.
    std::vector<std::string> history;
    // Counted from 0 in screen cells, with the frame included in height and width.
    int top, left, height, width;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BoxCase.
// Failure messages then show the case's name.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class Box : public SelectProgram, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Box, PlaceFrameAndColours)
{
    const BoxCase& c = GetParam();
    write_history(c.history);
    const std::string before = read(history());
    Session s({TAVO_BINARY, "/S"}, options());
    ASSERT_TRUE(list_up(s, c.top)) << s.screen_text();
    // Both are the last row and column inside the box. The first case, at 11, 21 with size 3 by
    // 37, gives 13 and 57.
    const int bottom = c.top + c.height - 1, right = c.left + c.width - 1;

    EXPECT_EQ(s.cell(c.top, c.left).ch, U'╔');
    EXPECT_EQ(s.cell(c.top, right).ch, U'╗');
    EXPECT_EQ(s.cell(bottom, c.left).ch, U'╚');
    EXPECT_EQ(s.cell(bottom, right).ch, U'╝');
    EXPECT_EQ(s.cell(c.top + 1, c.left).ch, U'║');
    EXPECT_EQ(s.cell(bottom, c.left + 1).ch, U'═');
    // The title has 35 characters. A box 37 wide at column 21 puts it at 22, filling the space
    // between the corners; a box 80 wide at column 0 also gives 22, as 45 / 2 drops the odd cell
    // and leaves it on the right.
    const int title_col = c.left + (c.width - int(title.size())) / 2;
    EXPECT_EQ(s.cell(c.top, title_col).ch, U' ');
    EXPECT_EQ(s.cell(c.top, title_col + 1).ch, U'S');
    EXPECT_EQ(s.cell(c.top, title_col + int(title.size()) - 2).ch, U'>');
    for (int row = 0; row < 25; ++row) {
        const bool inside = row >= c.top && row <= bottom;
        // Rows above and below the box must be blank, so nothing written earlier may show through
        // on the list's screen.
        if (!inside) {
            EXPECT_EQ(s.row_text(row), "") << "row " << row;
            continue;
        }
        // A box at column 0 has no cell to its left, and one that ends at column 79 has none to
        // its right, so each neighbour is read only where it exists.
        if (c.left > 0) {
            EXPECT_EQ(s.cell(row, c.left - 1).bg, black) << "row " << row;
        }
        if (right < 79) {
            EXPECT_EQ(s.cell(row, right + 1).bg, black) << "row " << row;
        }
        const harness::Cell frame = s.cell(row, c.left);
        EXPECT_EQ(frame.fg, light_grey) << "row " << row;
        EXPECT_EQ(frame.bg, blue) << "row " << row;
    }
    // The last cell inside the frame on the first entry's row. A short entry such as C:\WORK
    // doesn't reach it, so this shows that the bar covers the full inner width and not just the
    // text.
    const harness::Cell on_bar = s.cell(c.top + 1, right - 1);
    EXPECT_EQ(on_bar.fg, blue);
    EXPECT_EQ(on_bar.bg, light_grey);
    // With a height of 3 the only entry is under the bar, and top + 2 is already the bottom frame.
    if (c.height > 3) {
        const harness::Cell plain = s.cell(c.top + 2, c.left + 1);
        EXPECT_EQ(plain.fg, light_grey);
        EXPECT_EQ(plain.bg, blue);
    }
    EXPECT_FALSE(s.cursor_visible());

    s.press(Key::escape);
    EXPECT_EQ(exit_code(s.wait_exit()), 0);
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_EQ(read(history()), before);
    // Esc still leaves a hand-off, which names the directory the program was started in.
    EXPECT_EQ(handed_off(), (root / "c").string());
}

// Builds a header and n entries counted from 0: numbered(23) gives "23 1", then C:\DIR0 to
// C:\DIR22. Those directories don't exist on the host, which does no harm because the Box test
// leaves with Esc.
std::vector<std::string> numbered(int n)
{
    std::vector<std::string> lines{std::to_string(n) + " 1"};
    for (int i = 0; i < n; ++i)
        lines.push_back("C:\\DIR" + std::to_string(i));
    return lines;
}

// The sizes sit on the edges of the layout. Twenty-three entries and two frame rows fill all 25
// rows. The title alone needs 35 + 2 = 37 columns, so an entry of 3 + 32 = 35 characters doesn't
// widen the box, while one of 3 + 75 = 78 takes all 80.
INSTANTIATE_TEST_SUITE_P(
    Select, Box,
    ::testing::Values(BoxCase{"OneEntryThreeRowsAtRow11", {"1 1", "C:\\WORK"}, 11, 21, 3, 37},
                      BoxCase{"TwentyThreeEntries25RowsAtRow0", numbered(23), 0, 21, 25, 37},
                      BoxCase{"ThirtyFiveCharacters37WideAtColumn21",
                              {"2 1", "C:\\" + std::string(32, 'a'), "D:\\"},
                              10,
                              21,
                              4,
                              37},
                      BoxCase{"SeventyEightCharacters80WideAtColumn0",
                              {"2 1", "C:\\" + std::string(75, 'b'), "D:\\"},
                              10,
                              0,
                              4,
                              80}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Choices -------------------------------------------------------------------------------

TEST_F(SelectProgram, DriveLetterChoosesAtOnceAndTheHistoryStays)
{
    write_history({"2 1", "C:\\WORK", "D:\\DATA"});
    const std::string before = read(history());
    Session s({TAVO_BINARY, "/S"}, options());
    ASSERT_TRUE(list_up(s)) << s.screen_text();
    // No Enter follows: the letter alone must end the program.
    s.send("d");
    EXPECT_EQ(exit_code(s.wait_exit()), 0);
    // The entry is D:\DATA and the host directory is data, so the name must be matched without
    // regard to case and handed off in the host's spelling.
    EXPECT_EQ(handed_off(), (root / "d" / "data").string());
    EXPECT_EQ(read(history()), before);
}

TEST_F(SelectProgram, SameDriveLetterBeepsThenBarAndEnterChoose)
{
    write_history({"2 1", "C:\\WORK", "C:\\"});
    const std::string before = read(history());
    Session s({TAVO_BINARY, "/S"}, options());
    ASSERT_TRUE(list_up(s)) << s.screen_text();
    // Both entries are on C:, which is also the drive the program starts on, so the letter must
    // ring once and leave the list open.
    s.send("c");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.bells(), 1);
    EXPECT_TRUE(s.running());
    s.press(Key::up);  // wraps to the last entry
    ASSERT_TRUE(s.wait_idle());
    s.press(Key::enter);
    EXPECT_EQ(exit_code(s.wait_exit()), 0);
    EXPECT_EQ(handed_off(), (root / "c").string());
    EXPECT_EQ(read(history()), before);
}

TEST_F(SelectProgram, EnterChangesToTheHighlightedEntry)
{
    write_history({"2 1", "C:\\", "C:\\WORK"});
    Session s({TAVO_BINARY, "/S"}, options());
    ASSERT_TRUE(list_up(s)) << s.screen_text();
    s.press(Key::down);
    ASSERT_TRUE(s.wait_idle());
    // With the top at row 10 the entries are on rows 11 and 12, and column 22 is the first cell
    // inside the frame at 21. Down must both light the second row and restore the first.
    EXPECT_EQ(s.cell(12, 22).bg, light_grey);
    EXPECT_EQ(s.cell(11, 22).bg, blue);
    s.press(Key::enter);
    EXPECT_EQ(exit_code(s.wait_exit()), 0);
    EXPECT_EQ(handed_off(), (root / "c" / "work").string());
}

// ---- In a real shell with the shell function ----------------------------------------------

struct ShellCase {
    const char* name;
    // Selects the syntax of the script in the test and, when file is null, the name of the
    // function's file.
    const char* shell;
    bool choose;                         // Down and Enter (D:\DATA) or Esc
    std::vector<std::string> argv = {};  // the shell's command, when not just its name
    const char* file = nullptr;          // the function's file, when not tavo.SHELL
};
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class InShell : public SelectProgram, public ::testing::WithParamInterface<ShellCase> {};

// The shell function is copied next to a build/tavo, as in a source tree, and sourced by a
// shell that then runs tavo /S and reports where it is.
TEST_P(InShell, MovesTheShellOnlyWhenAnEntryIsChosen)
{
    const ShellCase& c = GetParam();
    std::vector<std::string> argv = c.argv.empty() ? std::vector<std::string>{c.shell} : c.argv;
    // Only /usr/bin and /bin are searched. A shell installed elsewhere counts as absent and its
    // cases are skipped rather than failed.
    const std::string found = "/usr/bin/" + argv[0];
    if (!fs::exists(found) && !fs::exists("/bin/" + argv[0]))
        GTEST_SKIP() << argv[0] << " is not installed";
    fs::create_directories(root / "tree" / "shell");
    fs::create_directories(root / "tree" / "build");
    fs::create_directories(root / "tmp");
    // A bash case without a file of its own, for example, uses tavo.bash.
    const std::string function = c.file ? c.file : "tavo." + std::string(c.shell);
    fs::copy_file(fs::path(TAVO_SHELL_DIR) / function, root / "tree" / "shell" / function);
    fs::create_symlink(TAVO_BINARY, root / "tree" / "build" / "tavo");
    write_history({"2 1", "C:\\WORK", "D:\\DATA"});
    const std::string before = read(history());

    const std::string source = (root / "tree" / "shell" / function).string();
    const std::string start = (root / "c").string();
    // Each variant loads the function, goes to the start directory, runs tavo /S, prints the
    // status and directory on one line and then blocks on a line of input. The block keeps the
    // shell alive while the screen is read.
    std::string script;
    if (std::string(c.shell) == "fish")
        script = "source '" + source + "'; cd '" + start +
                 "'; tavo /S; printf 'status=%s pwd=%s\\n' $status $PWD; read x";
    else if (std::string(c.shell) == "elvish") {
        // The module from elvish's path (XDG_CONFIG_HOME below); a failure would raise.
        fs::create_directories(root / "config" / "elvish" / "lib");
        // Links to the copy in the tree and not to the source folder, so the module still belongs
        // to the tree that holds build/tavo.
        fs::create_symlink(source, root / "config" / "elvish" / "lib" / function);
        script = "use tavo; cd '" + start +
                 "'; tavo:tavo /S; echo 'status=0 pwd='$pwd; head -n 1 >/dev/null";
    } else if (std::string(c.shell) == "xonsh")
        script = "source '" + source + "'\ncd '" + start +
                 "'\n_st = ![tavo /S].returncode\nprint('status=%d pwd=%s' % (_st, $PWD))\n"
                 "head -n 1 >/dev/null\n";
    else
        script = ". '" + source + "'; cd '" + start +
                 "'; tavo /S; printf 'status=%s pwd=%s\\n' $? \"$PWD\"; read x";
    harness::Options o = options();
    // Element 0 is TAVO_DRIVES. TAVO_CD_FILE is left out on purpose: here the result is the pwd
    // the shell prints, not the fixture's hand-off file.
    o.environment = {o.environment[0], "TMPDIR=" + (root / "tmp").string(),
                     "XDG_CONFIG_HOME=" + (root / "config").string()};
    // zsh and fish wait for their child in ways the idle wait does not count as idle, so
    // this test waits for what the screen shows instead.
    argv.push_back("-c");
    argv.push_back(script);
    Session s(argv, o);
    ASSERT_TRUE(s.wait_for([&] { return shows_title(s, 10); })) << s.screen_text();
    if (c.choose) {
        s.press(Key::down);
        // Waiting for the bar on the second row proves that Down took effect before Enter is sent.
        ASSERT_TRUE(s.wait_for([&] { return s.cell(12, 22).bg == light_grey; }));
        s.press(Key::enter);
    } else {
        s.press(Key::escape);
    }
    // Status 0 is wanted in both cases; only the directory tells a choice from Esc.
    const std::string want = "status=0 pwd=" + (c.choose ? (root / "d" / "data").string() : start);
    EXPECT_TRUE(s.wait_for([&] { return s.screen_text().find(want) != std::string::npos; }))
        << s.screen_text();
    EXPECT_EQ(read(history()), before);
    // Ends the read or head at the end of the script, so the shell can finish and be waited for.
    s.send("\r");
    s.wait_exit();
}

// The shells run with tavo.sh need the file named, since the default would look for names such as
// tavo.dash. Busybox also needs its own argv: the program looked up is busybox, and sh is its
// applet.
INSTANTIATE_TEST_SUITE_P(
    Select, InShell,
    ::testing::Values(ShellCase{"BashChoice", "bash", true}, ShellCase{"BashEsc", "bash", false},
                      ShellCase{"ZshChoice", "zsh", true}, ShellCase{"ZshEsc", "zsh", false},
                      ShellCase{"FishChoice", "fish", true}, ShellCase{"FishEsc", "fish", false},
                      ShellCase{"DashChoice", "dash", true, {}, "tavo.sh"},
                      ShellCase{"DashEsc", "dash", false, {}, "tavo.sh"},
                      ShellCase{"KshChoice", "ksh", true, {}, "tavo.sh"},
                      ShellCase{"MkshChoice", "mksh", true, {}, "tavo.sh"},
                      ShellCase{"YashChoice", "yash", true, {}, "tavo.sh"},
                      ShellCase{"PoshChoice", "posh", true, {}, "tavo.sh"},
                      ShellCase{"BusyboxChoice", "busybox", true, {"busybox", "sh"}, "tavo.sh"},
                      ShellCase{"BashPosixChoice", "bash", true, {"bash", "--posix"}, "tavo.sh"},
                      ShellCase{"ElvishChoice", "elvish", true, {"elvish", "-norc"}, "tavo.elv"},
                      ShellCase{"ElvishEsc", "elvish", false, {"elvish", "-norc"}, "tavo.elv"},
                      ShellCase{"XonshChoice", "xonsh", true, {"xonsh", "--no-rc"}, "tavo.xsh"},
                      ShellCase{"XonshEsc", "xonsh", false, {"xonsh", "--no-rc"}, "tavo.xsh"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Without a terminal --------------------------------------------------------------------

struct Ended {
    int status;  // exit code, -1 when killed or still running after the time limit
    std::string output;
};

// Runs the program in a session of its own, so that it has no controlling terminal, with
// standard input from /dev/null; gives up after ten seconds.
Ended run_without_terminal(const std::vector<std::string>& environment, const fs::path& cwd)
{
    int out[2];
    if (pipe(out) != 0)
        return {-1, ""};
    const pid_t child = fork();
    if (child == 0) {
        // Succeeds because a freshly forked child does not lead a process group.
        setsid();
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        // Standard error holds the hints for a Linux user; the messages are on standard output.
        dup2(null, 2);
        close(out[0]);
        // 120 and 121 mark a failed chdir or execve, apart from the codes 2 and 4 that the tests
        // expect of the program.
        if (chdir(cwd.c_str()) != 0)
            _exit(120);
        // execve takes pointers to writable characters, so the strings are copied. envp points
        // into env, which must stay alive and unchanged until the call. The child sees these
        // variables and nothing of the caller's environment.
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(TAVO_BINARY), const_cast<char*>("/S"), nullptr};
        execve(TAVO_BINARY, argv, envp.data());
        _exit(121);
    }
    // The parent's copy of the write end must go, or read would never report the end of output and
    // each run would last until the deadline.
    close(out[1]);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pollfd p{out[0], POLLIN, 0};
    // Polls in steps of 100 ms so that the deadline is checked even while the program is silent.
    // The same deadline covers the wait for the exit below.
    while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 100) >= 0) {
        if (p.revents == 0)
            continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        // Zero means that all write ends are closed, normally because the program has ended.
        if (n <= 0)
            break;
        output.append(buffer, std::size_t(n));
    }
    close(out[0]);
    int status = 0;
    // Output can end before the process does, so the exit is polled for, with poll on no
    // descriptors as a 10 ms pause. Past the deadline the child is killed and then reaped, so that
    // no zombie remains.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return {-1, output};
        }
        poll(nullptr, 0, 10);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The size test comes first because the subtraction would wrap round for a text shorter than the
// end. Only the end is compared, so output before the message, such as the banner, doesn't matter.
bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(SelectProgram, NoTerminalSaysSoAndEndsWithoutWaiting)
{
    // A valid history, so the missing terminal is the only thing that can stop /S.
    write_history({"1 1", "C:\\WORK"});
    const std::string before = read(history());
    const Ended e = run_without_terminal(environment(), root / "c");
    EXPECT_EQ(e.status, 4) << e.output;
    EXPECT_TRUE(ends_with(e.output, "\n\n*** /S needs a terminal to show the list on ***\n"))
        << e.output;
    EXPECT_EQ(read(history()), before);
}

struct FailureCase {
    const char* name;
    // False leaves the file uncreated; true with an empty history creates one of zero bytes.
    bool file;
    std::vector<std::string> history;
    const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failure : public SelectProgram, public ::testing::WithParamInterface<FailureCase> {};

// These runs have no terminal either, yet must end with 2 and not 4, so the history file has to be
// checked before the terminal.
TEST_P(Failure, MessageAndExitCode2)
{
    const FailureCase& c = GetParam();
    if (c.file)
        write_history(c.history);
    const Ended e = run_without_terminal(environment(), root / "c");
    EXPECT_EQ(e.status, 2) << e.output;
    EXPECT_TRUE(ends_with(e.output, c.message)) << e.output;
}

// HeaderOnly counts as empty although its header says "2 1": the header is not an entry and its
// number is not relied on.
INSTANTIATE_TEST_SUITE_P(
    Select, Failure,
    ::testing::Values(
        FailureCase{
            "NoHistoryFile", false, {}, "\n*** The data file C:\\TAVO.DAT does not exist ***"},
        FailureCase{"EmptyFile", true, {}, "\n*** The data file C:\\TAVO.DAT is empty ***"},
        FailureCase{"HeaderOnly", true, {"2 1"}, "\n*** The data file C:\\TAVO.DAT is empty ***"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
