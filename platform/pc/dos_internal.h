// Inside the DOS back end: the INT 21h call and what the start-up code leaves.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "machine.h"

namespace dos {

// INT 21h with `cpu`; DS and ES are put back to the program's segment afterwards. On carry
// sets last_error from AX and returns false. When the critical-error handler chose "Exit
// program" during the call, the program ends here.
bool int21();
// The same, with DS:DX pointing at `path`.
bool int21_path(Word ax, const char* path);

// Offset of a program object in the data segment.
inline Word near_offset(const void* pointer)
{
    return Word(reinterpret_cast<std::uintptr_t>(pointer));
}

// The room given to a DOS function that fills a buffer with no length said (the current
// directory, 47h; the true name, 60h): the longest path any DOS returns (260, with long
// names), and then some.
constexpr std::size_t dos_answer_bytes = 272;
// Whether a string DOS wrote into a buffer of dos_answer_bytes ends inside it.
inline bool answer_ended(const char* answer)
{
    for (std::size_t i = 0; i < dos_answer_bytes; ++i)
        if (answer[i] == '\0')
            return true;
    return false;
}

// Writes `bytes` to a DOS handle, a line end becoming CR LF when `text` is set.
bool write_handle(Word handle, const char* data, std::size_t bytes, bool text);
// Formats into a buffer of 512 bytes and writes the text to a handle: printf and fprintf to
// standard output and standard error. Returns the formatted length, or -1.
int write_formatted(Word handle, const char* format, va_list args);

// Runs the exit routines once (exit and the INT 23h exit), flushing nothing: streams are
// written through at every fputs.
void run_exit_routines();

}  // namespace dos

extern "C" Word pc_psp_segment;
extern "C" Word pc_code_segment;

namespace dos {

// The segment of the program's environment (PSP:2Ch), 0 when it has none.
inline Word environment_segment() { return peek16(pc_psp_segment, 0x2C); }
// An environment is at most 32 KiB: a scan for its end stops there.
constexpr Word environment_limit = 0x7FFF;

}  // namespace dos
