// The harness against plain shell commands: what it reads from the screen, the bytes its
// keys send, the idle wait against a child that is slow to answer, and the tty modes.
#include <csignal>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "harness.h"

using harness::Key;
using harness::Session;

namespace {

Session shell(const std::string& script, const harness::Options& options = {})
{
    return Session({"sh", "-c", script}, options);
}

}  // namespace

// ---- The screen ----

TEST(Harness, ReadsColoursAttributesAlternateScreenAndCursor)
{
    Session s = shell(
        "printf '\\033[?1049h\\033[?25l\\033[3;5H\\033[31;44mX\\033[0;1;5;92mY\\033[0m'; read line;"
        " printf '\\033[?25h\\033[?1049lafter'; read line");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.alternate_screen());
    EXPECT_FALSE(s.cursor_visible());
    const harness::Cell x = s.cell(2, 4), y = s.cell(2, 5);
    EXPECT_EQ(x.ch, U'X');
    EXPECT_EQ(x.fg, 1);
    EXPECT_EQ(x.bg, 4);
    EXPECT_FALSE(x.bold);
    EXPECT_EQ(y.ch, U'Y');
    EXPECT_EQ(y.fg, 10);
    EXPECT_EQ(y.bg, -1);
    EXPECT_TRUE(y.bold);
    EXPECT_TRUE(y.blink);
    EXPECT_EQ(s.cursor(), (harness::Position{2, 6}));

    s.send("\r");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.row_text(0), "after");
    s.send("\r");
    const auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
}

TEST(Harness, GivesTheChildACleanEnvironmentAndTheTerminalSize)
{
    harness::Options options;
    options.rows = 30;
    options.cols = 100;
    options.environment = {"EXTRA=yes"};
    Session s =
        shell("printf '%s|%s|%s|%s|' \"$TERM\" \"$LC_ALL\" \"$EXTRA\" \"${ESCDELAY-unset}\";"
              " stty size; read x",
              options);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.row_text(0), "xterm-256color|C.UTF-8|yes|unset|30 100");
}

// ---- Keys ----

// The bytes of a key depend on the keypad mode the child set, as on a real xterm.
TEST(Harness, KeysSendWhatTheTerminalSendsInItsMode)
{
    const struct {
        const char* mode;
        Key key;
        unsigned modifiers;
        const char* bytes;
    } cases[] = {
        {"\\033[?1l", Key::up, 0, "1b 5b 41"},
        {"\\033[?1h", Key::up, 0, "1b 4f 41"},
        {"\\033[?1h", Key::up, harness::ctrl, "1b 5b 31 3b 35 41"},
        {"\\033[?1h", Key::tab, harness::shift, "1b 5b 5a"},
        {"\\033[?1h", Key::page_down, 0, "1b 5b 36 7e"},
        {"\\033[?1h", Key::enter, 0, "0d"},
        {"\\033[?1h", Key::escape, 0, "1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Session s = shell(std::string("stty raw -echo; printf '") + c.mode +
                          "'; dd bs=64 count=1 2>/dev/null | od -An -tx1; read x");
        ASSERT_TRUE(s.wait_idle());
        s.press(c.key, c.modifiers);
        ASSERT_TRUE(s.wait_idle());
        EXPECT_NE(s.screen_text().find(c.bytes), std::string::npos) << s.screen_text();
    }
}

// ---- Waiting ----

// A child that takes its time after reading: the wait ends only once it waits for input
// again, whatever the pause.
TEST(Harness, WaitIdleWaitsForASlowChild)
{
    Session s = shell("read a; sleep 0.3; echo first; read b; echo second; read c");
    ASSERT_TRUE(s.wait_idle());
    s.send("x\r");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_NE(s.screen_text().find("first"), std::string::npos);
    EXPECT_EQ(s.screen_text().find("second"), std::string::npos);
}

// A lone Esc to a reader with no Esc delay (a plain read) is taken as read at once.
TEST(Harness, LoneEscapeToAPlainReader)
{
    Session s = shell("stty raw -echo; IFS= read -r x; printf '%s' \"$x\" | od -An -tx1; read y");
    ASSERT_TRUE(s.wait_idle());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_idle());  // the shell is still in its read, with the Esc taken
    s.send("\n");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_NE(s.screen_text().find("1b"), std::string::npos);
}

TEST(Harness, WaitForAConditionAndForTheExit)
{
    Session s = shell("sleep 0.1; echo ready; exit 3");
    EXPECT_TRUE(s.wait_for([&] { return s.row_text(0) == "ready"; }));
    const auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    EXPECT_FALSE(s.wait_idle());
}

// ---- Modes after the child ends ----

TEST(Harness, ReportsTheTtyModesTheChildLeft)
{
    Session raw = shell("stty -icanon -echo");
    ASSERT_TRUE(raw.wait_exit().has_value());
    EXPECT_FALSE(raw.modes().c_lflag & ICANON);
    EXPECT_FALSE(raw.modes().c_lflag & ECHO);

    Session cooked = shell("true");
    ASSERT_TRUE(cooked.wait_exit().has_value());
    EXPECT_TRUE(cooked.modes().c_lflag & ICANON);
    EXPECT_TRUE(cooked.modes().c_lflag & ECHO);
}

TEST(Harness, SignalsReachTheChild)
{
    Session s = shell("read x");
    ASSERT_TRUE(s.wait_idle());
    s.signal(SIGTERM);
    const auto status = s.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}
