// What a DOS over a host supplies under the code the two such DOSes share (the emulated DOS
// in this folder, DOS over Windows in platform/win): critical_handler.cpp puts a fault to
// the program's handler and exit_routines.cpp runs the exit routines; what a fault is on
// the host, and how the process ends, are each back end's own.
#pragma once

#include <functional>

namespace dos {

// The critical-error code of an ordinary error, which goes to the caller as it is.
constexpr unsigned no_fault = 0xFFFF;

// Runs the host operation of one DOS call on `drive` (1 = A) once, leaving what it returned
// in `result`. Returns the critical-error code of its failure, or no_fault, with the host
// error of an ordinary failure left as the operation left it.
unsigned device_attempt(int drive, bool write, const std::function<int()>& operation,
                        int& result);

// The end of every way out (exit after the exit routines, end_program without them): the
// screen given back, the hand-off written, the process ended with `code`.
[[noreturn]] void finish(int code);

}  // namespace dos
