// Keys through the real INT 9 path (scan codes on port 60h, the default handler, the ring),
// the Ctrl+C and Ctrl-Break hooks, the timer tick count, the speaker and the idle waits.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/screen.h"
#include "bda.h"
#include "bios.h"
#include "keyboard.h"

namespace {

// Feeds scan codes to an emulated PC keyboard and checks the key codes, shift state and vectors
// that result, then checks the tick count and the speaker on a simulated clock. Keys enter through
// keyboard_press or keyboard_controller_send, or go straight into the ring with
// keyboard_store_word, and leave through get_key_code, read_key, fetch_key or INT 16h. A test that
// wants the hooks calls hook_interrupts itself; without that call it sees the plain BIOS
// behaviour. Waits are measured on fake_host::now_ns, which idling moves forward.
constexpr Byte scan_a = 0x1E, scan_c = 0x2E, scan_d = 0x20, scan_x = 0x2D, scan_2 = 0x03;
constexpr Byte scan_minus = 0x0C, scan_tab = 0x0F, scan_enter = 0x1C, scan_esc = 0x01;
constexpr Byte scan_f10 = 0x44, scan_down = 0x50, scan_home = 0x47, scan_pgup = 0x49;
constexpr Byte scan_break = 0x46, scan_caps = 0x3A;

// 65536 periods of the 1193181.67 Hz timer clock.
constexpr double tick_ns = 65536.0 * 3.0 * 1e9 / 3579545.0;

class Keyboard : public FakeMachineTest {
protected:
    void SetUp() override
    {
        FakeMachineTest::SetUp();
        breaks = 0;
    }

