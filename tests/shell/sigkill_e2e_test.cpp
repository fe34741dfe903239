// The shell functions putting the terminal back when the program dies of SIGKILL, which it
// cannot catch: each real shell runs `tavo /S` through its function in a pseudo-terminal,
// the program is killed while its pick list is up, and the shell's next command must find
// the main screen, a visible cursor and the line modes the terminal had before the run.
// An Esc run, and signals the program catches, where it restores everything itself, are
// checked the same way.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

const std::string title = " Select a Directory or Press <Esc> ";

bool shows(const Session& s, const std::string& text)
{
    return s.screen_text().find(text) != std::string::npos;
}

// The program the shell `shell_pid` runs as a child (the function's `command tavo`), or -1.
pid_t program_of(pid_t shell_pid, const fs::path& program)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    pid_t found = -1;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...: the name may hold anything, so read after its last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2)
            continue;
        if (ppid != shell_pid)
            continue;
        std::error_code error;
        const fs::path exe =
            fs::read_symlink("/proc/" + std::string(entry->d_name) + "/exe", error);
        if (!error && exe == program) {
            found = pid_t(pid);
            break;
        }
    }
    closedir(proc);
    return found;
}

struct Case {
    const char* name;
    const char* shell;
    bool kill;  // SIGKILL the program while the list is up, else leave it with Esc
    std::vector<std::string> argv = {};  // the shell's command, when not just its name
    const char* file = nullptr;          // the function's file, when not tavo.SHELL
    const char* killed = "137";          // the status the signal gives in the shell
    int sig = SIGKILL;                   // the signal sent, when `kill`
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SigkillInShell : public ::testing::TestWithParam<Case> {
protected:
    TempTree tree{"tavo-sigkill"};
    const fs::path root{tree.root()};
};

TEST_P(SigkillInShell, TerminalComesBackAsItWas)
{
    const Case& c = GetParam();
    const std::string shell = c.shell;
    std::vector<std::string> argv = c.argv.empty() ? std::vector<std::string>{shell} : c.argv;
    if (!fs::exists("/usr/bin/" + argv[0]) && !fs::exists("/bin/" + argv[0]))
        GTEST_SKIP() << argv[0] << " is not installed";

    // The function beside a build/tavo, as in a source tree; a history of two entries.
    fs::create_directories(root / "tree" / "shell");
    fs::create_directories(root / "tree" / "build");
    fs::create_directories(root / "c" / "work");
    fs::create_directories(root / "d" / "data");
    fs::create_directories(root / "tmp");
    const std::string function = c.file ? c.file : "tavo." + shell;
    fs::copy_file(fs::path(TAVO_SHELL_DIR) / function, root / "tree" / "shell" / function);
    fs::create_symlink(TAVO_BINARY, root / "tree" / "build" / "tavo");
    {
        std::ofstream out(root / "c" / "TAVO.DAT", std::ios::binary);
        out << "2 1\r\nC:\\WORK\r\nD:\\DATA\r\n";
    }

    // Modes of the user's own before the run: an erase character that `stty sane` would
    // reset, and flow control off (the program's raw mode turns it off too, and the
    // function leaves it as it finds it). The shell then waits for a line, so that the
    // test can read those modes, runs the program, reports its status and waits again;
    // `head` reads in whatever mode the terminal is in, as a shell's `read` may not.
    const std::string source = (root / "tree" / "shell" / function).string();
    const std::string status = shell == "fish" ? "$status" : "$?";
    const std::string load = c.file ? ". '" : "source '";
    const std::string c_dir = (root / "c").string();
    const std::string line_file = (root / "line").string();
    std::string script = load + source + "'; cd '" + c_dir +
                         "'; stty erase '^H' -ixon; printf 'ready\\n'; "
                         "command head -n 1 >/dev/null; tavo /S; "
                         "printf 'status=%s\\n' " +
                         status +
                         "; "
                         "command head -n 1 >'" +
                         line_file + "'";
    // elvish: the module from its path, a failure an exception (a signal's, with its number);
    // xonsh: the status of the alias.
    if (shell == "elvish") {
        fs::create_directories(root / "config" / "elvish" / "lib");
        fs::create_symlink(root / "tree" / "shell" / function,
                           root / "config" / "elvish" / "lib" / function);
        script = "use tavo; cd '" + c_dir +
                 "'; stty erase '^H' -ixon; echo ready; head -n 1 >/dev/null; var st = 0; "
                 "try { tavo:tavo /S } catch e { set st = (+ 128 $e[reason][signal-number]) }; "
                 "echo status=$st; head -n 1 > '" +
                 line_file + "'";
    } else if (shell == "xonsh") {
        script = "source '" + source + "'\ncd '" + c_dir +
                 "'\nstty erase '^H' -ixon\nprintf 'ready\\n'\nhead -n 1 >/dev/null\n"
                 "_st = ![tavo /S].returncode\nprint('status=%d' % _st)\nhead -n 1 > '" +
                 line_file + "'\n";
    }
    harness::Options o;
    o.directory = root.string();
    o.environment = {"TAVO_DRIVES=C:=" + (root / "c").string() + ";D:=" + (root / "d").string(),
                     "TMPDIR=" + (root / "tmp").string(),
                     "XDG_CONFIG_HOME=" + (root / "config").string()};
    argv.push_back("-c");
    argv.push_back(script);
    Session s(argv, o);
    ASSERT_TRUE(s.wait_for([&] { return shows(s, "ready"); })) << s.screen_text();
    // The modes are read in the kernel, so they hold once stty has ended, before "ready".
    const termios before = s.modes();
    ASSERT_EQ(before.c_cc[VERASE], '\b');
    s.send("\r");
    ASSERT_TRUE(s.wait_for([&] { return shows(s, title); })) << s.screen_text();
    ASSERT_TRUE(s.alternate_screen());
    ASSERT_FALSE(s.cursor_visible());
    ASSERT_FALSE(s.modes().c_lflag & ICANON);

    if (c.kill) {
        const pid_t program = program_of(s.pid(), fs::canonical(TAVO_BINARY));
        ASSERT_GT(program, 0) << "the program is not a child of the shell";
        ASSERT_EQ(::kill(program, c.sig), 0);
    } else {
        s.press(Key::escape);
    }
    const std::string want = c.kill ? std::string("status=") + c.killed : "status=0";
    // The function writes its restore before the shell's next output, so once that shows
    // the screen has taken in everything.
    ASSERT_TRUE(s.wait_for([&] { return shows(s, want); })) << s.screen_text();

    // The shell's output is on the main screen, beside what was there before the run.
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(shows(s, "ready")) << s.screen_text();
    EXPECT_FALSE(shows(s, title)) << s.screen_text();
    EXPECT_TRUE(s.cursor_visible());
    // Every line mode and control character as before the run.
    const termios after = s.modes();
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_EQ(after.c_iflag, before.c_iflag) << std::oct << after.c_iflag << " " << before.c_iflag;
    EXPECT_EQ(after.c_oflag, before.c_oflag) << std::oct << after.c_oflag << " " << before.c_oflag;
    EXPECT_EQ(after.c_lflag, before.c_lflag) << std::oct << after.c_lflag << " " << before.c_lflag;
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
    // Typing is echoed, and with the keypad off Up comes as ESC [ A, not ESC O A.
    s.send("typed");
    EXPECT_TRUE(s.wait_for([&] { return shows(s, "typed"); })) << s.screen_text();
    s.press(Key::up);
    s.send("\r");
    const auto ended = s.wait_exit();
    ASSERT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << s.screen_text();
    std::ifstream in(root / "line", std::ios::binary);
    const std::string line{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(line, "typed\x1b[A\n");
}

INSTANTIATE_TEST_SUITE_P(
    Shells, SigkillInShell,
    ::testing::Values(Case{"BashKilled", "bash", true}, Case{"BashEsc", "bash", false},
                      Case{"ZshKilled", "zsh", true}, Case{"ZshEsc", "zsh", false},
                      Case{"FishKilled", "fish", true}, Case{"FishEsc", "fish", false},
                      // The POSIX shells of tavo.sh; ksh93 and yash give a signal's death
                      // a status of their own.
                      Case{"DashKilled", "dash", true, {}, "tavo.sh"},
                      Case{"DashEsc", "dash", false, {}, "tavo.sh"},
                      Case{"KshKilled", "ksh", true, {}, "tavo.sh", "265"},
                      Case{"MkshKilled", "mksh", true, {}, "tavo.sh"},
                      Case{"YashKilled", "yash", true, {}, "tavo.sh", "393"},
                      Case{"PoshKilled", "posh", true, {}, "tavo.sh"},
                      Case{"BusyboxKilled", "busybox", true, {"busybox", "sh"}, "tavo.sh"},
                      Case{"BashPosixKilled", "bash", true, {"bash", "--posix"}, "tavo.sh"},
                      Case{"ElvishKilled", "elvish", true, {"elvish", "-norc"}, "tavo.elv"},
                      Case{"ElvishEsc", "elvish", false, {"elvish", "-norc"}, "tavo.elv"},
                      Case{"XonshKilled", "xonsh", true, {"xonsh", "--no-rc"}, "tavo.xsh"},
                      Case{"XonshEsc", "xonsh", false, {"xonsh", "--no-rc"}, "tavo.xsh"},
                      // Signals the program catches: it restores the terminal itself and
                      // dies of the signal; the function, seeing no SIGKILL, sends nothing.
                      Case{"BashUser1", "bash", true, {}, nullptr, "138", SIGUSR1},
                      Case{"ZshTerminated", "zsh", true, {}, nullptr, "143", SIGTERM},
                      Case{"FishAlarm", "fish", true, {}, nullptr, "142", SIGALRM},
                      Case{"DashProfiling", "dash", true, {}, "tavo.sh", "155", SIGPROF},
                      Case{"ElvishUser2", "elvish", true, {"elvish", "-norc"}, "tavo.elv", "140",
                           SIGUSR2},
                      Case{"XonshHangUp", "xonsh", true, {"xonsh", "--no-rc"}, "tavo.xsh", "129",
                           SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
