// The keyboard: the controller that puts scan codes on port 60h and raises INT 9, the
// default INT 9 handler that keeps the shift state and fills the ring at 0040:001E, and the
// keyboard BIOS (INT 16h) that empties it, idling in the host while nothing comes.
#include <deque>

#include "bios_internal.h"
#include "scan_codes.h"

namespace {

// Empty polls of function 01h within one tick after which the host may sleep: a waiting loop
// then costs this many polls before each sleep.
constexpr int idle_after_polls = 100;

std::deque<Byte> pending_scan_codes;
Byte data_port;
bool delivering;
int empty_polls;
std::uint32_t empty_poll_tick;
std::uint64_t tick_reads_at_idle;

Byte data_port_in(Word) { return data_port; }

// Raises INT 9 for each scan code waiting in the controller while interrupts are enabled.
void deliver_scan_codes()
{
    if (delivering)
        return;
    delivering = true;
    while (!pending_scan_codes.empty() && interrupts_enabled()) {
        data_port = pending_scan_codes.front();
        pending_scan_codes.pop_front();
        software_interrupt(0x09);
    }
    delivering = false;
}

// ---- The ring at 0040:001E ---------------------------------------------------------------
Word ring_next(Word offset)
{
    offset = Word(offset + 2);
    return offset == bda_kbd_buffer_end ? bda_kbd_buffer : offset;
}

bool ring_empty() { return peek16(bda_segment, bda_kbd_head) == peek16(bda_segment, bda_kbd_tail); }

bool ring_full()
{
    return ring_next(peek16(bda_segment, bda_kbd_tail)) == peek16(bda_segment, bda_kbd_head);
}

bool ring_store(Word key)
{
    if (ring_full())
        return false;
    Word tail = peek16(bda_segment, bda_kbd_tail);
    poke16(bda_segment, tail, key);
    poke16(bda_segment, bda_kbd_tail, ring_next(tail));
    return true;
}

Word ring_take()
{
    Word head = peek16(bda_segment, bda_kbd_head);
    Word key = peek16(bda_segment, head);
    poke16(bda_segment, bda_kbd_head, ring_next(head));
    return key;
}

// ---- The default INT 9 handler ---------------------------------------------------------------
Byte shift_state() { return peek8(bda_segment, bda_shift_state); }
void set_shift_state(Byte state) { poke8(bda_segment, bda_shift_state, state); }

// The shift-state bit a modifier key holds down, or 0. The E0h-prefixed Shift codes are the
// keyboard's own fake shifts around grey keys and change nothing.
Byte modifier_bit(Byte scan, bool e0)
{
    switch (scan) {
    case scan_left_shift: return e0 ? 0 : shift_left;
    case scan_right_shift: return e0 ? 0 : shift_right;
    case scan_ctrl: return shift_ctrl;
    case scan_alt: return shift_alt;
    default: return 0;
    }
}

Byte lock_bit(Byte scan)
{
    switch (scan) {
    case scan_caps_lock: return shift_caps_lock;
    case scan_num_lock: return shift_num_lock;
    case scan_scroll_lock: return shift_scroll_lock;
    default: return 0;
    }
}

const KeyWords* words_of(Byte scan, bool e0)
{
    if (!e0)
        return scan < key_words.size() ? &key_words[scan] : nullptr;
    for (const GreyKey& key : grey_keys)
        if (key.scan == scan)
            return &key.words;
    return nullptr;
}

bool is_letter(Word word) { return low_byte(word) >= 'a' && low_byte(word) <= 'z'; }
bool is_keypad_digit(Byte scan) { return scan >= 0x47 && scan <= 0x53; }

// Alt first, then Ctrl, then Shift, as the PC BIOS checks them; Caps Lock inverts Shift for
// letters and Num Lock for the keypad.
Word translate(Byte scan, bool e0)
{
    const KeyWords* words = words_of(scan, e0);
    if (!words)
        return 0;
    Byte state = shift_state();
    if (state & shift_alt)
        return words->alt;
    if (state & shift_ctrl)
        return words->ctrl;
    bool shifted = state & (shift_left | shift_right);
    if (!e0 && (state & shift_caps_lock) && is_letter(words->normal))
        shifted = !shifted;
    if (!e0 && (state & shift_num_lock) && is_keypad_digit(scan))
        shifted = !shifted;
    return shifted ? words->shift : words->normal;
}

// Ctrl+Break: the ring is emptied, the break flag set, INT 1Bh raised and the word 0000h
// stored.
void keyboard_ctrl_break()
{
    poke16(bda_segment, bda_kbd_head, bda_kbd_buffer);
    poke16(bda_segment, bda_kbd_tail, bda_kbd_buffer);
    poke8(bda_segment, bda_break_flag, 0x80);
    software_interrupt(0x1B);
    ring_store(0x0000);
}

void keyboard_make(Byte scan, bool e0)
{
    if (Byte bit = modifier_bit(scan, e0)) {
        set_shift_state(shift_state() | bit);
        return;
    }
    if (scan == scan_scroll_lock && (shift_state() & shift_ctrl)) {
        keyboard_ctrl_break();
        return;
    }
    if (Byte bit = e0 ? 0 : lock_bit(scan)) {
        set_shift_state(shift_state() ^ bit);
        return;
    }
    Word word = translate(scan, e0);
    if (scan == scan_insert && word == 0x5200)
        set_shift_state(shift_state() ^ shift_insert);
    if (word != 0)
        ring_store(word);  // a full ring takes nothing
}

void keyboard_release(Byte scan, bool e0)
{
    if (Byte bit = modifier_bit(scan, e0))
        set_shift_state(shift_state() & ~bit);
}

// ---- INT 16h -------------------------------------------------------------------------------
// Counts an empty poll; true when the run within this tick is long enough to idle.
bool empty_poll_run_long()
{
    std::uint32_t tick = ticks_now();
    if (tick != empty_poll_tick) {
        empty_poll_tick = tick;
        empty_polls = 0;
    }
    return ++empty_polls >= idle_after_polls;
}

// The host sleeps while the program waits for a key: until input comes, or only until the
// next timer tick when the program has read the tick count since the last sleep (a timed
// wait, a tone: those need the ticks to come). Host input is taken after it.
void idle_for_key()
{
    const bool for_input = tick_count_reads() == tick_reads_at_idle && machine_host.wait_input;
    if (!for_input || !machine_host.wait_input())
        machine_host.idle_until(next_tick_ns());
    tick_reads_at_idle = tick_count_reads();
    machine_host.pump_input();
}

// Function 00h: waits for a key and takes it.
void keyboard_read()
{
    while (ring_empty())
        idle_for_key();
    cpu.ax = ring_take();
}

// Function 01h: reports the next key without taking it (zero flag clear, AX the key).
void keyboard_peek()
{
    if (ring_empty() && empty_poll_run_long())
        idle_for_key();
    cpu.zero = ring_empty();
    if (!cpu.zero)
        cpu.ax = peek16(bda_segment, peek16(bda_segment, bda_kbd_head));
}

// The Pause key sends E1h 1Dh 45h E1h 9Dh C5h: it is swallowed whole.
bool swallowed_by_pause(Byte scan)
{
    Byte status = peek8(bda_segment, bda_kbd_status);
    if (scan == scan_prefix_e1) {
        poke8(bda_segment, bda_kbd_status, status | kbd_status_e1);
        return true;
    }
    if (!(status & kbd_status_e1))
        return false;
    if ((scan & ~scan_break_bit) != scan_ctrl)
        poke8(bda_segment, bda_kbd_status, status & ~kbd_status_e1);
    return true;
}

}  // namespace

