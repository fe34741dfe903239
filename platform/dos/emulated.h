// What a DOS over a host provides beside dos.h (the emulated DOS, and DOS over Windows in
// platform/win), for its own services and for the tests: the host operation of a DOS call
// put through the critical-error handler, and failures of the heap on demand. DOS on a real
// PC has neither, so a file above DOS that needed one would not compile there; it does not
// see this folder here either.
#pragma once

#include <functional>

#include "dos.h"

namespace dos {

// Runs the host operation of one DOS call on `drive` (1 = A). A device fault (missing
// drive root, read-only drive or EROFS on a write, EIO) is put to the critical-error
// handler; Retry runs the operation again. Returns what the operation last returned.
// The operation reports a failure with a negative result and the host error in errno; a
// failure while the drive's root is missing is "not ready" whatever errno says. A write on
// a drive marked read-only is refused before the operation runs.
int device_call(int drive, bool write, const std::function<int()>& operation);
// What _hardresume unwinds with to the failing device_call; a test that calls a handler
// directly catches it to see the reply.
struct HardResume {
    int reply;
};

// Tests: the n-th allocation from now fails (1 = the next one); 0 turns failures off.
void heap_fail_at(int n);

}  // namespace dos
