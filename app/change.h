// Making a target drive and directory current, directly or through a path-changer.
#pragma once

#include <cstdint>

// Returns 0 after the change; prints a message and exits with code 3 on failure.
std::int16_t change_directory(char* changer, char* target);
// Where the last component of `path` begins.
const char* path_tail(const char* path);
