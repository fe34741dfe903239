// FAULT.EXE: DOS faults that DOSBox never makes, for the program the batch file runs next.
// The first run leaves handlers resident (fault_resident.S) in a block of DOS memory of
// their own; every run then sets them up:
//
//   FAULT FUNCTION K WHAT [TIMES]   the K-th call of function FUNCTION (hex; for 3F and 40
//                                   only calls on handles 5 and up, the files a program
//                                   opens, or from the handle after a comma: 40,1) meets
//                                   WHAT, made by any program but the command interpreter:
//                                   SHORT  half of the bytes are written, with no error:
//                                          how DOS reports a full disk;
//                                   NR WP WF RF GF  INT 24h for drive C: not ready, write-
//                                          protected, write fault, read fault, general
//                                          failure (a write for 3C, 40, 41 and 56); fail,
//                                          retry and ignore allowed; raised again on retry
//                                          up to TIMES times (1 by default)
//   FAULT OFF                       no more faults
//   FAULT /D                        prints "counted N raised N replies R R" and, when the
//                                   screen was copied during INT 24h, its 25 rows
// Exit code 1 for bad arguments or no memory to stay in.
#include <cstring>

#include "dos.h"
#include "machine.h"

extern "C" {
extern const char fault_resident[], fault_resident_end[];
extern const char fault_int21_offset[], fault_int16_offset[], fault_old21_offset[],
    fault_old16_offset[], fault_config_offset[], fault_screen_offset[];
}
extern "C" Word pc_psp_segment;

namespace {

// The resident configuration and results, as fault_resident.S lays them out.
struct [[gnu::packed]] FaultConfig {
    Byte mode;
    Byte function;
    Word handle_min;
    Word fault_at;
    Word shell_psp;
    Byte status_ah;
    Byte drive;
    Word error_code;
    Byte repeats;
    Word counted;
    Word raised;
    Byte replies[4];
    Byte snapped;
    Byte in_critical;
    Byte left;
    Byte saved_reply;
};

// A number in `base` (10 or 16, upper-case digits); 0 for anything else.
unsigned number(const char* text, unsigned base)
{
    unsigned value = 0;
    for (; *text; ++text) {
        unsigned digit = *text >= '0' && *text <= '9'   ? unsigned(*text - '0')
                         : *text >= 'A' && *text <= 'F' ? unsigned(*text - 'A' + 10)
                                                        : 99;
        if (digit >= base)
            return 0;
        value = value * base + digit;
    }
    return value;
}

Word offset_of(const char* symbol) { return Word(reinterpret_cast<std::uintptr_t>(symbol)); }

// The resident block's segment, or 0 when it is not there.
Word resident_segment()
{
    cpu.ax = 0xFA54;
    cpu.bx = 0x5446;
    software_interrupt(0x21);
    return cpu.bx == 0x4654 ? cpu.ax : 0;
}

Word install()
{
    std::size_t bytes = std::size_t(fault_resident_end - fault_resident);
    cpu.ax = 0x4800;
    cpu.bx = Word((bytes + 15) / 16);
    software_interrupt(0x21);
    if (cpu.carry)
        return 0;
    Word block = cpu.ax;
    // Its own owner: DOS frees the blocks of a program that ends, this one stays.
    poke16(Word(block - 1), 1, block);
    memory_write(block, 0, fault_resident, bytes);
    disable_interrupts();
    InterruptHandler old21 = get_vector(0x21), old16 = get_vector(0x16);
    poke16(block, offset_of(fault_old21_offset), old21.offset);
    poke16(block, Word(offset_of(fault_old21_offset) + 2), old21.segment);
    poke16(block, offset_of(fault_old16_offset), old16.offset);
    poke16(block, Word(offset_of(fault_old16_offset) + 2), old16.segment);
    InterruptHandler entry;
    entry.segment = block;
    entry.offset = offset_of(fault_int21_offset);
    set_vector(0x21, entry);
    entry.offset = offset_of(fault_int16_offset);
    set_vector(0x16, entry);
    enable_interrupts();
    return block;
}

struct Fault {
    const char* name;
    Byte code;
};
constexpr Fault critical_faults[] = {
    {"WP", 0x00}, {"NR", 0x02}, {"WF", 0x0A}, {"RF", 0x0B}, {"GF", 0x0C},
};

bool is_write_function(Byte function)
{
    return function == 0x3C || function == 0x40 || function == 0x41 || function == 0x56;
}

int configure(Word block, int argc, char** argv)
{
    FaultConfig config{};
    config.repeats = 1;
    if (argc == 2 && std::strcmp(argv[1], "OFF") == 0) {
        memory_write(block, offset_of(fault_config_offset), &config, sizeof config);
        return 0;
    }
    if (argc < 4 || argc > 5)
        return 1;
    char* comma = std::strchr(argv[1], ',');  // FUNCTION,HANDLE: from that handle on
    if (comma)
        *comma = '\0';
    config.function = Byte(number(argv[1], 16));
    config.fault_at = Word(number(argv[2], 10));
    config.handle_min = comma ? Word(number(comma + 1, 10))
                        : config.function == 0x3F || config.function == 0x40 ? 5
                                                                              : 0;
    config.shell_psp = peek16(pc_psp_segment, 0x16);  // the parent: the command interpreter
    if (argc == 5)
        config.repeats = Byte(number(argv[4], 10));
    if (std::strcmp(argv[3], "SHORT") == 0) {
        config.mode = 1;
    } else {
        bool known = false;
        for (const Fault& f : critical_faults)
            if (std::strcmp(argv[3], f.name) == 0) {
                config.error_code = f.code;
                known = true;
            }
        if (!known || config.repeats == 0 || config.repeats > 4)
            return 1;
        config.mode = 2;
        config.drive = 2;  // C:
        // Fail, retry and ignore allowed; the data area; the write bit.
        config.status_ah = Byte(0x38 | 0x06 | (is_write_function(config.function) ? 1 : 0));
    }
    if (config.fault_at == 0)
        return 1;
    memory_write(block, offset_of(fault_config_offset), &config, sizeof config);
    return 0;
}

void report(Word block)
{
    FaultConfig config;
    memory_read(block, offset_of(fault_config_offset), &config, sizeof config);
    dos::printf("counted %u raised %u replies", unsigned(config.counted), unsigned(config.raised));
    for (unsigned i = 0; i < config.raised && i < 4; ++i)
        dos::printf(" %u", unsigned(config.replies[i]));
    dos::printf("\n");
    if (!config.snapped)
        return;
    for (Word row = 0; row < 25; ++row) {
        char line[81];
        int end = 0;
        for (Word col = 0; col < 80; ++col) {
            char c = char(peek8(block, Word(offset_of(fault_screen_offset) + (row * 80 + col) * 2)));
            line[col] = c == '\0' ? ' ' : c;
            if (c != ' ' && c != '\0')
                end = col + 1;
        }
        line[end] = '\0';
        dos::printf("%s\n", line);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The handlers follow the configuration in the block: the two layouts agree.
    if (offset_of(fault_int21_offset) - offset_of(fault_config_offset) != sizeof(FaultConfig))
        return 1;
    Word block = resident_segment();
    if (!block)
        block = install();
    if (!block)
        return 1;
    if (argc == 2 && std::strcmp(argv[1], "/D") == 0) {
        report(block);
        return 0;
    }
    return configure(block, argc, argv);
}
