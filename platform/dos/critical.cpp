// Placeholder until the critical-error handler lands: device faults are plain failures.
#include "dos.h"

namespace dos {
namespace {
HardErrorHandler hard_error_handler = nullptr;
}

void _harderr(HardErrorHandler handler) { hard_error_handler = handler; }

void _hardresume(int reply) { end_program(reply == hard_end_program ? hard_error_exit_status : 0); }

int device_call(int, bool, const std::function<int()>& operation) { return operation(); }

}  // namespace dos
