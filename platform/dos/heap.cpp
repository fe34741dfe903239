// The program's heap. Allocation can be made to fail at a chosen call, so that every
// "out of memory" path of the library can be tested.
#include <cstdlib>

#include "dos.h"
#include "emulated.h"

namespace dos {
namespace {
int fail_countdown = 0;

bool this_one_fails()
{
    if (fail_countdown == 0)
        return false;
    return --fail_countdown == 0;
}
}  // namespace

void heap_fail_at(int n) { fail_countdown = n < 0 ? 0 : n; }

void* malloc(std::size_t bytes) { return this_one_fails() ? nullptr : std::malloc(bytes); }

void* calloc(std::size_t count, std::size_t bytes)
{
    return this_one_fails() ? nullptr : std::calloc(count, bytes);
}

void free(void* block) { std::free(block); }

}  // namespace dos
