// spawnlp: the program search as the DOS command interpreter does it (the current
// directory first, then each PATH entry; a name without an extension as .COM, then .EXE;
// a name with another extension is not started),
// and the start through EXEC (function 4B00h) with the exit code from function 4Dh. The
// start-up code has already shrunk the program's memory block, so the child finds the
// memory above it free.
#include <cstdarg>
#include <cstring>

#include "dos.h"
#include "dos_internal.h"

namespace dos {

namespace {

constexpr std::size_t path_bytes = 128;
constexpr std::size_t tail_bytes = 126;  // the command line at PSP:0081h, CR excluded

// The EXEC parameter block (function 4B00h).
struct [[gnu::packed]] ExecBlock {
    Word environment;  // 0: a copy of this program's
    Word tail_offset, tail_segment;
    Word fcb1_offset, fcb1_segment;
    Word fcb2_offset, fcb2_segment;
};
static_assert(sizeof(ExecBlock) == 14);

// The value of `name` in the environment, copied into `value`; false when it is not set.
bool environment_value(const char* name, char* value, std::size_t size)
{
    Word segment = environment_segment();
    if (segment == 0)
        return false;  // no environment
    std::size_t length = std::strlen(name);
    Word off = 0;
    while (peek8(segment, off) != 0 && off < environment_limit) {
        bool match = true;
        for (std::size_t i = 0; i < length && match; ++i)
            match = peek8(segment, Word(off + i)) == Byte(name[i]);
        match = match && peek8(segment, Word(off + length)) == '=';
        Word start = Word(off + length + 1);
        while (peek8(segment, off) != 0)
            ++off;
        ++off;
        if (!match)
            continue;
        std::size_t n = 0;
        for (Word p = start; peek8(segment, p) != 0 && n + 1 < size; ++p)
            value[n++] = char(peek8(segment, p));
        value[n] = '\0';
        return true;
    }
    return false;
}

bool is_file(const char* path)
{
    if (access(path, 0) != 0)
        return false;
    return !(cpu.cx & 0x10);  // attributes from the test: not a directory
}

// The extension of the last name of `name` (from its dot), or null when it has none.
const char* extension_of(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    return std::strchr(base, '.');
}

// EXEC starts whatever it is given, and a file that is not an MZ image is run as a .COM
// image: a batch or text file would run as machine code. Only .COM and .EXE are started.
bool can_start(const char* extension)
{
    if (std::strlen(extension) != 4)
        return false;
    char upper[5];
    for (int i = 0; i < 5; ++i)
        upper[i] = extension[i] >= 'a' && extension[i] <= 'z' ? char(extension[i] - 32)
                                                                 : extension[i];
    return std::strcmp(upper, ".COM") == 0 || std::strcmp(upper, ".EXE") == 0;
}

// Tries `directory` + `name` (+ .COM, .EXE); the found path in `found`.
bool try_in(const char* directory, const char* name, char* found)
{
    std::size_t length = std::strlen(directory);
    if (length + 1 + std::strlen(name) + 4 >= path_bytes)
        return false;
    std::strcpy(found, directory);
    if (length && found[length - 1] != '\\' && found[length - 1] != ':')
        std::strcat(found, "\\");
    std::strcat(found, name);
    if (extension_of(name))
        return is_file(found);
    std::size_t end = std::strlen(found);
    for (const char* extension : {".COM", ".EXE"}) {
        std::strcpy(found + end, extension);
        if (is_file(found))
            return true;
    }
    return false;
}

bool find_program(const char* name, char* found)
{
    if (try_in("", name, found))  // the name as given, or in the current directory first
        return true;
    if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':'))
        return false;  // a name with a directory or a drive is not searched along PATH
    char path[256];
    if (!environment_value("PATH", path, sizeof path))
        return false;
    for (char* entry = path; *entry;) {
        char* end = entry + std::strcspn(entry, ";");
        bool last = *end == '\0';
        *end = '\0';
        if (*entry && try_in(entry, name, found))
            return true;
        if (last)
            break;
        entry = end + 1;
    }
    return false;
}

}  // namespace

int spawnlp(int, const char* name, ...)
{
    char tail[1 + tail_bytes + 2] = {0};
    va_list args;
    va_start(args, name);
    va_arg(args, const char*);  // argv[0]: the child's own name
    std::size_t length = 0;
    bool fits = true;
    while (const char* argument = va_arg(args, const char*)) {
        std::size_t n = std::strlen(argument);
        if (length + 1 + n > tail_bytes) {
            fits = false;
            break;
        }
        tail[1 + length++] = ' ';
        std::memcpy(tail + 1 + length, argument, n);
        length += n;
    }
    va_end(args);
    char program[path_bytes];
    const char* extension = extension_of(name);
    if (!fits || (extension && !can_start(extension))) {
        last_error = error_file_not_found;
        return -1;
    }
    if (!find_program(name, program))
        return -1;
    tail[0] = char(length);
    tail[1 + length] = '\r';
    ExecBlock block{0,    near_offset(tail), program_data_segment, 0x5C, pc_psp_segment,
                    0x6C, pc_psp_segment};
    cpu.bx = near_offset(&block);
    if (!int21_path(0x4B00, program))
        return -1;
    cpu.ax = 0x4D00;
    int21();
    return low_byte(cpu.ax);
}

}  // namespace dos
