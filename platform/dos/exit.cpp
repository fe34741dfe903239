// Console output and the ways out of the program: the exit routines, the terminal given
// back, and the hand-off of the final directories to the shell function.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "dos.h"
#include "drives.h"
#include "handoff.h"
#include "terminal.h"

namespace dos {
namespace {

constexpr int routine_slots = 32;  // as many as the C run-time library of DOS keeps
void (*routines[routine_slots])();
int routine_count = 0;
bool ending = false;

[[noreturn]] void finish(int code)
{
    std::fflush(nullptr);  // standard output and any stream still open
    terminal_shutdown();
    handoff_write(current_host_directory(), drive_directories());
    ::_exit(code);
}

}  // namespace

int printf(const char* format, ...)
{
    terminal_suspend();
    va_list args;
    va_start(args, format);
    int written = std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    return written;
}

int atexit(void (*routine)())
{
    if (!routine || routine_count == routine_slots)
        return -1;
    routines[routine_count++] = routine;
    return 0;
}

void exit(int code)
{
    // An exit routine that calls exit itself ends the program with the routines left.
    if (!ending) {
        ending = true;
        while (routine_count > 0)
            routines[--routine_count]();
    }
    finish(code);
}

void end_program(int code) { finish(code); }

}  // namespace dos
