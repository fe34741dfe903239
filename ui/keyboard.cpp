// Keys from the BIOS keyboard ring as KeyCode values, the keyboard hook that turns Ctrl+C
// into an ordinary key, the silent Ctrl-Break and Ctrl-C handlers, and the speaker.
#include "keyboard.h"

#include "bda.h"
#include "video.h"

InterruptHandler old_keyboard_vector;
InterruptHandler old_ctrl_break_vector;
InterruptHandler old_ctrl_c_vector;
std::int16_t ctrl_c_pending;

namespace {

constexpr Byte scan_c = 0x2E;
constexpr Word ctrl_c_word = 0x001F;  // character 31, scan code 0
constexpr std::uint32_t pit_clock_hz = 1193180;

Byte shift_state() { return peek8(bda_segment, bda_shift_state); }

// The PIT divisor for a tone. Below 19 Hz the quotient does not fit 16 bits: such a tone is
// clamped to the lowest one the timer can make (divisor FFFFh, about 18.2 Hz).
Word tone_divisor(std::uint16_t frequency_hz)
{
    std::uint32_t divisor = pit_clock_hz / frequency_hz;
    return divisor > 0xFFFF ? Word(0xFFFF) : Word(divisor);
}

Word tick_count_low() { return peek16(bda_segment, bda_tick_count); }

}  // namespace

std::int16_t key_waiting()
{
    cpu.ax = make_word(0x01, 0);
    software_interrupt(0x16);
    return cpu.zero ? 0 : 1;
}

std::int16_t fetch_key(std::int16_t* code)
{
    RegisterSet regs{};
    regs.ah = 0x00;
    call_interrupt(0x16, &regs, &regs);
    Byte ch = Byte(regs.al), scan = Byte(regs.ah);
    if (ch != 0) {
        *code = ch;
        return ch == 3 ? 1 : 0;
    }
    *code = scan != 0 ? scan : 3;
    return 1;
}

KeyCode get_key_code()
{
    while (key_waiting() != 1) {
    }
    std::int16_t code;
    return fetch_key(&code) == 0 ? code : KeyCode(-code);
}

std::int16_t read_key(std::int16_t* code)
{
    if (key_waiting() != 1)
        return -1;
    KeyCode key = get_key_code();
    *code = key < 0 ? KeyCode(-key) : key;
    return key < 0 ? 1 : 0;
}

void ui::beep() { sound_tone(500, 4); }

void sound_tone(std::uint16_t frequency_hz, std::uint16_t ticks)
{
    if (frequency_hz != 0)
        speaker_set(tone_divisor(frequency_hz));
    if (ticks != 0) {
        Word mark = tick_count_low();
        for (std::uint16_t i = 0; i < ticks; ++i) {
            while (tick_count_low() == mark) {
            }
            ++mark;
        }
    }
    speaker_set(0);
}

void speaker_set(std::uint16_t divisor)
{
    outp(0x61, inp(0x61) & ~0x03);
    outp(0x43, 0xB6);
    if (divisor == 0)
        return;
    outp(0x42, low_byte(divisor));
    outp(0x42, high_byte(divisor));
    outp(0x61, inp(0x61) | 0x03);
}

void hook_interrupts()
{
    old_keyboard_vector = get_vector(0x09);
    old_ctrl_break_vector = get_vector(0x1B);
    old_ctrl_c_vector = get_vector(0x23);
    set_vector(0x09, keyboard_isr);
    set_vector(0x1B, ctrl_break_isr);
    set_vector(0x23, ctrl_c_isr);
    ctrl_c_pending = 0;
}

void unhook_interrupts()
{
    set_vector(0x09, old_keyboard_vector);
    set_vector(0x1B, old_ctrl_break_vector);
    set_vector(0x23, old_ctrl_c_vector);
}

// Ctrl+C: the BIOS is shown the C key without Ctrl, and the word it stores is then replaced
// by character 31. With the ring full the BIOS stores nothing, and the replacement lands in
// the free word at the tail, where no key is delivered from.
void keyboard_isr()
{
    Registers saved = cpu;
    cpu.ds = program_data_segment;
    disable_interrupts();
    Byte scan = inp(0x60);
    Word tail = 0;
    ctrl_c_pending = (shift_state() & shift_ctrl) && scan == scan_c;
    if (ctrl_c_pending) {
        tail = peek16(bda_segment, bda_kbd_tail);
        poke8(bda_segment, bda_shift_state, shift_state() & ~shift_ctrl);
    }
    chain_interrupt(old_keyboard_vector);
    if (ctrl_c_pending) {
        poke8(bda_segment, bda_shift_state, shift_state() | shift_ctrl);
        poke16(bda_segment, tail, ctrl_c_word);
    }
    enable_interrupts();
    cpu = saved;
}

// Does nothing, on purpose (see keyboard.h): Ctrl+Break must not end the program.
void ctrl_break_isr()
{
    Registers saved = cpu;
    cpu.ds = program_data_segment;
    cpu = saved;
}

// Does nothing, on purpose (see keyboard.h): Ctrl+C must not end the program.
void ctrl_c_isr()
{
    Registers saved = cpu;
    cpu.ds = program_data_segment;
    cpu = saved;
}
