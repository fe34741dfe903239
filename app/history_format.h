// The history file's format: the pieces of the rewrites, on open streams. They print
// nothing and never exit; the swap around them is history.cpp's.
#pragma once

#include "dos.h"

constexpr int history_max_entries = 23;
constexpr int history_line_size = 129;  // line buffer: 128 characters, line end included, and a NUL
constexpr int history_target_size = 130;  // what rewrite_back gives the line /B goes to

// Whether `line`, as read, is a history header: one or two numbers, blanks around them.
bool is_history_header(const char* line);

// Reads a signed decimal number at `text`: leading blanks, a sign, digits up to the first
// character that cannot continue it. Moves `text` past it; false when there is none.
// Numbers beyond the range of int are taken as its nearest end.
bool parse_history_number(const char*& text, int& value);

// A reader of the directories a history holds, most recent first, on a stream open for
// reading at its start: each line after the header as read (pieces of a longer line one by
// one), without its line end; empty lines are passed over. It neither locks nor restores:
// for a reader that must not wait, write or end the program (the shells' completion).
struct HistoryReader {
    dos::File* file;
    bool past_header = false;
};
// The next directory into `line`; false at the end.
bool next_history_directory(HistoryReader& reader, char (&line)[history_line_size]);

// 1 when the stream holds a header and at least as many directory lines as its count says
// (at most 23); 0 when it does not; -1 when it cannot be read.
int history_complete(dos::File* file);

enum RewriteOutcome : int {
    rewrite_done,           // the new file is written
    rewrite_unchanged,      // the new directory heads the history: nothing to write
    rewrite_no_header,      // the old file has no header line
    rewrite_no_first_line,  // the old file has no first directory line
    rewrite_short,          // fewer directory lines than the count (/B); the new file is written
    rewrite_read_failed,    // the old file could not be read
    rewrite_write_failed,   // the new file could not be written
};

// The recording: puts `new_line` (and `start_line` when it differs) on top of the old
// history. Both texts end with a line end and are compared with one.
RewriteOutcome rewrite_record(dos::File* old_file, dos::File* new_file, const char* start_line,
                              const char* new_line);
// /B: advances the back position and copies the lines; `target` (history_target_size
// bytes) receives the line that the new position names, as read, or stays empty.
RewriteOutcome rewrite_back(dos::File* old_file, dos::File* new_file, char* target);