void keyboard_reset()
{
    pending_scan_codes.clear();
    data_port = 0;
    delivering = false;
    empty_polls = 0;
    empty_poll_tick = 0;
    tick_reads_at_idle = 0;
    poke16(bda_segment, bda_kbd_head, bda_kbd_buffer);
    poke16(bda_segment, bda_kbd_tail, bda_kbd_buffer);
    port_bind(0x60, data_port_in, nullptr);
    interrupt_window_hook(deliver_scan_codes);
}

void keyboard_interrupt()
{
    Byte scan = inp(0x60);
    if (swallowed_by_pause(scan))
        return;
    Byte status = peek8(bda_segment, bda_kbd_status);
    if (scan == scan_prefix_e0) {
        poke8(bda_segment, bda_kbd_status, status | kbd_status_e0);
        return;
    }
    bool e0 = status & kbd_status_e0;
    poke8(bda_segment, bda_kbd_status, status & ~kbd_status_e0);
    if (scan & scan_break_bit)
        keyboard_release(scan & ~scan_break_bit, e0);
    else
        keyboard_make(scan, e0);
}

// INT 16h. Interrupts are enabled first, as the BIOS does, so keys can come in while it
// waits, and the host is asked for its pending input on every call.
void keyboard_bios()
{
    enable_interrupts();
    machine_host.pump_input();
    switch (high_byte(cpu.ax)) {
    case 0x00:
    case 0x10: keyboard_read(); break;
    case 0x01:
    case 0x11: keyboard_peek(); break;
    case 0x02:
    case 0x12: set_low(cpu.ax, shift_state()); break;
    default: break;
    }
}

void keyboard_controller_send(Byte scan_code)
{
    pending_scan_codes.push_back(scan_code);
    deliver_scan_codes();
}

void keyboard_press(Byte make_code, unsigned modifiers)
{
    constexpr struct {
        unsigned flag;
        Byte scan;
    } held[] = {{key_shift, scan_left_shift}, {key_ctrl, scan_ctrl}, {key_alt, scan_alt}};
    for (const auto& key : held)
        if (modifiers & key.flag)
            keyboard_controller_send(key.scan);
    for (Byte code : {make_code, Byte(make_code | scan_break_bit)}) {
        if (modifiers & key_extended)
            keyboard_controller_send(scan_prefix_e0);
        keyboard_controller_send(code);
    }
    for (int i = 2; i >= 0; --i)
        if (modifiers & held[i].flag)
            keyboard_controller_send(held[i].scan | scan_break_bit);
}

bool keyboard_store_word(Word key) { return ring_store(key); }

bool keyboard_ring_has_room() { return !ring_full(); }
