// The hardware-error pop-up of the real binary in a pseudo-terminal: a change to a drive
// whose root is missing, Retry once the root is back, "Exit program" with its own status and
// the terminal given back, a recording on a read-only drive, Ctrl+C while a path-changer
// runs, and the answer without any terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

// Differs from 0 and from the 3 expected after an interrupted path-changer, so the status alone
// tells which way the program ended.
constexpr int exit_program_status = 7;

// Runs the program against drives mapped to directories under a temporary base. Only c, d and bin
// are created; a drive mapped to the absent directory a is therefore not ready until a test
// creates it.
class HardErrorEndToEnd : public ::testing::Test {
protected:
    fs::path base;

    void SetUp() override
    {
        // The process number keeps test processes running side by side apart. The directory is
        // removed first in case an earlier process with the same number left one behind.
        base = fs::temp_directory_path() / ("tavo-e2e-" + std::to_string(::getpid()));
        fs::remove_all(base);
        for (const char* d : {"c", "d", "bin"})
            fs::create_directories(base / d);
    }
    void TearDown() override { fs::remove_all(base); }

    harness::Options options(const std::string& drives) const
    {
        harness::Options o;
        o.directory = (base / "c").string();
        // The drive map joins entries with semicolons. The base's bin directory comes first in
        // PATH, so a script put there by a test is found by its bare name.
        o.environment = {"TAVO_DRIVES=" + drives, "TAVO_CD_FILE=" + (base / "handoff").string(),
                         "PATH=" + (base / "bin").string() + ":/usr/bin:/bin"};
        return o;
    }
    std::string drive(char letter, const char* dir, bool read_only = false) const
    {
        // For example, drive('C', "c", true) gives "C:=" followed by the path of c under the base
        // and ",ro".
        return std::string(1, letter) + ":=" + (base / dir).string() + (read_only ? ",ro" : "");
    }
    std::string handoff_first_line() const
    {
        // A missing file yields an empty string, which fails the comparison in the tests rather
        // than stopping them.
        std::ifstream in(base / "handoff");
        std::string line;
        std::getline(in, line);
        return line;
    }
    // Looks at the title, message and button rows together, so a partly drawn window does not
    // count as the pop-up.
    static bool popup_shows(const harness::Session& s, const std::string& message)
    {
        return s.row_text(8).find(" Hardware Problem ") != std::string::npos &&
               s.row_text(10).find(message) != std::string::npos &&
               s.row_text(13).find("Exit program") != std::string::npos;
    }
};

TEST_F(HardErrorEndToEnd, MissingDriveRootIsNotReadyAndRetryGoesThroughOnceItIsBack)
{
    harness::Session s({TAVO_BINARY, "A:\\"}, options(drive('A', "a") + ";" + drive('C', "c")));
    ASSERT_TRUE(s.wait_for([&] { return popup_shows(s, "Drive A is not ready!"); }))
        << s.screen_text();
    ASSERT_TRUE(s.wait_idle()) << "the whole pop-up drawn, waiting for a key";
    EXPECT_TRUE(s.alternate_screen());
    EXPECT_FALSE(s.cursor_visible());
    // The colours of the window: title yellow on blue, the rest light grey on blue.
    EXPECT_EQ(s.cell(8, 31).bg, 4);
    EXPECT_EQ(s.cell(10, 30).bg, 4);
    EXPECT_EQ(s.cell(13, 27).bg, 1) << "the selected bar is red";

    s.send("r");  // no disk yet: asked again
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(popup_shows(s, "Drive A is not ready!")) << s.screen_text();

    // The directory has to exist before R is sent, because that key makes the program try the
    // drive again.
    fs::create_directory(base / "a");
    s.send("R");
    auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << s.screen_text();
    EXPECT_EQ(handoff_first_line(), (base / "a").string());
    EXPECT_FALSE(s.alternate_screen());
}

TEST_F(HardErrorEndToEnd, ExitProgramEndsWithItsStatusAndTheTerminalRestored)
{
    harness::Session s({TAVO_BINARY, "A:\\"}, options(drive('A', "a") + ";" + drive('C', "c")));
    ASSERT_TRUE(s.wait_for([&] { return popup_shows(s, "Drive A is not ready!"); }))
        << s.screen_text();
    // Retry is selected at first, so Tab moves to "Exit program" and Enter takes it.
    s.press(harness::Key::tab);
    s.press(harness::Key::enter);
    auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), exit_program_status);
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(s.cursor_visible());
    // Canonical input and echo back on show that the line settings were restored, not just the
    // screen.
    EXPECT_TRUE(s.modes().c_lflag & ICANON);
    EXPECT_TRUE(s.modes().c_lflag & ECHO);
    // The change to A: never took place, so the hand-off names the directory the program was
    // started in.
    EXPECT_EQ(handoff_first_line(), (base / "c").string()) << "the hand-off is written";
}