    // The tail holds an offset within the BIOS data segment, hence the second read there. That
    // slot is the next to be filled.
    static Word ring_word_at_tail()
    {
        return peek16(bda_segment, peek16(bda_segment, bda_kbd_tail));
    }
    // Equal head and tail mean empty, so a ring of 16 words holds 15 keys: one more would make
    // them equal again.
    static bool ring_empty()
    {
        return peek16(bda_segment, bda_kbd_head) == peek16(bda_segment, bda_kbd_tail);
    }

public:
    // Static because the INT 1Bh handler is a lambda without captures and has no fixture object to
    // count in. It outlives each test, so SetUp must zero it.
    static inline int breaks;
};

// ---- KeyCode values through INT 9 -----------------------------------------------------------

struct KeyCase {
    const char* name;
    Byte make;
    unsigned modifiers;
    KeyCode hooked, unhooked;
};
// Keys without a character come back as the negated BIOS scan code: F10 is 0x44, so -68, and Alt+X
// is 0x2D, so -45. Ctrl+minus gives character 31 in the BIOS itself, the character the hook stores
// for Ctrl+C, so it reads as KEY_CTRL_C even unhooked. Ctrl+2 gives character 0 with scan code 3,
// which reads as break.
constexpr KeyCase key_cases[] = {
    {"a", scan_a, 0, 97, 97},
    {"Shift+a", scan_a, key_shift, 65, 65},
    {"Ctrl+C", scan_c, key_ctrl, ui::KEY_CTRL_C, ui::KEY_BREAK},
    {"Ctrl+Shift+C", scan_c, key_ctrl | key_shift, ui::KEY_CTRL_C, ui::KEY_BREAK},
    {"Ctrl+D", scan_d, key_ctrl, 4, 4},
    {"Ctrl+Break", scan_break, key_ctrl | key_extended, ui::KEY_BREAK, ui::KEY_BREAK},
    {"Ctrl+ScrollLock", scan_break, key_ctrl, ui::KEY_BREAK, ui::KEY_BREAK},
    {"Ctrl+2", scan_2, key_ctrl, ui::KEY_BREAK, ui::KEY_BREAK},
    {"Ctrl+minus", scan_minus, key_ctrl, ui::KEY_CTRL_C, ui::KEY_CTRL_C},
    {"Tab", scan_tab, 0, ui::KEY_TAB, ui::KEY_TAB},
    {"Shift+Tab", scan_tab, key_shift, ui::KEY_SHIFT_TAB, ui::KEY_SHIFT_TAB},
    {"Enter", scan_enter, 0, ui::KEY_ENTER, ui::KEY_ENTER},
    {"keypad Enter", scan_enter, key_extended, ui::KEY_ENTER, ui::KEY_ENTER},
    {"Esc", scan_esc, 0, ui::KEY_ESC, ui::KEY_ESC},
    {"F10", scan_f10, 0, -68, -68},
    {"Alt+X", scan_x, key_alt, -45, -45},
    {"Down", scan_down, key_extended, ui::KEY_DOWN, ui::KEY_DOWN},
    {"Shift+Down", scan_down, key_extended | key_shift, ui::KEY_DOWN, ui::KEY_DOWN},
    {"keypad Down", scan_down, 0, ui::KEY_DOWN, ui::KEY_DOWN},
    {"Shift+keypad 2", scan_down, key_shift, '2', '2'},
    {"Home", scan_home, key_extended, ui::KEY_HOME, ui::KEY_HOME},
    {"Ctrl+PgUp", scan_pgup, key_ctrl | key_extended, -0x84, -0x84},
};

TEST_F(Keyboard, KeysGiveTheirKeyCodesWithAndWithoutTheHooks)
{
    for (bool hooked : {false, true}) {
        for (const KeyCase& c : key_cases) {
            bios_reset({});
            if (hooked)
                hook_interrupts();
            keyboard_press(c.make, c.modifiers);
            // This has to stop the test on failure, since get_key_code waits for a key and would
            // hang on an empty ring.
            ASSERT_EQ(key_waiting(), 1) << c.name;
            EXPECT_EQ(get_key_code(), hooked ? c.hooked : c.unhooked)
                << c.name << (hooked ? " hooked" : " unhooked");
            EXPECT_EQ(key_waiting(), 0) << c.name;
            EXPECT_EQ(peek8(bda_segment, bda_shift_state), 0) << c.name;  // all released
        }
    }
}

TEST_F(Keyboard, HookedCtrlCStoresCharacter31WithScanCodeZero)
{
    hook_interrupts();
    keyboard_press(scan_c, key_ctrl);
    // AH = 0 asks INT 16h to take the next key. The scan code comes back in AH and the character
    // in AL.
    cpu.ax = 0;
    software_interrupt(0x16);
    EXPECT_EQ(cpu.ax, 0x001F);
}

TEST_F(Keyboard, EveryRepeatOfCWithCtrlHeldIsOneKey31)
{
    hook_interrupts();
    keyboard_controller_send(0x1D);  // Ctrl down
    for (int i = 0; i < 3; ++i)
        keyboard_controller_send(scan_c);  // typematic repeats: makes without breaks
    // Bit 7 turns a make code into its break code: 0x2E becomes 0xAE here, and Ctrl's 0x1D becomes
    // 0x9D below.
    keyboard_controller_send(scan_c | 0x80);
    EXPECT_EQ(peek8(bda_segment, bda_shift_state) & shift_ctrl, shift_ctrl);  // still held
    keyboard_controller_send(0x9D);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get_key_code(), ui::KEY_CTRL_C);
    EXPECT_EQ(key_waiting(), 0);
}

TEST_F(Keyboard, CtrlBreakRunsOnWithTheHooksAndReachesTheOldHandlerWithout)
{
    // Set before hook_interrupts, which then replaces it: the first press is counted, the second
    // is not, though both put a break key in the ring.
    set_vector(0x1B, [] { ++Keyboard::breaks; });
    keyboard_press(scan_break, key_ctrl | key_extended);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(get_key_code(), ui::KEY_BREAK);
    hook_interrupts();
    keyboard_press(scan_break, key_ctrl | key_extended);
    EXPECT_EQ(breaks, 1);  // the hook answers INT 1Bh and does nothing
    EXPECT_EQ(get_key_code(), ui::KEY_BREAK);
}

TEST_F(Keyboard, CtrlBreakEmptiesTheRingFirst)
{
    keyboard_press(scan_a);
    keyboard_press(scan_d);
    keyboard_press(scan_break, key_ctrl | key_extended);
    EXPECT_EQ(get_key_code(), ui::KEY_BREAK);
    EXPECT_EQ(key_waiting(), 0);
    EXPECT_EQ(peek8(bda_segment, bda_break_flag) & 0x80, 0x80);
}

