#include "outcome.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "dos.h"

void fail(ExitCode code, const char* format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // Sized to the message: a bad argument is shown whole, however long.
    std::vector<char> message(length > 0 ? std::size_t(length) + 1 : 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    dos::printf("%s", message.data());
    dos::exit(code);
}
