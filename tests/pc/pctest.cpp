// PCTEST.EXE: the DOS back end's own checks, run in DOSBox: the formatting, the heap,
// text-mode files, rename over a file, the path services, the vectors and the entry stubs
// of the program's handlers (on the program's stack and from a foreign one), and the
// critical-error entry (retry, then "Exit program", which ends this program with status 7
// without its exit routines). Prints "ok NAME" or "FAIL NAME: what" lines; run it in a
// scratch directory of drive C:.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dos.h"
#include "machine.h"
#include "pc_check.h"

namespace {

using pc_check::check;
using pc_check::failures;

void check_format()
{
    struct Case {
        const char* expected;
        int length;
        char text[40];
    };
    Case cases[] = {
        {"-5|42|ff|FF", 11, {}}, {"[  ab][ab  ][a]", 15, {}},
        {"007|+3| 3", 9, {}},    {"x|%|2147483647|-2147483648", 26, {}},
        {"C:\\WORK", 7, {}},
    };
    int lengths[5];
    lengths[0] = std::snprintf(cases[0].text, 40, "%d|%u|%x|%X", -5, 42u, 255u, 255u);
    lengths[1] = std::snprintf(cases[1].text, 40, "[%4s][%-4s][%.1s]", "ab", "ab", "abc");
    lengths[2] = std::snprintf(cases[2].text, 40, "%03d|%+d|% d", 7, 3, 3);
    lengths[3] =
        std::snprintf(cases[3].text, 40, "%c|%%|%d|%d", 'x', 2147483647, int(-2147483647 - 1));
    lengths[4] = std::snprintf(cases[4].text, 40, "%.*s", 7, "C:\\WORK\\ALPHA");
    bool good = true;
    for (int i = 0; i < 5; ++i)
        good = good && lengths[i] == cases[i].length &&
               std::strcmp(cases[i].text, cases[i].expected) == 0;
    char small[4];
    int whole = std::snprintf(small, sizeof small, "abcdef");
    good = good && whole == 6 && std::strcmp(small, "abc") == 0;
    good = good && std::snprintf(nullptr, 0, "%s-%d", "ab", 123) == 6;
    check(good, "format");
}

void check_memory_moves()
{
    char text[16] = "abcdefgh";
    std::memmove(text + 2, text, 6);  // overlapping, copied from the end
    bool up = std::memcmp(text, "ababcdef", 8) == 0;
    std::memmove(text, text + 2, 6);  // overlapping, copied from the start
    bool down = std::memcmp(text, "abcdefef", 8) == 0;
    std::memset(text + 1, 'x', 3);
    bool set = std::memcmp(text, "axxxefef", 8) == 0 && std::memcmp("ab", "ac", 2) < 0;
    check(up && down && set, "memory moves");
}

// The batch file starts this program as: PCTEST.EXE /A "B C"  D
void check_arguments(int argc, char** argv)
{
    bool good = argc == 4 && std::strcmp(argv[0], "C:\\PCTEST.EXE") == 0 &&
                std::strcmp(argv[1], "/A") == 0 && std::strcmp(argv[2], "B C") == 0 &&
                std::strcmp(argv[3], "D") == 0 && argv[4] == nullptr;
    check(good, "arguments from the command line");
}

void check_heap()
{
    // Until the heap is exhausted: null, never a block over the stack.
    std::vector<void*> blocks;
    blocks.reserve(64);
    int local = 0;
    auto stack = reinterpret_cast<std::uintptr_t>(&local);
    bool below_stack = true;
    for (void* p; blocks.size() < 64 && (p = dos::malloc(1000));) {
        below_stack = below_stack && reinterpret_cast<std::uintptr_t>(p) + 1000 < stack;
        blocks.push_back(p);
    }
    bool exhausted = blocks.size() < 64 && blocks.size() > 10;
    for (void* p : blocks)
        dos::free(p);
    // Freed neighbours merge: one block of nearly all of it fits again.
    void* big = dos::malloc((blocks.size() - 1) * 1000);
    auto* zeros = static_cast<unsigned char*>(dos::calloc(100, 3));
    bool zeroed = zeros != nullptr;
    for (int i = 0; zeros && i < 300; ++i)
        zeroed = zeroed && zeros[i] == 0;
    dos::free(zeros);
    dos::free(big);
    std::vector<int> grown;
    for (int i = 0; i < 2000; ++i)
        grown.push_back(i);
    check(exhausted && below_stack && big && zeroed && grown[1999] == 1999, "heap");
}

// The largest block the heap can give now: malloc and free leave the heap as it was.
std::size_t largest_block()
{
    std::size_t low = 0, high = 0xFFFF;
    while (low < high) {
        std::size_t middle = (low + high + 1) / 2;
        void* p = dos::malloc(middle);
        if (p) {
            dos::free(p);
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// Blocks freed out of order merge with every free neighbour, however many: after every
// free the largest block is the longest run of freed neighbours, merged whole, and at the
// end the whole heap comes back as one block.
void* merge_blocks[64];
void check_heap_merging()
{
    constexpr std::size_t size = 1000;
    std::size_t whole = largest_block();
    int count = 0;
    while (count < 64 && (merge_blocks[count] = dos::malloc(size)))
        ++count;
    std::size_t tail = largest_block();  // what is left after the last block
    std::size_t header = count > 1 ? std::size_t(static_cast<char*>(merge_blocks[1]) -
                                                  static_cast<char*>(merge_blocks[0])) - size
                                   : 0;
    bool freed[64] = {};
    // Odd ones up, then even ones down: runs of three and more form at both ends.
    int order[64], n = 0;
    for (int i = 1; i < count; i += 2)
        order[n++] = i;
    for (int i = (count - 1) & ~1; i >= 0; i -= 2)
        order[n++] = i;
    bool largest_right = count > 10;
    for (int k = 0; k < n; ++k) {
        freed[order[k]] = true;
        dos::free(merge_blocks[order[k]]);
        std::size_t expected = tail;
        for (int i = 0; i < count;) {
            int j = i;
            while (j < count && freed[j])
                ++j;
            if (j > i) {
                std::size_t run = std::size_t(j - i) * size + std::size_t(j - i - 1) * header;
                if (j == count)
                    run += header + tail;
                expected = run > expected ? run : expected;
            }
            i = j > i ? j : i + 1;
        }
        std::size_t largest = largest_block();
        if (largest != expected && largest_right)
            dos::printf("  after free %d of %d: largest block %u, not %u\n", k + 1, n,
                        unsigned(largest), unsigned(expected));
        largest_right = largest_right && largest == expected;
    }
    void* all = dos::malloc(whole);
    dos::free(all);
    check(largest_right && all != nullptr, "heap merged out of order",
          "freed neighbours not merged whole");
}

bool file_bytes(const char* path, const char* expected, std::size_t bytes)
{
    dos::File* file = dos::fopen(path, "rb");
    if (!file)
        return false;
    char whole[64] = {}, line[64];
    while (dos::fgets(line, sizeof line, file) && std::strlen(whole) + std::strlen(line) < 64)
        std::strcat(whole, line);
    dos::fclose(file);
    return std::strlen(whole) == bytes && std::memcmp(whole, expected, bytes) == 0;
}

// A formatted line longer than fprintf's stack buffer (formatted into the heap) whose CR
// is the last byte of the stream's 1024-byte buffer: the LF goes in the next write, and
// the reader joins the two across a refill.
char long_text[1024], long_read[1100];
void check_long_line()
{
    std::memset(long_text, 'x', 1023);
    dos::File* out = dos::fopen("T4.TXT", "w");
    bool whole = out && dos::fprintf(out, "%s\n", long_text) == 1024 && dos::fclose(out) == 0;
    dos::File* in = dos::fopen("T4.TXT", "r");
    whole = whole && in && dos::fgets(long_read, sizeof long_read, in) &&
            std::strlen(long_read) == 1024 && long_read[1023] == '\n' &&
            std::memcmp(long_read, long_text, 1023) == 0 &&
            !dos::fgets(long_read, sizeof long_read, in);
    if (in)
        dos::fclose(in);
    in = dos::fopen("T4.TXT", "rb");
    bool bytes = in && dos::fgets(long_read, sizeof long_read, in) &&
                 std::strlen(long_read) == 1025 && long_read[1023] == '\r' &&
                 !dos::fgets(long_read, sizeof long_read, in);
    if (in)
        dos::fclose(in);
    dos::remove("T4.TXT");
    check(whole && bytes, "long formatted line", "not written or read back whole");
}

void check_files()
{
    dos::File* out = dos::fopen("T1.TXT", "w");
    bool written = out && dos::fputs("a\n", out) == 0 && dos::fprintf(out, "%d\n", 12) == 3 &&
                   dos::_commit(out) == 0 && dos::fclose(out) == 0;
    check(written && file_bytes("T1.TXT", "a\r\n12\r\n", 7), "text write",
          "a line end is not CR LF");
    out = dos::fopen("T2.TXT", "wb");
    dos::fputs("x\r\ny\rz\x1Aw\r\n", out);
    dos::fclose(out);
    dos::File* in = dos::fopen("T2.TXT", "r");
    char a[16], b[16], c[16];
    bool read = in && dos::fgets(a, 16, in) && dos::fgets(b, 16, in) && !dos::fgets(c, 16, in);
    read = read && std::strcmp(a, "x\n") == 0 && std::strcmp(b, "y\rz") == 0 && !dos::ferror(in);
    if (in)
        dos::fclose(in);
    check(read, "text read", "CR LF, a lone CR or ^Z read wrongly");
    out = dos::fopen("T1.TXT", "a");
    dos::fputs("b\n", out);
    dos::fclose(out);
    in = dos::fopen("T1.TXT", "r");
    bool appended = in && dos::fgets(a, 16, in) && dos::fgets(a, 16, in) && dos::fgets(a, 16, in) &&
                    std::strcmp(a, "b\n") == 0;
    if (in)
        dos::fclose(in);
    check(appended, "append");
    // rename over an existing file replaces it.
    int result = dos::rename("T2.TXT", "T1.TXT");
    bool gone = dos::access("T2.TXT", 0) != 0;
    bool content = file_bytes("T1.TXT", "x\r\ny\rz\x1Aw\r\n", 10);
    bool renamed = result == 0 && gone && content;
    check(renamed, "rename over a file");
    bool missing = dos::access("NONE.TXT", 0) != 0 && dos::last_error == dos::error_file_not_found;
    missing =
        missing && !dos::fopen("NONE.TXT", "r") && dos::last_error == dos::error_file_not_found;
    // DOS says "path not found" for a missing directory on the way; DOSBox 0.74 says
    // "file not found" there.
    bool no_path =
        dos::access("NODIR\\X.TXT", 0) != 0 && (dos::last_error == dos::error_path_not_found ||
                                                dos::last_error == dos::error_file_not_found);
    check(missing && no_path, "missing file and path", "wrong error codes");
    char truename[130];
    bool named = dos::_truename("T1.TXT", truename, sizeof truename) &&
                 std::strcmp(truename, "C:\\PCTEST\\T1.TXT") == 0 &&
                 !dos::_truename("T1.TXT", truename, 8);
    check(named, "true name");
    check(dos::remove("T1.TXT") == 0 && dos::remove("T1.TXT") != 0, "remove");
    out = dos::fopen("T3.TXT", "w");
    bool whole = out && dos::fwrite("a\0b\n", 1, 4, out) == 4 && dos::fclose(out) == 0;
    in = dos::fopen("T3.TXT", "rb");
    char bytes[8] = {};
    whole = whole && in && dos::fgets(bytes, sizeof bytes, in) &&
            std::memcmp(bytes, "a\0b\r\n", 6) == 0;
    if (in)
        dos::fclose(in);
    dos::remove("T3.TXT");
    check(whole, "fwrite with a NUL byte");
    check_long_line();
    check(dos::dir_lock("C:\\TAVO.DAT", dos::lock_exclusive) >= 0 &&
              dos::dir_lock("C:\\NODIR\\TAVO.DAT", dos::lock_shared) < 0 &&
              dos::last_error == dos::error_path_not_found,
          "directory lock");
}

void check_paths()
{
    char start[130], full[130], after[130];
    bool good = dos::_getcwd(start, sizeof start) != nullptr;
    struct Case {
        const char* path;
        const char* expected;  // after the start directory, C:\PCTEST
    };
    const Case cases[] = {
        {"SUB", "C:\\PCTEST\\SUB"},  {"..", "C:\\"},       {"C:..\\X\\.\\Y", "C:\\X\\Y"},
        {"\\A\\..\\..\\B", "C:\\B"}, {"C:", "C:\\PCTEST"}, {"C:/A/B/", "C:\\A\\B"},
    };
    for (const Case& c : cases) {
        bool same = dos::_fullpath(full, c.path, sizeof full) && std::strcmp(full, c.expected) == 0;
        if (!same)
            dos::printf("  _fullpath(%s) = %s\n", c.path, full);
        good = good && same;
    }
    check(good && std::strcmp(start, "C:\\PCTEST") == 0, "full path");
    bool moved = dos::chdir("\\") == 0 && dos::_getcwd(after, sizeof after) &&
                 std::strcmp(after, "C:\\") == 0 && dos::chdir(start) == 0 &&
                 dos::chdir("C:") != 0 && dos::chdir("NODIR") != 0;
    int drive = dos::_getdrive();
    bool drives = drive == 3 && dos::_chdrive(25) != 0 && dos::_getdrive() == 3 &&
                  !dos::_getdcwd(25, after, sizeof after);
    check(moved && drives, "directories and drives");
}

volatile int routine_calls = 0;
volatile Word routine_stack_segment = 0;
void counting_routine()
{
    routine_calls = routine_calls + 1;
    Word ss;
    asm volatile("movw %%ss, %0" : "=r"(ss));
    routine_stack_segment = ss;
}

// INT 60h with SS:SP in a block of DOS memory, as an interrupt from outside the program
// would come.
bool interrupt_from_foreign_stack()
{
    cpu.ax = 0x4800;
    cpu.bx = 0x40;  // 1 KiB
    software_interrupt(0x21);
    if (cpu.carry)
        return false;
    Word block = cpu.ax;
    asm volatile("movw %%ss, %%bx\n\t"
                 "movl %%esp, %%ecx\n\t"
                 "cli\n\t"
                 "movw %w0, %%ss\n\t"
                 "movl $0x3FE, %%esp\n\t"
                 "sti\n\t"
                 "int $0x60\n\t"
                 "cli\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movl %%ecx, %%esp\n\t"
                 "sti"
                 :
                 : "r"(block)
                 : "ebx", "ecx", "memory");
    cpu.ax = 0x4900;
    cpu.es = block;
    software_interrupt(0x21);
    cpu.es = program_data_segment;
    return true;
}

void check_vectors()
{
    InterruptHandler saved = get_vector(0x60);
    set_vector(0x60, counting_routine);
    cpu.ax = 0x1234;
    cpu.bx = 0x5678;
    software_interrupt(0x60);
    bool kept = cpu.ax == 0x1234 && cpu.bx == 0x5678;
    bool ran = routine_calls == 1 && routine_stack_segment == program_data_segment;
    // Chained to as a real vector: through the stub again.
    InterruptHandler stub = get_vector(0x60);
    chain_interrupt(stub);
    ran = ran && routine_calls == 2 && stub.segment != 0;
    routine_stack_segment = 0;
    bool foreign = interrupt_from_foreign_stack() && routine_calls == 3 &&
                   routine_stack_segment == program_data_segment;
    set_vector(0x60, saved);
    InterruptHandler back = get_vector(0x60);
    bool restored = back.segment == saved.segment && back.offset == saved.offset;
    check(kept && ran, "handler stub", "registers or call wrong");
    check(foreign, "handler from a foreign stack");
    check(restored, "vector restored");
    bool enabled = interrupts_enabled();
    disable_interrupts();
    bool disabled = !interrupts_enabled();
    enable_interrupts();
    check(enabled && disabled && interrupts_enabled(), "interrupt flag");
}

unsigned seen_status = 0, seen_code = 0;
int reply = dos::hard_retry;
void test_hard_error(unsigned device_status, unsigned error_code, unsigned*)
{
    seen_status = device_status;
    seen_code = error_code;
    dos::_hardresume(reply);
}

// INT 24h as DOS raises it: AH 39h (a write to the data area; fail, retry and ignore
// allowed), AL 02h (drive C), DI 0002h (not ready).
Byte raise_critical_error()
{
    Word ax = 0x3902;
    asm volatile("pushl %%ebp\n\tmovw $2, %%di\n\tint $0x24\n\tpopl %%ebp"
                 : "+a"(ax)
                 :
                 : "edi", "esi", "ebx", "ecx", "edx", "memory");
    return low_byte(ax);
}

void exit_routine() { dos::printf("exit routine ran\n"); }

}  // namespace

int main(int argc, char** argv)
{
    check_arguments(argc, argv);
    check_format();
    check_memory_moves();
    check_heap();
    check_heap_merging();
    check_files();
    check_paths();
    check_vectors();
    dos::_harderr(test_hard_error);
    Byte answer = raise_critical_error();
    check(answer == 1 && seen_status == 0x0102 && seen_code == 2, "critical error retry");
    pc_check::report_failures();
    // "Exit program": DOS is answered "fail", and the next DOS call ends the program.
    dos::atexit(exit_routine);
    reply = dos::hard_end_program;
    answer = raise_critical_error();
    dos::printf("Exit program answered %d\n", answer);  // 3: fail
    dos::_getdrive();
    dos::printf("FAIL still running after Exit program (AL %d)\n", answer);
    return 0;
}