TEST_F(Keyboard, UnhookPutsTheVectorsBack)
{
    InterruptHandler before[] = {get_vector(0x09), get_vector(0x1B), get_vector(0x23)};
    hook_interrupts();
    EXPECT_EQ(get_vector(0x09), keyboard_isr);
    EXPECT_EQ(get_vector(0x1B), ctrl_break_isr);
    EXPECT_EQ(get_vector(0x23), ctrl_c_isr);
    EXPECT_EQ(old_keyboard_vector, before[0]);
    unhook_interrupts();
    EXPECT_EQ(get_vector(0x09), before[0]);
    EXPECT_EQ(get_vector(0x1B), before[1]);
    EXPECT_EQ(get_vector(0x23), before[2]);
    keyboard_press(scan_c, key_ctrl);
    EXPECT_EQ(get_key_code(), ui::KEY_BREAK);  // the BIOS's own Ctrl+C again
}

TEST_F(Keyboard, HooksKeepTheInterruptedProgramsRegisters)
{
    hook_interrupts();
    cpu = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, true, false};
    Registers before = cpu;
    keyboard_press(scan_c, key_ctrl);
    software_interrupt(0x1B);
    software_interrupt(0x23);
    EXPECT_EQ(std::memcmp(&cpu, &before, sizeof cpu), 0);
}

// ---- A full ring ----------------------------------------------------------------------

TEST_F(Keyboard, AFullRingDeliversNothingMore)
{
    for (bool hooked : {false, true}) {
        bios_reset({});
        if (hooked)
            hook_interrupts();
        // Fills the 15 usable slots with 'b' (key 1) to 'p' (key 15). Both presses below must then
        // be dropped.
        for (Word key = 1; key <= 15; ++key)
            ASSERT_TRUE(keyboard_store_word(make_word(0x10, Byte('a' + key))));
        keyboard_press(scan_a);
        keyboard_press(scan_c, key_ctrl);
        for (Word key = 1; key <= 15; ++key)
            EXPECT_EQ(get_key_code(), 'a' + key);
        EXPECT_EQ(key_waiting(), 0) << (hooked ? "hooked" : "unhooked");
    }
}

// With 15 keys waiting, the tail points at the one free slot. The hook may leave 0x001F there, but
// the tail must not advance, or it would meet the head and the full ring would look empty.
TEST_F(Keyboard, OnAFullRingTheHookWritesOnlyTheFreeWordAtTheTail)
{
    hook_interrupts();
    for (Word key = 1; key <= 15; ++key)
        keyboard_store_word(key);
    keyboard_press(scan_c, key_ctrl);
    EXPECT_EQ(ring_word_at_tail(), 0x001F);
    for (Word key = 1; key <= 15; ++key) {
        cpu.ax = 0;
        software_interrupt(0x16);
        EXPECT_EQ(cpu.ax, key);
    }
}

// ---- read_key and fetch_key -----------------------------------------------------------

TEST_F(Keyboard, ReadKeyReportsNothingWaitingAndLeavesItsOutput)
{
    std::int16_t code = 1234;
    EXPECT_EQ(read_key(&code), -1);
    EXPECT_EQ(code, 1234);
}

TEST_F(Keyboard, ReadKeySplitsOrdinaryAndExtendedKeys)
{
    std::int16_t code = 0;
    keyboard_press(scan_down, key_extended);
    EXPECT_EQ(read_key(&code), 1);
    EXPECT_EQ(code, 80);
    keyboard_press(scan_a);
    EXPECT_EQ(read_key(&code), 0);
    EXPECT_EQ(code, 97);
    keyboard_press(scan_c, key_ctrl);  // unhooked: character 3 is break
    EXPECT_EQ(read_key(&code), 1);
    EXPECT_EQ(code, 3);
}

TEST_F(Keyboard, FetchKeyKinds)
{
    // Each word has the scan code in its high byte and the character in its low byte. 0x4800 has
    // no character, so it gives kind 1 and 0x48 = 72; 0x00E9 has one, so it is kind 0 despite scan
    // code 0. 0x2E03, 0x0000 and 0x0300 give the same break.
    struct {
        Word word;
        std::int16_t kind, code;
    } cases[] = {{0x1E61, 0, 'a'}, {0x2E03, 1, 3}, {0x0000, 1, 3},
                 {0x4800, 1, 72},  {0x0300, 1, 3}, {0x00E9, 0, 0xE9}};
    for (const auto& c : cases) {
        keyboard_store_word(c.word);
        std::int16_t code = -1;
        EXPECT_EQ(fetch_key(&code), c.kind) << std::hex << c.word;
        EXPECT_EQ(code, c.code) << std::hex << c.word;
    }
}

