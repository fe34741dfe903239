// The machine layer on a real PC: block moves to far memory, the interrupt vectors and the
// slots that enter the program's own handlers. The vectors are read and written in the
// table at 0000:0000 itself, with interrupts off, rather than through DOS (functions 25h
// and 35h): the critical-error handler puts vectors back, and DOS must not be called from
// it beyond its character functions.
#include "machine.h"

#include <cstddef>

extern "C" {
Registers cpu;
Word program_data_segment;
Word pc_code_segment;
void (*pc_interrupt_routines[6])();
void pc_far_interrupt(Word offset, Word segment);
void pc_interrupt_slot0();
void pc_interrupt_slot1();
void pc_interrupt_slot2();
void pc_interrupt_slot3();
void pc_interrupt_slot4();
void pc_interrupt_slot5();
}

// start.S reads and writes the register file by these offsets.
static_assert(offsetof(Registers, ax) == 0 && offsetof(Registers, es) == 14);
static_assert(offsetof(Registers, carry) == 16 && offsetof(Registers, zero) == 17);

namespace {

// One slot per routine, for good: a vector saved while it pointed at a slot's stub (and
// chained to later) must go on reaching the same routine, whatever is hooked since.
constexpr int slot_count = 6;
void (*const slot_entries[slot_count])() = {pc_interrupt_slot0, pc_interrupt_slot1,
                                            pc_interrupt_slot2, pc_interrupt_slot3,
                                            pc_interrupt_slot4, pc_interrupt_slot5};
static_assert(sizeof pc_interrupt_routines / sizeof pc_interrupt_routines[0] == slot_count);

Word code_offset(void (*routine)()) { return Word(reinterpret_cast<std::uintptr_t>(routine)); }

constexpr Word vector_table_segment = 0x0000;
Word vector_offset(Byte number) { return Word(number * 4); }

void set_real_vector(Byte number, Word segment, Word offset)
{
    bool enabled = interrupts_enabled();
    disable_interrupts();
    poke16(vector_table_segment, vector_offset(number), offset);
    poke16(vector_table_segment, Word(vector_offset(number) + 2), segment);
    if (enabled)
        enable_interrupts();
}

// The slot of `routine`, given one when it has none yet; -1 when all are taken.
int slot_for(void (*routine)())
{
    for (int i = 0; i < slot_count; ++i)
        if (pc_interrupt_routines[i] == routine)
            return i;
    for (int i = 0; i < slot_count; ++i)
        if (!pc_interrupt_routines[i]) {
            pc_interrupt_routines[i] = routine;
            return i;
        }
    return -1;
}

}  // namespace

void memory_read(Word seg, Word off, void* to, std::size_t bytes)
{
    auto destination = std::uint32_t(reinterpret_cast<std::uintptr_t>(to));
    asm volatile("movw %w0, %%fs\n\trep movsb %%fs:(%%si), %%es:(%%di)"
                 : "+r"(seg), "+S"(off), "+D"(destination), "+c"(bytes)
                 :
                 : "memory");
}

void memory_write(Word seg, Word off, const void* from, std::size_t bytes)
{
    auto source = std::uint32_t(reinterpret_cast<std::uintptr_t>(from));
    asm volatile("pushw %%es\n\tmovw %w0, %%es\n\trep movsb\n\tpopw %%es"
                 : "+r"(seg), "+S"(source), "+D"(off), "+c"(bytes)
                 :
                 : "memory");
}

InterruptHandler get_vector(Byte number)
{
    bool enabled = interrupts_enabled();
    disable_interrupts();
    InterruptHandler vector;
    vector.offset = peek16(vector_table_segment, vector_offset(number));
    vector.segment = peek16(vector_table_segment, Word(vector_offset(number) + 2));
    if (enabled)
        enable_interrupts();
    return vector;
}

void set_vector(Byte number, InterruptHandler handler)
{
    if (!handler.routine) {
        set_real_vector(number, handler.segment, handler.offset);
        return;
    }
    int slot = slot_for(handler.routine);
    if (slot < 0)
        return;  // more routines than slots: the vector stays as it was
    set_real_vector(number, pc_code_segment, code_offset(slot_entries[slot]));
}

void chain_interrupt(InterruptHandler handler)
{
    if (handler.routine)
        handler.routine();
    else
        pc_far_interrupt(handler.offset, handler.segment);
}

bool interrupts_enabled()
{
    std::uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return flags & 0x200;
}
