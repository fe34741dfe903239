// The history file's format, on open streams: its numbers, its completeness and the two
// rewrites (a recording, /B) that copy it line by line. Nothing here prints, exits or
// touches any file but the two streams it is given, so the fuzz target runs it as it is.
#include "history_format.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
int clamp(long long value, int low, int high)
{
    return value < low ? low : value > high ? high : static_cast<int>(value);
}

// The header's numbers; absent ones are 1.
void read_header_numbers(const char* line, int& count, int& position)
{
    count = position = 1;
    if (parse_history_number(line, count))
        parse_history_number(line, position);
}

// A line as read, with its length: a NUL byte read from the file is part of the line, so
// the line is never cut there and the file written has every line its header counts.
struct Line {
    char text[history_line_size];
    std::size_t length = 0;
};

// fgets, and the length read. The buffer is filled with line ends first: fgets stops at the
// first line end it reads and puts a NUL after it, so the first line end in the buffer is
// either the one read (followed by the NUL) or, after a piece or the last line without
// one, the first untouched byte after the NUL; no line end at all means a full piece.
bool read_line(dos::File* file, Line& line)
{
    std::memset(line.text, '\n', sizeof line.text);
    if (!dos::fgets(line.text, sizeof line.text, file))
        return false;
    const char* end = static_cast<const char*>(std::memchr(line.text, '\n', sizeof line.text));
    if (!end)
        line.length = sizeof line.text - 1;
    else if (end + 1 < line.text + sizeof line.text && end[1] == '\0')
        line.length = static_cast<std::size_t>(end - line.text) + 1;
    else
        line.length = static_cast<std::size_t>(end - line.text) - 1;
    return true;
}

Line line_of(const char* text)
{
    Line line;
    line.length = std::strlen(text);
    std::memcpy(line.text, text, line.length + 1);
    return line;
}

bool same_line(const Line& a, const Line& b)
{
    return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
}

bool copy_line(dos::File* to, const Line& line)
{
    return dos::fwrite(line.text, 1, line.length, to) == line.length;
}
}  // namespace

bool is_history_header(const char* line)
{
    int value;
    if (!parse_history_number(line, value))
        return false;
    parse_history_number(line, value);
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line == '\n' || *line == '\0';
}

bool next_history_directory(HistoryReader& reader, char (&line)[history_line_size])
{
    while (dos::fgets(line, sizeof line, reader.file)) {
        const bool header = !reader.past_header;
        reader.past_header = true;
        std::size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\n')
            line[--length] = '\0';
        if (!header && length > 0)
            return true;
    }
    return false;
}

bool parse_history_number(const char*& text, int& value)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    long long magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (*p - '0');
    long long signed_value = negative ? -magnitude : magnitude;
    value = signed_value < INT_MIN   ? INT_MIN
            : signed_value > INT_MAX ? INT_MAX
                                     : static_cast<int>(signed_value);
    text = p;
    return true;
}

int history_complete(dos::File* file)
{
    char line[history_line_size];
    if (!dos::fgets(line, sizeof line, file))
        return dos::ferror(file) ? -1 : 0;
    int count, position;
    read_header_numbers(line, count, position);
    int needed = count < history_max_entries ? count : history_max_entries;
    int lines = 0;
    while (lines < needed && dos::fgets(line, sizeof line, file))
        ++lines;
    if (dos::ferror(file))
        return -1;
    return lines >= needed ? 1 : 0;
}

RewriteOutcome rewrite_record(dos::File* old_file, dos::File* new_file, const char* start_text,
                              const char* new_text)
{
    Line header, first;
    if (!read_line(old_file, header))
        return dos::ferror(old_file) ? rewrite_read_failed : rewrite_no_header;
    int count = 1;
    const char* numbers = header.text;
    parse_history_number(numbers, count);  // the count only: the position is not read
    if (!read_line(old_file, first))
        return dos::ferror(old_file) ? rewrite_read_failed : rewrite_no_first_line;

    const Line start_line = line_of(start_text), new_line = line_of(new_text);
    const Line* on_top[2] = {&new_line, nullptr};
    int top_count = 1;
    if (!same_line(start_line, first) && !same_line(start_line, new_line)) {
        on_top[1] = &start_line;
        top_count = 2;
    } else if (same_line(new_line, first)) {
        return rewrite_unchanged;
    }
    // Kept: a count below 1 restarts the count, although the old lines are still copied.
    long long new_count = count < 1 ? top_count : static_cast<long long>(count) + top_count;
    bool written =
        dos::fprintf(new_file, "%d %d\n", clamp(new_count, 1, history_max_entries), 1) >= 0;
    for (int i = 0; i < top_count; ++i)
        written = written && copy_line(new_file, *on_top[i]);
    written = written && copy_line(new_file, first);
    int lines = top_count + 1;
    Line line;
    while (written && lines < history_max_entries && read_line(old_file, line)) {
        written = copy_line(new_file, line);
        ++lines;
    }
    if (!written)
        return rewrite_write_failed;
    return dos::ferror(old_file) ? rewrite_read_failed : rewrite_done;
}

RewriteOutcome rewrite_back(dos::File* old_file, dos::File* new_file, char* target)
{
    Line line;
    target[0] = '\0';
    if (!read_line(old_file, line))
        return dos::ferror(old_file) ? rewrite_read_failed : rewrite_no_header;
    int count, position;
    read_header_numbers(line.text, count, position);
    count = clamp(count, 1, history_max_entries);
    position = clamp(position, 1, count);
    position = position == count ? 1 : position + 1;
    bool written = dos::fprintf(new_file, "%d %d\n", count, position) >= 0;
    int copied = 0;
    while (written && copied < count && read_line(old_file, line)) {
        written = copy_line(new_file, line);
        if (++copied == position)
            std::snprintf(target, history_target_size, "%s", line.text);
    }
    if (!written)
        return rewrite_write_failed;
    if (dos::ferror(old_file))
        return rewrite_read_failed;
    return copied < count ? rewrite_short : rewrite_done;
}

