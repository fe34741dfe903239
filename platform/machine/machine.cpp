// The emulated PC's memory, port space, register file, vector table and interrupt flag,
// and the default hooks to the outside world.
#include "machine.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "large_tables.h"

namespace {

TAVO_LARGE_TABLE std::array<Byte, memory_bytes> memory;

struct DynamicField {
    std::uint32_t first, length;
    MemoryRefresh refresh;
};
std::vector<DynamicField> dynamic_fields;

struct PortBinding {
    PortIn in;
    PortOut out;
};
// Each port holds the number of its binding (0: none), so the port space is 64 KiB of bytes
// and the ports a PC's BIOS binds (all below 400h) lie in its first page. The BIOS binds
// six ports; 31 bindings leave room to spare.
constexpr std::size_t max_port_bindings = 31;
TAVO_LARGE_TABLE std::array<std::uint8_t, 0x10000> ports;
std::array<PortBinding, max_port_bindings + 1> port_bindings;  // [0] stays unbound
std::size_t port_bindings_used = 0;
Word last_port_read;
Byte last_port_value;

std::vector<MemoryMove>* move_log;

struct FirstUseFill {
    std::uint32_t first = 0, length = 0;
    void (*fill)() = nullptr;
};
FirstUseFill first_use;

// Runs the pending first-use fill when [linear, linear + bytes) reaches into its region.
void touch(std::uint32_t linear, std::size_t bytes)
{
    if (first_use.fill && linear < first_use.first + first_use.length &&
        first_use.first < linear + bytes) {
        void (*fill)() = first_use.fill;
        first_use.fill = nullptr;
        fill();
    }
}

constexpr std::uint32_t display_memory_first = 0xA0000, display_memory_bytes = 0x20000;
std::uint32_t last_video_write;

void note_write(std::uint32_t linear, std::size_t bytes)
{
    if (linear - display_memory_first < display_memory_bytes)
        last_video_write = linear + std::uint32_t(bytes) - 1;
}

void do_nothing_handler() {}
std::array<InterruptHandler, 256> vectors;

bool interrupt_flag = true;
void (*window_hook)();

// Runs the refresh of every dynamic field overlapping [linear, linear + bytes).
void refresh_dynamic(std::uint32_t linear, std::uint32_t bytes)
{
    for (const DynamicField& field : dynamic_fields)
        if (linear < field.first + field.length && field.first < linear + bytes)
            field.refresh(linear);
}

void record_move(std::uint32_t linear, std::size_t bytes, bool write)
{
    if (move_log)
        move_log->push_back(
            {linear, std::uint32_t(bytes), write, interrupt_flag, last_port_read, last_port_value});
}

void default_pump_input() {}

std::int64_t default_clock_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void default_idle_until(std::int64_t deadline_ns)
{
    if (deadline_ns <= default_clock_ns())
        return;
    timespec until{};
    until.tv_sec = deadline_ns / 1'000'000'000;
    until.tv_nsec = deadline_ns % 1'000'000'000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

void default_speaker(bool, Word) {}
void default_video_touched() {}

}  // namespace

Registers cpu;
MachineHost machine_host = {default_pump_input, default_idle_until,    default_speaker,
                            default_clock_ns,   default_video_touched, nullptr};

void machine_host_defaults()
{
    machine_host = {default_pump_input, default_idle_until,    default_speaker,
                    default_clock_ns,   default_video_touched, nullptr};
}

void machine_reset()
{
    // Static storage starts zeroed: the first reset of a process need not touch (and so
    // fault in) the megabyte of memory and the 64 KiB of port numbers, which would cost
    // every command a good part of a millisecond.
    static bool pristine = true;
    if (!pristine) {
        memory.fill(0);
        ports.fill(0);
    }
    port_bindings.fill({nullptr, nullptr});
    port_bindings_used = 0;
    pristine = false;
    dynamic_fields.clear();
    last_port_read = 0;
    last_port_value = 0;
    last_video_write = 0;
    first_use = {};
    vectors.fill(do_nothing_handler);
    cpu = {};
    cpu.ds = program_data_segment;
    interrupt_flag = true;
    window_hook = nullptr;
}

// ---- Memory --------------------------------------------------------------------------
Byte peek8(Word seg, Word off)
{
    std::uint32_t linear = linear_address(seg, off);
    touch(linear, 1);
    refresh_dynamic(linear, 1);
    return memory[linear];
}

Word peek16(Word seg, Word off)
{
    std::uint32_t linear = linear_address(seg, off);
    touch(linear, 2);
    refresh_dynamic(linear, 2);
    return make_word(memory[linear_address(seg, Word(off + 1))], memory[linear]);
}

void poke8(Word seg, Word off, Byte value)
{
    std::uint32_t linear = linear_address(seg, off);
    touch(linear, 1);
    note_write(linear, 1);
    memory[linear] = value;
}

void poke16(Word seg, Word off, Word value)
{
    std::uint32_t linear = linear_address(seg, off);
    touch(linear, 2);
    note_write(linear, 2);
    memory[linear] = low_byte(value);
    memory[linear_address(seg, Word(off + 1))] = high_byte(value);
}

Byte* memory_pointer(Word seg, Word off)
{
    std::uint32_t linear = linear_address(seg, off);
    touch(linear, 1);
    return &memory[linear];
}

void memory_fill_on_first_use(std::uint32_t first, std::uint32_t length, void (*fill)())
{
    first_use = {first, length, fill};
}

std::uint32_t video_memory_last_write() { return last_video_write; }

void memory_dynamic(std::uint32_t first, std::uint32_t length, MemoryRefresh refresh)
{
    dynamic_fields.push_back({first, length, refresh});
}

void memory_read(Word seg, Word off, void* to, std::size_t bytes)
{
    std::uint32_t linear = linear_address(seg, off);
    if (bytes == 0 || linear + bytes > memory_bytes)
        return;
    touch(linear, bytes);
    record_move(linear, bytes, false);
    std::memcpy(to, &memory[linear], bytes);
}

void memory_write(Word seg, Word off, const void* from, std::size_t bytes)
{
    std::uint32_t linear = linear_address(seg, off);
    if (bytes == 0 || linear + bytes > memory_bytes)
        return;
    touch(linear, bytes);
    record_move(linear, bytes, true);
    note_write(linear, bytes);
    std::memcpy(&memory[linear], from, bytes);
}

void memory_move_log(std::vector<MemoryMove>* log) { move_log = log; }

// ---- I/O ports -----------------------------------------------------------------------
void port_bind(Word port, PortIn in, PortOut out)
{
    std::uint8_t& binding = ports[port];
    if (binding == 0) {
        if (port_bindings_used == max_port_bindings)
            std::abort();  // more bound ports than the emulated PC has
        binding = std::uint8_t(++port_bindings_used);
    }
    port_bindings[binding] = {in, out};
}

Byte inp(Word port)
{
    const PortBinding& binding = port_bindings[ports[port]];
    Byte value = binding.in ? binding.in(port) : 0xFF;
    last_port_read = port;
    last_port_value = value;
    return value;
}

void outp(Word port, Byte value)
{
    const PortBinding& binding = port_bindings[ports[port]];
    if (binding.out)
        binding.out(port, value);
}

// ---- Interrupts ----------------------------------------------------------------------
// The IRET at the end of a handler: an interrupt held back meanwhile may come in now.
static void restore_interrupt_flag(bool saved)
{
    interrupt_flag = saved;
    if (interrupt_flag && window_hook)
        window_hook();
}

InterruptHandler get_vector(Byte number) { return vectors[number]; }

void set_vector(Byte number, InterruptHandler handler)
{
    vectors[number] = handler ? handler : do_nothing_handler;
}

void software_interrupt(Byte number)
{
    bool saved = interrupt_flag;
    interrupt_flag = false;
    vectors[number]();
    restore_interrupt_flag(saved);
}

void chain_interrupt(InterruptHandler handler)
{
    bool saved = interrupt_flag;
    handler();
    restore_interrupt_flag(saved);
}

void disable_interrupts() { interrupt_flag = false; }

void enable_interrupts()
{
    interrupt_flag = true;
    if (window_hook)
        window_hook();
}

bool interrupts_enabled() { return interrupt_flag; }

void interrupt_window_hook(void (*hook)()) { window_hook = hook; }
