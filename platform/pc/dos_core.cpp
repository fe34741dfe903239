// INT 21h calls, console output, the exit routines and the ways out: exit, end_program.
#include <cstdarg>
#include <cstdio>

#include "dos.h"
#include "dos_internal.h"

// Carries the program's INT 21h calls, sends formatted text to DOS handles and ends the process. A
// caller loads `cpu` and calls int21, which turns a set carry flag into false with the DOS code in
// last_error. Both printf functions and fprintf pass through write_formatted to write_handle, and
// so through int21 as well. A critical error during such a call sets hard_end_requested, and int21
// then ends the program before its caller sees a result.
extern "C" Word pc_psp_segment;
Word pc_psp_segment;

namespace dos {

int last_error = 0;
bool hard_end_requested = false;

namespace {

constexpr int max_exit_routines = 32;
void (*exit_routines[max_exit_routines])();
int exit_routine_count = 0;

constexpr Word stdout_handle = 1, stderr_handle = 2;

}  // namespace

bool int21()
{
    software_interrupt(0x21);
    // A call may leave other segments here, and the next one passes near offsets that count from
    // the program's own.
    cpu.ds = program_data_segment;
    cpu.es = program_data_segment;
    if (hard_end_requested)
        end_program(exit_hardware_error);
    if (cpu.carry) {
        // Success leaves last_error as it was, so it means something only after a failure.
        last_error = cpu.ax;
        return false;
    }
    return true;
}

bool int21_path(Word ax, const char* path)
{
    cpu.ax = ax;
    cpu.dx = near_offset(path);
    return int21();
}

bool write_handle(Word handle, const char* data, std::size_t bytes, bool text)
{
    std::size_t start = 0;
    // Runs one step past the data so that the tail is written too: "ab\ncd" as text goes out as
    // "ab", CR LF, then "cd" at i = 5. Empty runs are skipped, since a DOS write of zero bytes
    // would set the file's length.
    for (std::size_t i = 0; i <= bytes; ++i) {
        bool line_end = text && i < bytes && data[i] == '\n';
        if (i < bytes && !line_end)
            continue;
        // A write of fewer bytes than asked is a full disk (output redirected to a file).
        if (start < i) {
            cpu.ax = 0x4000;
            cpu.bx = handle;
            cpu.cx = Word(i - start);
            cpu.dx = near_offset(data + start);
            if (!int21() || cpu.ax != i - start)
                return false;
        }
        if (line_end) {
            static const char crlf[] = "\r\n";
            cpu.ax = 0x4000;
            cpu.bx = handle;
            cpu.cx = 2;
            cpu.dx = near_offset(crlf);
            if (!int21() || cpu.ax != 2)
                return false;
        }
        start = i + 1;
    }
    return true;
}

// The screen and the keyboard of a PC are always there.
bool console_available() { return true; }

int write_formatted(Word handle, const char* format, va_list args)
{
    char buffer[512];
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0)
        return length;
    // vsnprintf returns the untruncated length: of 600 characters 511 are written, yet 600 is
    // returned.
    std::size_t bytes =
        std::size_t(length) < sizeof buffer ? std::size_t(length) : sizeof buffer - 1;
    return write_handle(handle, buffer, bytes, true) ? length : -1;
}

int printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = write_formatted(stdout_handle, format, args);
    va_end(args);
    return length;
}

int atexit(void (*routine)())
{
    if (exit_routine_count == max_exit_routines)
        return -1;
    exit_routines[exit_routine_count++] = routine;
    return 0;
}

void run_exit_routines()
{
    // Last registered runs first. The count drops before the call, so a routine that itself calls
    // exit is not run again.
    while (exit_routine_count > 0)
        exit_routines[--exit_routine_count]();
}

void exit(int code)
{
    run_exit_routines();
    end_program(code);
}

void end_program(int code)
{
    cpu.ax = make_word(0x4C, Byte(code));
    // Not through int21, which would call back here while hard_end_requested is set.
    software_interrupt(0x21);
    for (;;) {
    }
}

bool boot(std::string& error)
{
    cpu.ax = 0x3000;
    int21();
    Byte major = low_byte(cpu.ax), minor = high_byte(cpu.ax);
    // DOS gives the minor version in hundredths: 3.1 arrives as 3 and 10.
    if (major < 3 || (major == 3 && minor < 10)) {
        error = "needs DOS 3.1 or later";
        return false;
    }
    return true;
}

}  // namespace dos

// The C library's own streams, for the messages that go to standard error.
static FILE standard_error_stream;
static FILE standard_output_stream;
extern "C" {
FILE* stderr = &standard_error_stream;
FILE* stdout = &standard_output_stream;

int printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = dos::write_formatted(dos::stdout_handle, format, args);
    va_end(args);
    return length;
}

int fprintf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Only the stream's address matters: whatever is not stderr goes to standard output.
    int length = dos::write_formatted(stream == stderr ? dos::stderr_handle : dos::stdout_handle,
                                      format, args);
    va_end(args);
    return length;
}
}
