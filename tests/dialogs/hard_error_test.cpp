// The hardware-error pop-up on the emulated screen: every message, the window laid out cell
// for cell while it waits for a key, the text question when no window can be had, and the
// screen, cursor and vectors after each reply. Also the library start-up and exit routine.
#include <algorithm>
#include <cstring>
#include <functional>

#include "../support/dialog_fixture.h"
#include "dos.h"
#include "emulated.h"
#include "hard_error.h"
#include "keyboard.h"
#include "ui_start.h"

namespace {

// Drives the handler with a callback on the emulated keyboard's pump, which copies the screen
// while the window is still up; by the time handle() returns, the window is gone. The recorded
// state is static so that the captureless callback and the static helpers can reach it. restart()
// must run before each further use in a test, or the old recording stays.
class HardErrorTest : public DialogTest {
protected:
    // Called once, right after the recording, so that a test can supply its key at that moment.
    // Null means the keys were queued beforehand.
    static inline std::function<void()> on_first_poll;
    static inline std::vector<Byte> shown;  // empty until the dialog first waits for a key
    static inline Word shape_shown = 0;
    static inline std::pair<int, int> cursor_shown;

    void SetUp() override
    {
        DialogTest::SetUp();
        restart();
    }
    // A fresh machine whose host records the screen at the dialog's first look at the
    // keyboard (once it is drawn), and lets the test's keys arrive only from then on.
    void restart()
    {
        // The reset comes first, and the switches, the recording and the callback are then set up
        // on the new machine.
        reset({});
        hard_error_can_ask = [] { return true; };
        on_first_poll = nullptr;
        shown.clear();
        fake_host::on_pump = [] {
            // A filled recording marks the first poll as past, so later polls change nothing. It
            // is filled before on_first_poll runs, which also makes a nested poll return at once.
            if (!shown.empty())
                return;
            const Screen now = screen();
            shown.assign(now.begin(), now.end());
            shape_shown = cursor_shape();
            cursor_shown = cursor();
            if (on_first_poll)
                on_first_poll();
        };
    }
    void TearDown() override
    {
        // The switch is a global that restart() replaced, so the real terminal check is put back
        // for whatever runs next.
        hard_error_can_ask = dos::console_available;
        DialogTest::TearDown();
    }

