// The critical-error interface over INT 24h. DOS calls the entry in start.S with the drive
// and the read/write bit in AX and the error code in DI; the program's handler answers
// with _hardresume. Retry goes back to DOS as "retry". "End the program" answers "fail"
// (or "ignore" where DOS does not allow "fail"), so that DOS returns from the failing
// call, and the program then ends at once with status 7 (dos::int21 sees the request),
// without its exit routines. Only where DOS allows neither is it answered "abort", and
// DOS ends the program itself.
#include "dos.h"
#include "dos_internal.h"

extern "C" {
void pc_critical_entry();
[[noreturn]] void pc_critical_resume(int al);
void pc_critical_error(unsigned device_status, unsigned error_code);
}

namespace dos {

extern bool hard_end_requested;

namespace {
HardErrorHandler handler = nullptr;
// The answers to DOS, and the bits of AH that say which of them DOS allows.
constexpr int dos_ignore = 0, dos_retry = 1, dos_abort = 2, dos_fail = 3;
constexpr unsigned allows_fail = 0x08, allows_ignore = 0x20;
unsigned allowed = allows_fail;
}  // namespace

void _harderr(HardErrorHandler routine)
{
    handler = routine;
    InterruptHandler entry;
    entry.segment = pc_code_segment;
    entry.offset = near_offset(reinterpret_cast<const void*>(pc_critical_entry));
    set_vector(0x24, entry);
}

void _hardresume(int reply)
{
    if (reply == hard_retry)
        pc_critical_resume(dos_retry);
    hard_end_requested = true;
    pc_critical_resume(allowed & allows_fail     ? dos_fail
                       : allowed & allows_ignore ? dos_ignore
                                                 : dos_abort);
}

}  // namespace dos

void pc_critical_error(unsigned device_status, unsigned error_code)
{
    // The bits of AH other than the write bit say which area failed and what may be
    // answered; the handler takes the drive and the write bit only.
    dos::allowed = device_status >> 8;
    device_status &= 0x00FF | dos::critical_write_bit;
    if (dos::handler)
        dos::handler(device_status, error_code, nullptr);
    // A handler that returns without a reply ends the program.
    dos::_hardresume(dos::hard_end_program);
}
