// The C++ side of start-up: the register file's segments, the arguments from the command
// line in the PSP (argv[0] from the environment, as DOS 3 leaves it), the static
// constructors, then main and exit with its result.
#include "dos.h"
#include "dos_internal.h"

int main(int argc, char** argv);

extern "C" {
using Constructor = void (*)();
extern Constructor __init_array_start[], __init_array_end[];
[[noreturn]] void pc_start();
}

namespace {

constexpr int max_arguments = 64;
char program_name[128];
char command_line[128];
char* arguments[max_arguments + 1];

// The program's path after the environment's closing empty string and a count word.
void read_program_name()
{
    Word segment = dos::environment_segment();
    if (segment == 0)
        return;  // no environment: no name either
    Word off = 0;
    while ((peek8(segment, off) != 0 || peek8(segment, Word(off + 1)) != 0) &&
           off < dos::environment_limit)
        ++off;
    off = Word(off + 4);
    std::size_t n = 0;
    for (; n + 1 < sizeof program_name; ++n) {
        Byte c = peek8(segment, Word(off + n));
        if (c == 0)
            break;
        program_name[n] = char(c);
    }
    program_name[n] = '\0';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits the command line at blanks; a double quote groups blanks into an argument.
int split_command_line()
{
    Byte length = peek8(pc_psp_segment, 0x80);
    if (length > 127)
        length = 127;
    for (Byte i = 0; i < length; ++i)
        command_line[i] = char(peek8(pc_psp_segment, Word(0x81 + i)));
    command_line[length] = '\0';
    int argc = 0;
    arguments[argc++] = program_name;
    char* p = command_line;
    while (argc < max_arguments) {
        while (is_blank(*p))
            ++p;
        if (*p == '\0' || *p == '\r')
            break;
        arguments[argc++] = p;
        char* out = p;
        bool quoted = false;
        for (; *p && *p != '\r' && (quoted || !is_blank(*p)); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                *out++ = *p;
        }
        bool end = *p == '\0' || *p == '\r';
        *out = '\0';
        if (end)
            break;
        ++p;
    }
    arguments[argc] = nullptr;
    return argc;
}

}  // namespace

void pc_start()
{
    cpu.ds = cpu.es = program_data_segment;
    read_program_name();
    int argc = split_command_line();
    for (Constructor* c = __init_array_start; c != __init_array_end; ++c)
        (*c)();
    dos::exit(main(argc, arguments));
}