TEST_F(HardErrorEndToEnd, RecordingOnAReadOnlyDriveIsWriteProtected)
{
    // The change goes to D:, which is writable. The error comes from C:, where TAVO.DAT would be
    // recorded.
    harness::Session s({TAVO_BINARY, "D:\\"},
                       options(drive('C', "c", true) + ";" + drive('D', "d")));
    ASSERT_TRUE(s.wait_for([&] { return popup_shows(s, "Drive C is write-protected!"); }))
        << s.screen_text();
    s.press_ctrl('c');  // an ordinary key while the hooks are in force: ignored
    s.send("x");        // a key the bar does not know: a beep
    ASSERT_TRUE(s.wait_idle());
    // One bell for two keys: x rings it and Ctrl+C does not.
    EXPECT_EQ(s.bells(), 1);
    EXPECT_TRUE(popup_shows(s, "Drive C is write-protected!"));
    s.send("e");
    auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), exit_program_status);
    EXPECT_FALSE(fs::exists(base / "c" / "TAVO.DAT"));
}

// A real EROFS: drive C: on a read-only bind mount in a user namespace, not marked in the map.
TEST_F(HardErrorEndToEnd, RealReadOnlyFilesystemIsWriteProtected)
{
    // The mounts below need a user namespace, which some systems refuse. A trial run turns that
    // into a skipped test.
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "user namespaces are not available";
    const std::string c = (base / "c").string();
    const std::string script = "mount --bind '" + c + "' '" + c +
                               "' && mount -o remount,bind,ro '" + c + "' '" + c +
                               "' && exec '" TAVO_BINARY "' 'D:\\'";
    harness::Session s({"unshare", "-rm", "sh", "-c", script},
                       options(drive('C', "c") + ";" + drive('D', "d")));
    ASSERT_TRUE(s.wait_for([&] { return popup_shows(s, "Drive C is write-protected!"); }))
        << s.screen_text();
    s.send("E");
    auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), exit_program_status);
}

TEST_F(HardErrorEndToEnd, CtrlCWhileAPathChangerRunsEndsOnlyThePathChanger)
{
    fs::path changer = base / "bin" / "xcd";
    // The log is written before the sleep, so its appearance shows that the script is running.
    // exec makes sleep take the place of the shell, leaving one process for the signal to end. The
    // temporary stream closes at the end of this statement, before the script is made executable
    // and started.
    std::ofstream(changer) << "#!/bin/sh\necho started > \"$0.log\"\nexec sleep 30\n";
    fs::permissions(changer, fs::perms::owner_all);
    harness::Session s({TAVO_BINARY, "/C:xcd", "D:\\"},
                       options(drive('C', "c") + ";" + drive('D', "d")));
    // Waiting for the log matters: a Ctrl+C sent earlier could reach the program before the
    // path-changer runs.
    ASSERT_TRUE(s.wait_for([&] { return fs::exists(base / "bin" / "xcd.log"); }));
    s.press_ctrl('c');
    auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << "the program was not ended by the signal";
    EXPECT_EQ(WEXITSTATUS(*status), 3) << s.screen_text();
    // 130 is the shell convention for an end by signal: 128 + 2 for SIGINT.
    EXPECT_NE(s.screen_text().find("return code = 130"), std::string::npos) << s.screen_text();
}

TEST_F(HardErrorEndToEnd, WithoutATerminalTheAnswerIsExitProgram)
{
    // Redirecting the streams alone would leave the controlling terminal within reach, so setsid
    // starts a session without one, and -w makes it wait and pass on the program's status. The
    // drive map is quoted because its semicolon would otherwise end the shell command.
    std::string command = "cd '" + (base / "c").string() + "' && TAVO_DRIVES='" + drive('A', "a") +
                          ";" + drive('C', "c") +
                          "' setsid -w '" TAVO_BINARY "' 'A:\\' </dev/null >'" +
                          (base / "out").string() + "' 2>'" + (base / "err").string() + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exit_program_status);
    std::ifstream err(base / "err");
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Drive A is not ready!"), std::string::npos) << text;
}

}  // namespace
