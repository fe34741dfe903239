// The exit routines (atexit) and the two ways out, exit and end_program, for each DOS over
// a host; the back end's finish does the rest. It calls nothing of the host, so DOS over
// Windows (platform/win) compiles it too.
#include "dos.h"
#include "over_host.h"

namespace dos {
namespace {

constexpr int routine_slots = 32;  // as many as the C run-time library of DOS keeps
void (*routines[routine_slots])();
int routine_count = 0;
bool ending = false;

}  // namespace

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
