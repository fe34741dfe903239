// The critical-error interface (INT 24h): host faults met by a DOS call become calls of the
// installed handler with the drive, the read/write bit and the DOS error code; the reply
// unwinds to the failing call, which retries or ends the program.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "dos.h"
#include "drives.h"
#include "emulated.h"

namespace dos {
namespace {

constexpr unsigned no_fault = 0xFFFF;  // an ordinary error, not a critical one

HardErrorHandler hard_error_handler = nullptr;

bool root_missing(int drive)
{
    std::string root = drive_root(drive);
    if (root.empty())
        return false;
    int saved_errno = errno;
    struct stat st;
    bool missing = ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    errno = saved_errno;
    return missing;
}

bool marked_read_only(int drive)
{
    if (drive < 1 || drive > 26)
        return false;
    const char root[] = {char('A' + drive - 1), ':', '\\', '\0'};
    int saved_error = last_error;
    Resolved place;
    bool read_only = resolve(root, place) && place.read_only;
    last_error = saved_error;
    return read_only;
}

// The critical-error code of a failed host operation, or no_fault for an ordinary error
// (EACCES and ENOSPC among them).
unsigned fault_code(int drive, bool write, int host_error)
{
    if (root_missing(drive))
        return critical_not_ready;
    switch (host_error) {
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ESTALE: return critical_not_ready;
    case EROFS: return critical_write_protect;
    case EIO: return write ? critical_write_fault : critical_read_fault;
    default: return no_fault;
    }
}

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
        unsigned code = no_fault;
        int result = 0;
        if (write && marked_read_only(drive) && !root_missing(drive)) {
            code = critical_write_protect;
            result = -1;
            errno = EROFS;
        } else {
            result = operation();
            if (result < 0)
                code = fault_code(drive, write, errno);
        }
        if (code == no_fault)
            return result;
        // The handler has restored the vectors itself before replying "end the program".
        if (ask_handler(drive, write, code) != hard_retry)
            end_program(exit_hardware_error);
    }
}

}  // namespace dos
