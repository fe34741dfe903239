// The program's side of the critical-error interface (INT 24h), for each DOS over a host:
// the handler installed with _harderr, asked about each device fault that device_attempt
// reports, and its reply (_hardresume), which unwinds to the failing call to retry it or
// end the program. It calls nothing of the host, so DOS over Windows (platform/win)
// compiles it too.
#include <cstdio>

#include "dos.h"
#include "emulated.h"
#include "over_host.h"

namespace dos {
namespace {

HardErrorHandler hard_error_handler = nullptr;

// DOS's own answer when the program installed no handler: its message, then the end.
[[noreturn]] void default_answer(unsigned device_status, unsigned code)
{
    const char* what = code == critical_not_ready       ? "Not ready"
                       : code == critical_write_protect ? "Write protect error"
                       : code == critical_write_fault   ? "Write fault error"
                                                        : "Read fault error";
    std::fprintf(stderr, "%s %s drive %c\n", what,
                 device_status & critical_write_bit ? "writing" : "reading",
                 char('A' + (device_status & 0xFF)));
    end_program(exit_hardware_error);
}

// Puts the fault to the handler and returns its reply. A handler that returns without
// replying ends the program, as DOS's run time does with no reply given.
int ask_handler(int drive, bool write, unsigned code)
{
    unsigned device_status = unsigned(drive - 1) & 0xFF;
    if (write)
        device_status |= critical_write_bit;
    if (hard_error_handler == nullptr)
        default_answer(device_status, code);
    try {
        hard_error_handler(device_status, code, nullptr);
    } catch (const HardResume& resume) {
        return resume.reply;
    }
    return hard_end_program;
}

}  // namespace

void _harderr(HardErrorHandler handler) { hard_error_handler = handler; }

void _hardresume(int reply) { throw HardResume{reply}; }

int device_call(int drive, bool write, const std::function<int()>& operation)
{
    for (;;) {
        int result = 0;
        const unsigned code = device_attempt(drive, write, operation, result);
        if (code == no_fault)
            return result;
        // The handler has restored the vectors itself before replying "end the program".
        if (ask_handler(drive, write, code) != hard_retry)
            end_program(exit_hardware_error);
    }
}

}  // namespace dos