    // Runs the handler and returns its reply to DOS.
    static int handle(unsigned device_status, unsigned error_code)
    {
        try {
            hard_error_handler(device_status, error_code, nullptr);
        } catch (const dos::HardResume& resume) {
            return resume.reply;
        }
        ADD_FAILURE() << "the handler returned without a reply";
        return 0;
    }
    // Needs a recording: with shown empty the index would be out of range. Tests therefore check
    // shown.empty() first where the window may not have appeared.
    static Cell shown_cell(int row, int col)
    {
        int i = (row * 80 + col) * 2;
        return {shown[i], shown[i + 1]};
    }
    static std::string shown_text(int row, int col, int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += char(shown_cell(row, col + i).ch);
        return s;
    }
};

// ---- Messages -------------------------------------------------------------------------

struct MessageCase {
    // The low byte of status is the drive, counted from 0 for A, and bit 0x0100 means writing. The
    // low byte of code selects the message.
    unsigned status, code;
    const char* message;
};
// Codes 0x00 and 0x02 name the drive. Code 0x08 stands for one without a message of its own, where
// the write bit chooses between reading and writing.
const MessageCase message_cases[] = {
    {0x0000, 0x02, "Drive A is not ready!"},
    {0x0001, 0x02, "Drive B is not ready!"},
    {0x0101, 0x00, "Drive B is write-protected!"},
    {0x0100, 0x0A, "Write error!"},
    {0x0000, 0x0B, "Read error!"},
    {0x0000, 0x08, "Misc. reading problem!"},
    {0x0100, 0x08, "Misc. writing problem!"},
    {0x0102, 0x1202, "Drive C is not ready!"},  // only the low byte of the code counts
};

TEST_F(HardErrorTest, EveryMessageIsCentredInTheWindow)
{
    for (const MessageCase& c : message_cases) {
        SCOPED_TRACE(c.message);
        restart();
        // The longest message, "Drive B is write-protected!", takes 27 characters and the
        // terminating zero.
        char buffer[30];
        hard_error_message(c.status, c.code, buffer);
        EXPECT_STREQ(buffer, c.message);

        on_first_poll = [] { press(scan::r); };
        EXPECT_EQ(handle(c.status, c.code), dos::hard_retry);
        ASSERT_FALSE(shown.empty());
        int length = int(std::strlen(c.message));
        // The text area is 41 columns wide from column 19. A message of 21 characters starts at 19
        // + 10 = 29; one of 12 starts at 19 + 14 = 33, as the odd blank falls on the right.
        int start = 19 + (41 - length) / 2;
        EXPECT_EQ(shown_text(10, start, length), c.message);
        EXPECT_EQ(shown_cell(10, start - 1), (Cell{' ', 0x17}));
        EXPECT_EQ(shown_cell(10, start + length), (Cell{' ', 0x17}));
        EXPECT_EQ(shown_cell(10, start).attr, 0x17);
    }
}

// ---- The window, cell for cell ---------------------------------------------------------

// What the pop-up shows over `under`, with Retry selected.
Screen expected_popup(const Screen& under, const char* message)
{
    Screen s = under;
    auto put = [&s](int row, int col, Byte ch, Byte attr) {
        s[(row * 80 + col) * 2] = ch;
        s[(row * 80 + col) * 2 + 1] = attr;
    };
    // Takes the outer corners. The sides leave the corner cells out and these are set last, each
    // with its own character.
    auto frame = [&put](int top, int left, int bottom, int right, bool dbl) {
        Byte h = dbl ? 0xCD : 0xC4, v = dbl ? 0xBA : 0xB3;
        for (int col = left + 1; col < right; ++col) {
            put(top, col, h, 0x17);
            put(bottom, col, h, 0x17);
        }
        for (int row = top + 1; row < bottom; ++row) {
            put(row, left, v, 0x17);
            put(row, right, v, 0x17);
        }
        put(top, left, dbl ? 0xC9 : 0xDA, 0x17);
        put(top, right, dbl ? 0xBB : 0xBF, 0x17);
        put(bottom, left, dbl ? 0xC8 : 0xC0, 0x17);
        put(bottom, right, dbl ? 0xBC : 0xD9, 0x17);
    };
    // Blanking comes first because everything after it is drawn on top. A text area of 6 x 41 and
    // a frame of one cell all round give rows 8 to 15 and columns 18 to 60.
    for (int row = 8; row <= 15; ++row)
        for (int col = 18; col <= 60; ++col)
            put(row, col, ' ', 0x17);
    frame(8, 18, 15, 60, true);
    const char* title = " Hardware Problem ";
    // The 18 characters are centred over the full width of 43: 18 + (43 - 18) / 2 = 30.
    for (int i = 0; i < 18; ++i)
        put(8, 30 + i, Byte(title[i]), 0x1E);
    int length = int(std::strlen(message));
    for (int i = 0; i < length; ++i)
        put(10, 19 + (41 - length) / 2 + i, Byte(message[i]), 0x17);
    // The selected button has the double frame and the red bar. The bars are filled before their
    // labels, which would otherwise be blanked.
    frame(12, 22, 14, 37, true);
    frame(12, 41, 14, 56, false);
    for (int col = 23; col <= 36; ++col)
        put(13, col, ' ', 0x4F);
    for (int col = 42; col <= 55; ++col)
        put(13, col, ' ', 0x3F);
    for (int i = 0; i < 5; ++i)
        put(13, 27 + i, Byte("Retry"[i]), 0x4F);
    for (int i = 0; i < 12; ++i)
        put(13, 43 + i, Byte("Exit program"[i]), 0x3F);
    return s;
}

TEST_F(HardErrorTest, WindowLayoutCellForCellThenRetryRestoresEverything)
{
    fill_pattern();
    set_cursor(20, 5);
    // A shape other than the normal one, so the check after Retry can tell the normal shape from
    // the earlier one.
    set_cursor_shape(0, 2, 3);
    hook_interrupts();
    // Taken before the pop-up, this serves both as the background of the expected picture and as
    // the screen to be given back.
    Screen before = screen();
    on_first_poll = [] { press(scan::r, key_shift); };

    EXPECT_EQ(handle(0x0000, 0x02), dos::hard_retry);

    Screen want = expected_popup(before, "Drive A is not ready!");
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            int i = (row * 80 + col) * 2;
            ASSERT_TRUE(shown[i] == want[i] && shown[i + 1] == want[i + 1])
                << "cell " << row << "," << col << ": " << int(shown[i]) << "/" << int(shown[i + 1])
                << " instead of " << int(want[i]) << "/" << int(want[i + 1]);
        }
    EXPECT_NE(shape_shown & 0x2000, 0) << "cursor hidden while the window is up";
    // The dialog hides the cursor but does not move it.
    EXPECT_EQ(cursor_shown, std::make_pair(20, 5));
    // After Retry: the same screen and cursor position, the normal cursor shape, hooks kept.
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(cursor(), std::make_pair(20, 5));
    EXPECT_EQ(cursor_shape(), 0x0607);
    EXPECT_EQ(get_vector(0x09), keyboard_isr);
    EXPECT_EQ(top_window, nullptr);
    // Retry leaves the hooks in place for the program to carry on, so the test removes them
    // itself.
    unhook_interrupts();
}

