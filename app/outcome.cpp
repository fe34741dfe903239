#include "outcome.h"

#include <cstdarg>
#include <cstdio>

#include "dos.h"

void fail(ExitCode code, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    dos::printf("%s", message);
    dos::exit(code);
}
