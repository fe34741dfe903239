// The machine on a real PC in real mode: the same names as the emulated machine of
// platform/machine, over the real memory, ports and interrupt vectors. Pointers of the
// program are 16-bit offsets in its one data segment (DS = SS = ES), so memory outside it
// (video memory, the BIOS data area, the PSP, the environment) is reached through FS.
#pragma once

#include <cstddef>
#include <cstdint>

using Byte = std::uint8_t;
using Word = std::uint16_t;

// ---- Memory --------------------------------------------------------------------------
inline Byte peek8(Word seg, Word off)
{
    Byte value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(seg), "r"(std::uint32_t(off))
                 : "memory");
    return value;
}

inline Word peek16(Word seg, Word off)
{
    Word value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
                 : "=r"(value)
                 : "r"(seg), "r"(std::uint32_t(off))
                 : "memory");
    return value;
}

inline void poke8(Word seg, Word off, Byte value)
{
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
                 :
                 : "r"(seg), "r"(std::uint32_t(off)), "q"(value)
                 : "memory");
}

inline void poke16(Word seg, Word off, Word value)
{
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%k1)"
                 :
                 : "r"(seg), "r"(std::uint32_t(off)), "r"(value)
                 : "memory");
}

// Block moves between memory at seg:off and a buffer of the program.
void memory_read(Word seg, Word off, void* to, std::size_t bytes);
void memory_write(Word seg, Word off, const void* from, std::size_t bytes);

// ---- I/O ports -----------------------------------------------------------------------
inline Byte inp(Word port)
{
    Byte value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void outp(Word port, Byte value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

// ---- Registers and interrupts --------------------------------------------------------
struct Registers {
    Word ax, bx, cx, dx, si, di, ds, es;
    bool carry;
    bool zero;
};

// The register file that software interrupts take their input from and leave their output in.
extern "C" Registers cpu;

constexpr Byte high_byte(Word w) { return Byte(w >> 8); }
constexpr Byte low_byte(Word w) { return Byte(w); }
constexpr Word make_word(Byte high, Byte low) { return Word(high << 8 | low); }
inline void set_high(Word& w, Byte v) { w = make_word(v, low_byte(w)); }
inline void set_low(Word& w, Byte v) { w = make_word(high_byte(w), v); }

// The program's own data segment, known once the program has started.
extern "C" Word program_data_segment;

// A vector: either a real segment:offset (what get_vector returns), or a routine of this
// program, which set_vector enters through a stub that saves the registers and switches to
// the program's data segment and stack.
struct InterruptHandler {
    Word offset = 0;
    Word segment = 0;
    void (*routine)() = nullptr;
    InterruptHandler() = default;
    InterruptHandler(void (*handler)()) : routine(handler) {}
};
InterruptHandler get_vector(Byte number);
void set_vector(Byte number, InterruptHandler handler);

// INT n with `cpu` as the registers; carry and zero are what the handler left.
extern "C" void software_interrupt(Byte number);
// Calls `handler` as an interrupt (pushf; call far), with `cpu` as the registers.
void chain_interrupt(InterruptHandler handler);

inline void disable_interrupts() { asm volatile("cli" ::: "memory"); }
inline void enable_interrupts() { asm volatile("sti" ::: "memory"); }
bool interrupts_enabled();