TEST_F(HardErrorTest, ButtonChoicesGiveTheReplies)
{
    struct Case {
        const char* name;
        std::vector<std::pair<Byte, unsigned>> keys;
        int reply;
    } cases[] = {
        {"Enter", {{scan::enter, 0}}, dos::hard_retry},
        {"r", {{scan::r, 0}}, dos::hard_retry},
        {"e", {{scan::e, 0}}, dos::hard_end_program},
        {"E", {{scan::e, key_shift}}, dos::hard_end_program},
        {"Tab Enter", {{scan::tab, 0}, {scan::enter, 0}}, dos::hard_end_program},
        {"Esc x Enter", {{scan::esc, 0}, {scan::x, 0}, {scan::enter, 0}}, dos::hard_retry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Read before hooking, because afterwards the vector holds keyboard_isr.
        InterruptHandler original = get_vector(0x09);
        hook_interrupts();
        for (auto [code, modifiers] : c.keys)
            press(code, modifiers);
        EXPECT_EQ(handle(0x0000, 0x02), c.reply);
        // "Exit program" puts the vectors back itself, since no exit routine will run.
        if (c.reply == dos::hard_end_program) {
            EXPECT_EQ(get_vector(0x09), original);
        } else {
            EXPECT_EQ(get_vector(0x09), keyboard_isr);
            unhook_interrupts();
        }
    }
}

// ---- Without a window, without a terminal ----------------------------------------------

TEST_F(HardErrorTest, TextQuestionWhenNoWindowCanBeHad)
{
    // Opening a window makes two allocations, and the failure of either must lead to the same text
    // question.
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        restart();
        fill_pattern();
        Screen before = screen();
        // The prompt is 29 characters long, columns 0 to 28, so the first key is echoed at (6,29).
        // Its colours are noted before anything is drawn.
        Byte echo_attr = before[(6 * 80 + 29) * 2 + 1];
        set_cursor(2, 0);
        press(scan::x);
        press_extended(scan::up);
        press(scan::e);
        // Set last, so that the count starts with the handler's own allocations.
        dos::heap_fail_at(failing);
        EXPECT_EQ(handle(0x0101, 0x00), dos::hard_end_program);

        Screen after = screen();
        EXPECT_TRUE(
            std::equal(after.begin() + 2 * 160, after.begin() + 3 * 160, before.begin() + 2 * 160))
            << "the first line feed only moves the cursor";
        for (int col = 0; col < 16; ++col)
            EXPECT_EQ(cell(3, col), (Cell{' ', 0x02}));
        EXPECT_EQ(text(3, 16, 18), " Hardware Problem ");
        EXPECT_EQ(cell(3, 33).attr, 0x02);
        EXPECT_EQ(text(4, 0, 27), "Drive B is write-protected!");
        EXPECT_EQ(cell(4, 0).attr, 0x02);
        EXPECT_EQ(cell(5, 0), (Cell{before[5 * 160], before[5 * 160 + 1]})) << "empty line";
        // Asked three times, on rows 6, 7 and 8: x is echoed but is no answer, Up is neither, and
        // e ends the question with the cursor on row 9. Unlike the button bar, wrong keys do not
        // beep.
        const std::string select = "Select: Retry, Exit program? ";
        EXPECT_EQ(text(6, 0, 29), select);
        EXPECT_EQ(cell(6, 28), (Cell{' ', 0x02}));
        EXPECT_EQ(cell(6, 29), (Cell{'x', echo_attr})) << "echoed in the cell's colours";
        EXPECT_EQ(text(7, 0, 29), select);
        EXPECT_NE(cell(7, 29).ch, ' ') << "an extended key is not echoed";
        EXPECT_EQ(text(8, 0, 30), select + "e");
        EXPECT_EQ(cursor(), std::make_pair(9, 0));
        EXPECT_EQ(beeps(), 0);
    }
}

TEST_F(HardErrorTest, WithoutATerminalTheAnswerIsExitProgram)
{
    // Overrides the answer given by restart(), so the handler must reply without showing anything
    // or reading a key.
    hard_error_can_ask = [] { return false; };
    InterruptHandler original = get_vector(0x09);
    hook_interrupts();
    Screen before = screen();
    // Capture covers just the handler, whose message goes to standard error instead of the screen.
    testing::internal::CaptureStderr();
    EXPECT_EQ(handle(0x0000, 0x02), dos::hard_end_program);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Drive A is not ready!"), std::string::npos) << err;
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(get_vector(0x09), original);
    EXPECT_TRUE(shown.empty()) << "no key was waited for";
}

// ---- Start-up and exit -----------------------------------------------------------------

TEST_F(HardErrorTest, InitHooksAndExitRoutineUnhooks)
{
    // The keyboard, Ctrl+Break and Ctrl+C vectors, read before ui_init() so that the exit routine
    // can be checked against the originals.
    InterruptHandler kbd = get_vector(0x09), brk = get_vector(0x1B), ctc = get_vector(0x23);
    EXPECT_EQ(ui_init(), 0);
    EXPECT_EQ(get_vector(0x09), keyboard_isr);
    EXPECT_EQ(get_vector(0x1B), ctrl_break_isr);
    EXPECT_EQ(get_vector(0x23), ctrl_c_isr);
    press(scan::c, key_ctrl);
    // With the hooks in force Ctrl+C arrives as an ordinary key code instead of interrupting.
    EXPECT_EQ(get_key_code(), ui::KEY_CTRL_C);
    ui_atexit();
    EXPECT_EQ(get_vector(0x09), kbd);
    EXPECT_EQ(get_vector(0x1B), brk);
    EXPECT_EQ(get_vector(0x23), ctc);
    dos::_harderr(nullptr);
}

}  // namespace
