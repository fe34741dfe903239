// The program's entry point and its command line.
#pragma once

#include <cstdint>

// A DOS path buffer: a drive, a directory of up to 127 characters (a PC stands no deeper
// than it can name) and the NUL. Every directory the program holds is this size.
constexpr int directory_size = 128;

// The current drive and directory when the program started: the previous directory
// that a recording stores.
extern char start_directory[directory_size];

enum Command : std::int16_t {
    command_change = 1,
    command_add = 2,
    command_back = 3,
    command_select = 4
};
// The switches of the usage text, as they are typed (the parser takes the letters in either
// case; the path-changer follows /C:).
constexpr const char* command_switches[] = {"/A", "/B", "/S", "/C:", "/?"};
constexpr std::int16_t parse_usage_shown = 5;
constexpr std::int16_t parse_corrupted = 6;

// The start-up banner, naming the program and its version (the build's project version).
extern const char banner[];

// The usage text as the program holds it, and whether it is still as it was built.
extern char usage_text[];
bool usage_intact();

std::int16_t parse_command_line(int argc, char** argv, char** changer, char** target);
[[noreturn]] void tavo_main(int argc, char** argv);