// ---- The default INT 9 handler's state ---------------------------------------------------

TEST_F(Keyboard, CapsLockInvertsShiftForLettersOnly)
{
    keyboard_press(scan_caps);
    keyboard_press(scan_a);
    keyboard_press(scan_a, key_shift);
    keyboard_press(scan_2, key_shift);
    EXPECT_EQ(get_key_code(), 'A');
    EXPECT_EQ(get_key_code(), 'a');
    EXPECT_EQ(get_key_code(), '@');
}

TEST_F(Keyboard, FakeShiftsAroundGreyKeysChangeNothing)
{
    // Grey Up wrapped in a fake left shift: E0 2A down, E0 48 make, E0 C8 break, E0 AA up. The E0
    // prefix tells 2A and AA from a real shift.
    for (Byte code : {Byte(0xE0), Byte(0x2A), Byte(0xE0), Byte(0x48), Byte(0xE0), Byte(0xC8),
                      Byte(0xE0), Byte(0xAA)})
        keyboard_controller_send(code);
    EXPECT_EQ(peek8(bda_segment, bda_shift_state), 0);
    EXPECT_EQ(get_key_code(), ui::KEY_UP);
}

TEST_F(Keyboard, PauseIsSwallowedWhole)
{
    // 1D and 45 are also the codes of Ctrl and Num Lock, so taking these bytes one at a time would
    // disturb the shift state. The letter afterwards proves that skipping stops after the sixth
    // byte.
    for (Byte code : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5})
        keyboard_controller_send(code);
    EXPECT_EQ(peek8(bda_segment, bda_shift_state), 0);
    EXPECT_EQ(key_waiting(), 0);
    keyboard_press(scan_a);
    EXPECT_EQ(get_key_code(), 'a');
}

TEST_F(Keyboard, ScanCodesWaitWhileInterruptsAreOff)
{
    disable_interrupts();
    keyboard_press(scan_a);
    EXPECT_TRUE(ring_empty());
    enable_interrupts();
    EXPECT_EQ(get_key_code(), 'a');
}

// ---- Waiting without burning the host -----------------------------------------------------

TEST_F(Keyboard, EmptyPollsIdleInTheHostNowAndThen)
{
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(key_waiting(), 0);
    EXPECT_GE(fake_host::pump_calls, 1000);
    EXPECT_GT(fake_host::idle_calls, 0);
    EXPECT_LT(fake_host::idle_calls, 100);  // a run of polls, not every poll
}

TEST_F(Keyboard, PollsThatFindAKeyNeverIdle)
{
    keyboard_store_word(0x1E61);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(key_waiting(), 1);
    EXPECT_EQ(fake_host::idle_calls, 0);
}

TEST_F(Keyboard, AKeyFromTheHostEndsAWait)
{
    // Static because the on_pump lambda captures nothing. The flag is needed as idle_calls can
    // stay at 2 over several pumps, and each would press Down again.
    static bool sent;
    sent = false;
    fake_host::on_pump = [] {
        if (fake_host::idle_calls == 2 && !sent) {
            sent = true;
            keyboard_press(0x50, key_extended);
        }
    };
    EXPECT_EQ(get_key_code(), ui::KEY_DOWN);
    EXPECT_EQ(fake_host::idle_calls, 2);
}

// ---- The tick count -------------------------------------------------------------------------

std::uint32_t tick_count()
{
    return peek16(bda_segment, bda_tick_count) |
           std::uint32_t(peek16(bda_segment, bda_tick_count + 2)) << 16;
}

TEST_F(Keyboard, TickCountFollowsTheHostClock)
{
    // At about 18.2065 ticks a second, 10 s make 182.07, cut to 182, and 3610 s make 65725, which
    // needs the high word. A day makes 1573042 ticks and the count restarts at 1573040, so 2
    // remain. The row for 0 s comes first because the first read fixes the epoch.
    struct {
        std::int64_t seconds;
        std::uint32_t ticks;
    } cases[] = {{0, 0}, {10, 182}, {3610, 65725}, {39610, 721159}, {86400, 2}};  // wraps daily
    std::int64_t epoch = fake_host::now_ns;
    for (const auto& c : cases) {
        fake_host::now_ns = epoch + c.seconds * 1'000'000'000;
        EXPECT_EQ(tick_count(), c.ticks) << c.seconds << " s";
    }
}

