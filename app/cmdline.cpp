// The program's entry point: banner, the current directory at start, the command line
// turned into one command, and the dispatch of that command.
#include "cmdline.h"

#include <cstring>

#include "ascii.h"
#include "change.h"
#include "dos.h"
#include "history.h"
#include "outcome.h"
#include "select.h"
#include "ui_start.h"

char start_directory[directory_size];

namespace {

#define TAVO_USAGE_TEXT                                                                            \
    "\n\n\t\tTAVO: change to a drive and directory and back.  Free program.\n\n"                   \
    "Usage: TAVO [/C:prog] {path | /A | /B | /S}\n\n"                                              \
    "path\t\tChange to this drive and directory; store current path\n"                             \
    "/C:prog\t\tUse 'prog' to switch to 'path'\n"                                                  \
    "/A\t\tAdd current path to the data file\n"                                                    \
    "/B\t\tMove back to the previous drive/directory\n"                                            \
    "/S\t\tSelect a previous drive/directory from a list\n"                                        \
    "\n"                                                                                           \
    "For more information, see TAVO.TXT among the program's documentation\n"

// FNV-1a over the bytes of a text.
constexpr std::uint32_t checksum(const char* text)
{
    std::uint32_t hash = 2166136261u;
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
    return hash;
}

// Written down once the text was final: a change to the text must change this number too.
constexpr std::uint32_t usage_checksum = 0x3147c46cu;
static_assert(checksum(TAVO_USAGE_TEXT) == usage_checksum,
              "the usage text and its checksum differ");

std::int16_t raise(std::int16_t command, std::int16_t rank)
{
    return rank > command ? rank : command;
}

// The argument that `text`, a pointer into one of them, lies in.
const char* argument_holding(int argc, char** argv, const char* text)
{
    for (int i = 1; i < argc; ++i)
        if (text >= argv[i] && text <= argv[i] + std::strlen(argv[i]))
            return argv[i];
    return "";
}

}  // namespace

const char banner[] = "TAVO " TAVO_VERSION " - change drive and directory, and back again";

// In writable memory, as the program image holds it, so that damage to it is seen.
char usage_text[] = TAVO_USAGE_TEXT;

bool usage_intact() { return checksum(usage_text) == usage_checksum; }

std::int16_t parse_command_line(int argc, char** argv, char** changer, char** target)
{
    if (!usage_intact())
        return parse_corrupted;
    if (argc > 1 && std::strcmp(argv[1], "/?") == 0) {
        dos::printf("%s", usage_text);
        return parse_usage_shown;
    }
    std::int16_t command = command_change;
    for (int i = 1; i < argc; ++i) {
        char* segment = argv[i];
        if (*segment != '/') {
            *target = segment;  // the last path given wins
            segment = std::strchr(segment, '/');
        }
        while (segment) {
            switch (ascii_upper(segment[1])) {
            case 'A': command = raise(command, command_add); break;
            case 'B': command = raise(command, command_back); break;
            case 'S': command = raise(command, command_select); break;
            case 'C': {
                char* name = segment + 2;
                while (*name == ':')
                    ++name;
                *changer = name;
                break;
            }
            default: return std::int16_t(-i);
            }
            segment = std::strchr(segment + 2, '/');
        }
    }
    if (*target)
        if (char* slash = std::strchr(*target, '/'))
            *slash = '\0';
    if (*changer)
        if (char* slash = std::strchr(*changer, '/'))
            *slash = '\0';
    return command;
}

void tavo_main(int argc, char** argv)
{
    dos::printf("%s", banner);
    ui_init();
    if (!dos::_getcwd(start_directory, sizeof start_directory))
        fail(exit_cannot_change, "\n\n*** Could not read current directory ***\n");
    if (argc == 1) {
        dos::printf("\nCurrent directory is %s", start_directory);
        dos::exit(exit_success);
    }
    char* changer = nullptr;
    char* target = nullptr;
    std::int16_t result = parse_command_line(argc, argv, &changer, &target);
    switch (result) {
    case command_change:
        if (!target)  // a path-changer and nothing to hand it
            fail(exit_bad_input, "\n\n*** Bad input: %s ***\n",
                 argument_holding(argc, argv, changer));
        change_directory(changer, target);
        record_directory(start_directory);
        break;
    case command_add:
        dos::printf("\nAdded directory %s to %s", start_directory, history_file);
        record_directory(start_directory);
        break;
    case command_back: go_back(changer); break;
    case command_select: select_directory(changer); break;
    case parse_usage_shown: dos::exit(exit_usage);
    case parse_corrupted: fail(exit_bad_header, "\n\n\t\t\t*** Program corrupted ***\n");
    default: {
        // The 16-bit result names arguments up to 32767; beyond that no argument is named.
        int index = -result;
        fail(exit_bad_input, "\n\n*** Bad input: %s ***\n",
             index >= 1 && index < argc ? argv[index] : "");
    }
    }
    dos::exit(exit_success);
}
