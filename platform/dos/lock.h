// Inside the DOS layer: the setting of the directory locks' wait (lock.cpp).
#pragma once

namespace dos {

// TAVO_LOCK_WAIT: how long a lock another run holds is waited for, in milliseconds. A
// whole number in decimal digits, from 0 (no wait) to the largest; leading zeros count for
// nothing ("0300" is 300). Unset or empty: the default, understood.
constexpr long lock_wait_default_ms = 5000;
constexpr long lock_wait_largest_ms = 999999999;  // about 11.5 days
struct LockWait {
    long ms;          // the wait to use: the default for a value not understood
    bool understood;  // false: malformed or above the largest (the run says so)
};
LockWait lock_wait_from(const char* text);

}  // namespace dos