TEST_F(Keyboard, UnchangedTickReadsIdleUntilTheNextTick)
{
    Word first = peek16(bda_segment, bda_tick_count);
    int reads = 0;
    // The loop ends after one idle, which moves the clock to the next tick boundary, about 54.93
    // ms on. The fake clock starts at one second, which is subtracted below.
    while (peek16(bda_segment, bda_tick_count) == first)
        ++reads;
    EXPECT_EQ(fake_host::idle_calls, 1);
    EXPECT_EQ(fake_host::pump_calls, 1);  // host input is taken before the sleep
    EXPECT_GT(reads, 0);
    EXPECT_NEAR(double(fake_host::now_ns - 1'000'000'000), tick_ns, 1.0);
}

// ---- Speaker ------------------------------------------------------------------------------------

TEST_F(Keyboard, SilentToneWaitsAboutTwoTicks)
{
    peek16(bda_segment, bda_tick_count);  // the clock's epoch
    // About 34.93 ms of the tick remain, so two tick changes take 34.93 + 54.93, about 89.9 ms:
    // more than one tick, less than two.
    fake_host::now_ns += 20'000'000;      // start within a tick
    std::int64_t start = fake_host::now_ns;
    sound_tone(0, 2);
    double waited = double(fake_host::now_ns - start);
    EXPECT_GT(waited, tick_ns);
    EXPECT_LE(waited, 2 * tick_ns);
    for (const auto& event : fake_host::speaker_events)
        EXPECT_FALSE(event.first);
    EXPECT_FALSE(speaker_on());
}

TEST_F(Keyboard, BeepSounds500HzForThreeToFourTicks)
{
    peek16(bda_segment, bda_tick_count);
    // About 14.93 ms of the tick remain, so ending on the fourth tick change takes 14.93 + 3 *
    // 54.93, about 179.7 ms.
    fake_host::now_ns += 40'000'000;
    std::int64_t start = fake_host::now_ns;
    ui::beep();
    double lasted = double(fake_host::now_ns - start);
    EXPECT_GT(lasted, 3 * tick_ns);
    EXPECT_LE(lasted, 4 * tick_ns);
    ASSERT_EQ(fake_host::speaker_events.size(), 2u);
    EXPECT_EQ(fake_host::speaker_events[0], std::make_pair(true, Word(2386)));
    EXPECT_FALSE(fake_host::speaker_events[1].first);
}

TEST_F(Keyboard, SpeakerSetGatesTheTimerIntoTheSpeaker)
{
    speaker_set(2386);
    EXPECT_TRUE(speaker_on());
    EXPECT_EQ(speaker_divisor(), 2386);
    // Bits 0 and 1 of port 61h are the gate of timer channel 2 and the speaker data enable; a
    // timer tone needs both.
    EXPECT_EQ(inp(0x61) & 0x03, 0x03);
    speaker_set(0);
    EXPECT_FALSE(speaker_on());
    EXPECT_EQ(inp(0x61) & 0x03, 0x00);
    EXPECT_FALSE(fake_host::speaker_events.back().first);
}

TEST_F(Keyboard, TonesBelow19HzAreClampedToTheLowestDivisor)
{
    // The divisor has 16 bits, so 18 Hz, which would need over 66000, is held at 0xFFFF. 500 Hz
    // gives 2386.36, cut to 2386. The 62798 for 19 Hz needs a clock constant below 1193181, which
    // is exactly 19 * 62799.
    struct {
        std::uint16_t hz;
        Word divisor;
    } cases[] = {{1, 0xFFFF}, {18, 0xFFFF}, {19, 62798}, {500, 2386}, {20000, 59}};
    for (const auto& c : cases) {
        fake_host::speaker_events.clear();
        // A length of 0 ticks still switches the speaker on and off, hence two events.
        sound_tone(c.hz, 0);
        ASSERT_EQ(fake_host::speaker_events.size(), 2u) << c.hz;
        EXPECT_EQ(fake_host::speaker_events[0], std::make_pair(true, c.divisor)) << c.hz;
        EXPECT_FALSE(speaker_on());
    }
}

}  // namespace
