// The emulated PC: 1 MiB of real-mode memory addressed as segment:offset, the I/O port
// space, the register file seen by interrupt handlers, and the interrupt vector table,
// whose vectors hold C++ handlers. Nothing here knows about Linux; the outside world
// reaches the machine only through `machine_host` below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Byte = std::uint8_t;
using Word = std::uint16_t;

// ---- Configuration -------------------------------------------------------------------
enum class Adapter { mda, cga, ega, vga };

struct MachineConfig {
    Adapter adapter = Adapter::vga;
    Byte video_mode = 3;  // 7 is forced for an MDA
    Byte active_page = 0;
};

// Clears memory, unbinds the ports and points every vector at a do-nothing handler.
// The BIOS (platform/bios) builds on this with bios_reset().
void machine_reset();

// ---- Memory --------------------------------------------------------------------------
constexpr std::uint32_t memory_bytes = 0x100000;

constexpr std::uint32_t linear_address(Word seg, Word off)
{
    return ((std::uint32_t(seg) << 4) + off) & (memory_bytes - 1);
}

// Reads of dynamic fields (the tick count) are computed at the time of the read.
Byte peek8(Word seg, Word off);
Word peek16(Word seg, Word off);
void poke8(Word seg, Word off, Byte value);
void poke16(Word seg, Word off, Word value);

// Raw view of memory for block copies (video memory); dynamic fields are not refreshed.
Byte* memory_pointer(Word seg, Word off);

// The linear address of the last byte written into the display adapters' memory
// (A0000h-BFFFFh) by a poke or a block move, 0 before any: the display shows where the
// latest drawing ended when it cannot show the whole screen.
std::uint32_t video_memory_last_write();

// A region filled on first use: `fill` runs once, before the first read, write or pointer
// into [first, first + length) from now on, so memory nothing uses is never touched (video
// memory reads as blank, yet a command that shows no screen never faults it in). One region;
// machine_reset() forgets it.
void memory_fill_on_first_use(std::uint32_t first, std::uint32_t length, void (*fill)());

// A dynamic field: `refresh` is called before any peek of [first, first + length).
using MemoryRefresh = void (*)(std::uint32_t linear);
void memory_dynamic(std::uint32_t first, std::uint32_t length, MemoryRefresh refresh);

// Block moves between emulated memory and a host buffer, the way a copy loop reaches video
// memory. When a move log is set, every move is recorded in it, so tests can see how a copy
// was split and whether it ran with interrupts off just after a retrace began.
void memory_read(Word seg, Word off, void* to, std::size_t bytes);
void memory_write(Word seg, Word off, const void* from, std::size_t bytes);
struct MemoryMove {
    std::uint32_t linear;
    std::uint32_t bytes;
    bool write;
    bool interrupts_enabled;
    Word last_port;  // the port most recently read before the move, and what it read
    Byte last_value;
};
void memory_move_log(std::vector<MemoryMove>* log);  // nullptr: stop recording

// ---- I/O ports -----------------------------------------------------------------------
using PortIn = Byte (*)(Word port);
using PortOut = void (*)(Word port, Byte value);
void port_bind(Word port, PortIn in, PortOut out);
Byte inp(Word port);               // an unbound port reads FFh
void outp(Word port, Byte value);  // an unbound port ignores the write

// ---- Registers and interrupts --------------------------------------------------------
struct Registers {
    Word ax, bx, cx, dx, si, di, ds, es;
    bool carry;
    bool zero;  // the zero flag, as INT 16h function 01h reports a waiting key
};

// The register file that software interrupts take their input from and leave their output in.
extern Registers cpu;

constexpr Byte high_byte(Word w) { return Byte(w >> 8); }
constexpr Byte low_byte(Word w) { return Byte(w); }
constexpr Word make_word(Byte high, Byte low) { return Word(high << 8 | low); }
inline void set_high(Word& w, Byte v) { w = make_word(v, low_byte(w)); }
inline void set_low(Word& w, Byte v) { w = make_word(high_byte(w), v); }

// The program's own data segment, as DS holds it while the program runs.
constexpr Word program_data_segment = 0x1000;

using InterruptHandler = void (*)();
InterruptHandler get_vector(Byte number);
void set_vector(Byte number, InterruptHandler handler);

// INT n: the flags are saved, interrupts disabled, the vector's handler run with `cpu`,
// and the flags (interrupt enable included) restored; carry and zero are what the handler
// left. Interrupts held back meanwhile come in once the flag is on again.
void software_interrupt(Byte number);
// Calls `handler` as an interrupt (pushf; call far), the way a hook chains to the vector
// it replaced.
void chain_interrupt(InterruptHandler handler);

void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();
// Called whenever interrupts become enabled, so a device can deliver an interrupt that was
// held back while they were off (the keyboard controller). One hook; nullptr for none.
void interrupt_window_hook(void (*hook)());

// ---- The outside world ---------------------------------------------------------------
// Installed by the host layer; tests install their own. Defaults: no input, a real sleep,
// a silent speaker, the monotonic clock.
struct MachineHost {
    // Takes what input is pending and feeds it to the keyboard controller (non-blocking).
    void (*pump_input)();
    // Blocks until input may be pending or the monotonic time `deadline_ns` is reached.
    void (*idle_until)(std::int64_t deadline_ns);
    // The speaker gate changed: on with the PIT channel 2 divisor, or off.
    void (*speaker)(bool on, Word divisor);
    // Monotonic time in nanoseconds.
    std::int64_t (*clock_ns)();
    // The video BIOS was called: the screen is in use (the host shows it from then on).
    void (*video_touched)();
    // Blocks until input may be pending, with no deadline (a signal ends it too). False at
    // once when no input can come; then, as with nullptr, the BIOS idles tick by tick.
    bool (*wait_input)();
};
extern MachineHost machine_host;
void machine_host_defaults();
