// The history file: its readers and writers.
#pragma once

#include <cstdint>

#include "dos.h"
#include "history_format.h"

constexpr const char* history_file = "C:\\TAVO.DAT";
constexpr const char* history_temp_file = "C:\\TAVO.TMP";

// Opens `name` in text mode ("r" or "w"); prints the open error and exits with code 4.
// During a rewrite the old content is put back first.
dos::File* open_or_exit(const char* name, const char* mode);
void record_directory(const char* start);
std::int16_t go_back(char* changer);

// Readers that do not rewrite (/S) read the history between these two calls: the first
// puts back the content of an interrupted rewrite, then holds a shared lock so that no
// rewrite runs meanwhile; it prints the open error and exits with code 4 when the lock
// cannot be taken. Hold it only while reading, not while waiting for the user.
void history_begin_read();
void history_end_read();
