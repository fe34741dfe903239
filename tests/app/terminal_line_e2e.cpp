// On a terminal the program's last line is ended, so the shell's prompt starts on a line of
// its own; the bytes written to a pipe or file stay exactly the program's messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../support/temp_tree.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* argument;  // nullptr: no argument
    int first_blank_row;   // the row the cursor must be on, at column 0
};

class TerminalLine : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalLine, CursorStartsALineAfterTheLastMessage)
{
    const TempTree tree("tavo-line");
    const fs::path home = tree.root();

    harness::Options options;
    options.directory = home;
    options.environment = {"HOME=" + home.string(), "TAVO_DRIVES=C:=" + home.string()};
    std::vector<std::string> command = {TAVO_BINARY};
    if (GetParam().argument)
        command.push_back(GetParam().argument);
    harness::Session session(command, options);
    auto status = session.wait_exit();
    ASSERT_TRUE(status && WIFEXITED(*status));

    EXPECT_EQ(session.cursor().row, GetParam().first_blank_row) << session.screen_text();
    EXPECT_EQ(session.cursor().col, 0) << session.screen_text();
    EXPECT_EQ(session.row_text(GetParam().first_blank_row), "");
}

// No argument: banner, then "\nCurrent directory is C:\" with no line end of its own.
// "/X": its message ends in a line break already, so no blank line is added.
INSTANTIATE_TEST_SUITE_P(Messages, TerminalLine, ::testing::Values(Case{nullptr, 2}, Case{"/X", 3}),
                         [](const auto& info) {
                             return std::string(info.param.argument ? "BadSwitch" : "NoArgument");
                         });

// The pick list comes and goes on the alternate screen; the banner written before it stays,
// and the cursor comes back after it rather than to the start of its line.
TEST(TerminalLineAfterList, BannerStaysAndTheNextLineStartsBelowIt)
{
    const TempTree tree("tavo-line");
    const fs::path home = tree.root();
    {
        std::FILE* history = std::fopen((home / "TAVO.DAT").c_str(), "wb");
        ASSERT_NE(history, nullptr);
        std::fputs("1 1\r\nC:\\\r\n", history);
        std::fclose(history);
    }
    harness::Options options;
    options.directory = home;
    options.environment = {"HOME=" + home.string(), "TAVO_DRIVES=C:=" + home.string()};
    harness::Session session({TAVO_BINARY, "/S"}, options);
    ASSERT_TRUE(session.wait_idle());
    ASSERT_TRUE(session.alternate_screen());
    session.press(harness::Key::escape);
    auto status = session.wait_exit();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    EXPECT_FALSE(session.alternate_screen());
    EXPECT_EQ(session.row_text(0), "TAVO 1.0 - change drive and directory, and back again");
    EXPECT_EQ(session.cursor(), (harness::Position{1, 0})) << session.screen_text();
}

}  // namespace
