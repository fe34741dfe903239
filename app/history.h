// The history file: its readers and writers.
#pragma once

#include <cstdint>

#include "dos.h"

constexpr const char* history_file = "C:\\TAVO.DAT";
constexpr const char* history_temp_file = "C:\\TAVO.TMP";

// Opens `name` in text mode ("r" or "w"); prints the open error and exits with code 4.
dos::File* open_or_exit(const char* name, const char* mode);
void record_directory(const char* start);
std::int16_t go_back(char* changer);
