// The critical-error interface: which host faults of a DOS call reach the handler, with
// which drive, read/write bit and code; Retry running the operation again; the end of the
// program on "Exit program" and when no handler is installed.
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "../support/dialog_fixture.h"
#include "dos.h"
#include "emulated.h"
#include "hard_error.h"
#include "keyboard.h"
#include "ui_start.h"

namespace fs = std::filesystem;

namespace {

struct Call {
    unsigned status, code;
};

class CriticalTest : public DialogTest {
protected:
    static inline std::vector<Call> calls;
    static inline std::function<void()> before_reply;
    fs::path root;

    void SetUp() override
    {
        DialogTest::SetUp();
        calls.clear();
        before_reply = nullptr;
        dos::_harderr(record_and_retry);
        // A death test's child runs SetUp again in a process of its own and ends without
        // TearDown: it takes the folder of the test that started it, which removes it.
        const char* inherited = std::getenv("TAVO_CRITICAL_ROOT");
        root = inherited ? fs::path(inherited)
                         : fs::temp_directory_path() /
                               ("tavo-critical-" + std::to_string(::getpid()));
        ::setenv("TAVO_CRITICAL_ROOT", root.c_str(), 1);
        fs::remove_all(root);
        for (const char* d : {"a", "b", "c", "d"})
            fs::create_directories(root / d);
        // A: a floppy drive, B: marked read-only, C: and D: ordinary disks.
        std::string map = "A:=" + (root / "a").string() + ";B:=" + (root / "b").string() +
                          ",ro;C:=" + (root / "c").string() + ";D:=" + (root / "d").string();
        ::setenv("TAVO_DRIVES", map.c_str(), 1);
        ::unsetenv("TAVO_DIRS");
        std::string error;
        ASSERT_TRUE(dos::boot(error)) << error;
    }
    void TearDown() override
    {
        dos::_harderr(nullptr);
        ::unsetenv("TAVO_DRIVES");
        ::unsetenv("TAVO_CRITICAL_ROOT");
        fs::remove_all(root);
        DialogTest::TearDown();
    }
    static void record_and_retry(unsigned status, unsigned code, unsigned*)
    {
        calls.push_back({status, code});
        if (before_reply)
            before_reply();
        dos::_hardresume(dos::hard_retry);
    }
    // An operation that fails with `error` the first `failures` times, then returns 5.
    static std::function<int()> failing(int error, int failures, int* runs)
    {
        return [=] {
            ++*runs;
            if (*runs <= failures) {
                errno = error;
                return -1;
            }
            return 5;
        };
    }
};

// ---- Which faults are critical ---------------------------------------------------------

TEST_F(CriticalTest, HostErrorsBecomeCriticalErrorCodes)
{
    struct Case {
        int error;
        int drive;
        bool write;
        int code;  // -1: an ordinary error, no handler call
    } cases[] = {
        {ENOMEDIUM, 1, false, 0x02}, {ENXIO, 3, false, 0x02}, {ENODEV, 1, true, 0x02},
        {ESTALE, 3, false, 0x02},    {EROFS, 4, true, 0x00},  {EIO, 1, false, 0x0B},
        {EIO, 4, true, 0x0A},        {EACCES, 1, true, -1},   {ENOSPC, 1, true, -1},
        {ENOENT, 1, false, -1},      {ENOTDIR, 3, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        calls.clear();
        int runs = 0;
        int result = dos::device_call(c.drive, c.write, failing(c.error, 1, &runs));
        if (c.code < 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(runs, 1);
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_EQ(result, 5) << "retried";
            EXPECT_EQ(runs, 2);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].status, unsigned(c.drive - 1) | (c.write ? 0x100u : 0u));
            EXPECT_EQ(calls[0].code, unsigned(c.code));
        }
    }
}

TEST_F(CriticalTest, SuccessNeverReachesTheHandler)
{
    EXPECT_EQ(dos::device_call(1, true, [] { return 0; }), 0);
    EXPECT_EQ(dos::device_call(1, false, [] { return 42; }), 42);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CriticalTest, MissingDriveRootIsNotReadyUntilItComesBack)
{
    fs::path drive_root = root / "a";
    fs::remove(drive_root);
    before_reply = [drive_root] {
        if (calls.size() == 2)
            fs::create_directory(drive_root);
    };
    int runs = 0;
    auto operation = [&runs, drive_root] {
        ++runs;
        if (!fs::is_directory(drive_root)) {
            errno = ENOENT;
            return -1;
        }
        return 0;
    };
    EXPECT_EQ(dos::device_call(1, false, operation), 0);
    EXPECT_EQ(runs, 3) << "retried until the root was back";
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].status, 0x0000u);
    EXPECT_EQ(calls[0].code, 0x02u);

    // With the root present, a missing file is an ordinary error.
    calls.clear();
    runs = 0;
    EXPECT_EQ(dos::device_call(1, false, failing(ENOENT, 1, &runs)), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CriticalTest, WriteOnAReadOnlyDriveIsWriteProtected)
{
    // The write never runs: each Retry meets the protection again.
    int runs = 0;
    before_reply = [] {
        if (calls.size() == 3)
            throw std::runtime_error("still protected");
    };
    EXPECT_THROW(dos::device_call(2, true, failing(0, 0, &runs)), std::runtime_error);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].status, 0x0101u);
    EXPECT_EQ(calls[0].code, 0x00u);

    calls.clear();
    EXPECT_EQ(dos::device_call(2, false, failing(0, 0, &runs)), 5);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(calls.empty()) << "reading a read-only drive is fine";
}

// ---- Ending the program ----------------------------------------------------------------

using CriticalDeathTest = CriticalTest;

TEST_F(CriticalDeathTest, ExitProgramEndsWithItsOwnStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dos::_harderr(
                [](unsigned, unsigned, unsigned*) { dos::_hardresume(dos::hard_end_program); });
            int runs = 0;
            dos::device_call(1, false, failing(EIO, 9, &runs));
        },
        ::testing::ExitedWithCode(exit_hardware_error), "");
}

TEST_F(CriticalDeathTest, WithoutAHandlerDosEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dos::_harderr(nullptr);
            int runs = 0;
            dos::device_call(1, false, failing(ENOMEDIUM, 9, &runs));
        },
        ::testing::ExitedWithCode(exit_hardware_error), "Not ready reading drive A");
}

// The pop-up itself as the handler: R retries, E ends the program with the vectors back.
TEST_F(CriticalDeathTest, ThePopUpAnswersTheFailingCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    hard_error_can_ask = [] { return true; };
    ui_init();
    fill_pattern();
    Screen before = screen();
    press(scan::r);
    int runs = 0;
    EXPECT_EQ(dos::device_call(1, false, failing(EIO, 1, &runs)), 5);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(get_vector(0x09), keyboard_isr);

    EXPECT_EXIT(
        {
            press(scan::e);
            int again = 0;
            dos::device_call(1, true, failing(EIO, 9, &again));
        },
        ::testing::ExitedWithCode(exit_hardware_error), "");
    ui_atexit();
    hard_error_can_ask = dos::console_available;
}

}  // namespace
