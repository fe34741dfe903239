// The timer: the tick count at 0040:006C computed from the host's monotonic clock, the PIT
// channel 2 (ports 42h, 43h) and the speaker gate in port 61h.
#include "bios_internal.h"

namespace {

// The PIT's input clock is 3579545 / 3 Hz (1193181.67 Hz); a tick is 65536 of its periods,
// about 54.925 ms, 18.2065 ticks a second. A day has 1800B0h ticks.
constexpr std::int64_t pit_clock_times_3 = 3'579'545;
constexpr std::int64_t ns_per_tick_times_pit_3 = 3LL * 65536 * 1'000'000'000;
constexpr std::uint32_t ticks_per_day = 0x1800B0;

// Unchanged reads of the tick count after which the host may sleep until the next tick.
constexpr int idle_after_reads = 100;

bool epoch_set;
std::int64_t epoch_ns;
std::uint32_t last_read_ticks;
int unchanged_reads;
std::uint64_t reads;

Byte port_61h;
bool pit_low_byte_next;
Byte pit_access_mode;
Word pit_divisor;
bool speaker_sounding;

std::int64_t elapsed_ticks()
{
    std::int64_t now = machine_host.clock_ns();
    if (!epoch_set) {
        epoch_set = true;
        epoch_ns = now;
    }
    std::int64_t elapsed = now > epoch_ns ? now - epoch_ns : 0;
    return std::int64_t(__int128(elapsed) * pit_clock_times_3 / ns_per_tick_times_pit_3);
}

void store_ticks(std::uint32_t ticks)
{
    poke16(bda_segment, bda_tick_count, Word(ticks));
    poke16(bda_segment, bda_tick_count + 2, Word(ticks >> 16));
}

// Refresh of the tick count before it is read. A run of reads that see no change means a
// program waits on it: the host then sleeps until the next tick instead of spinning. Host
// input is taken first (keys come in by interrupt meanwhile, as on a PC), so input left
// pending in the host cannot end every sleep at once.
void refresh_tick_count(std::uint32_t)
{
    ++reads;
    std::uint32_t ticks = ticks_now();
    if (ticks == last_read_ticks && ++unchanged_reads >= idle_after_reads) {
        machine_host.pump_input();
        machine_host.idle_until(next_tick_ns());
        ticks = ticks_now();
    }
    if (ticks != last_read_ticks)
        unchanged_reads = 0;
    last_read_ticks = ticks;
    store_ticks(ticks);
}

// ---- PIT channel 2 and the speaker ---------------------------------------------------
void update_speaker()
{
    bool on = (port_61h & 0x03) == 0x03;
    if (on != speaker_sounding || on) {
        speaker_sounding = on;
        machine_host.speaker(on, on ? pit_divisor : 0);
    }
}

void pit_control_out(Word, Byte value)
{
    if ((value >> 6) != 2)
        return;  // only channel 2 is wired to anything here
    pit_access_mode = (value >> 4) & 3;
    pit_low_byte_next = true;
}

void pit_channel2_out(Word, Byte value)
{
    switch (pit_access_mode) {
    case 1: pit_divisor = make_word(high_byte(pit_divisor), value); break;
    case 2: pit_divisor = make_word(value, low_byte(pit_divisor)); break;
    case 3:
        if (pit_low_byte_next)
            pit_divisor = make_word(high_byte(pit_divisor), value);
        else
            pit_divisor = make_word(value, low_byte(pit_divisor));
        pit_low_byte_next = !pit_low_byte_next;
        if (!pit_low_byte_next)
            return;  // the reload completes with the high byte
        break;
    default: return;
    }
    if (speaker_sounding)
        update_speaker();
}

// Bit 4 (memory refresh) toggles on every read, as code that times itself by it expects.
Byte port_61h_in(Word)
{
    port_61h ^= 0x10;
    return port_61h;
}

void port_61h_out(Word, Byte value)
{
    bool gate_was = (port_61h & 0x03) == 0x03;
    port_61h = Byte((value & ~0x10) | (port_61h & 0x10));
    if (gate_was != ((port_61h & 0x03) == 0x03))
        update_speaker();
}

}  // namespace

std::uint32_t ticks_now() { return std::uint32_t(elapsed_ticks() % ticks_per_day); }

std::int64_t next_tick_ns()
{
    std::int64_t next = elapsed_ticks() + 1;
    // the first nanosecond at which elapsed_ticks() reaches `next`
    __int128 scaled = __int128(next) * ns_per_tick_times_pit_3;
    return epoch_ns + std::int64_t((scaled + pit_clock_times_3 - 1) / pit_clock_times_3);
}

std::uint64_t tick_count_reads() { return reads; }

bool speaker_on() { return speaker_sounding; }
Word speaker_divisor() { return pit_divisor; }

void timer_reset()
{
    epoch_set = false;
    last_read_ticks = 0;
    unchanged_reads = 0;
    reads = 0;
    port_61h = 0;
    pit_low_byte_next = true;
    pit_access_mode = 0;
    pit_divisor = 0;
    speaker_sounding = false;
    store_ticks(0);
    memory_dynamic(linear_address(bda_segment, bda_tick_count), 4, refresh_tick_count);
    port_bind(0x43, nullptr, pit_control_out);
    port_bind(0x42, nullptr, pit_channel2_out);
    port_bind(0x61, port_61h_in, port_61h_out);
}
