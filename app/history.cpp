// The history file C:\TAVO.DAT: recording a change (and /A), stepping back (/B), and the
// swap through C:\TAVO.TMP that every rewrite uses. The file format and the messages are
// those the program always had; what is added keeps the history safe on a host where
// several copies run at once and a run can be killed or meet a full or failing disk:
// - every rewrite holds an exclusive lock on the directory of the history;
// - a failure after the swap puts the old content back before the message is printed;
// - a C:\TAVO.TMP left by an interrupted rewrite is put back when C:\TAVO.DAT is missing
//   or incomplete, instead of being deleted;
// - the new file is forced to the disk before C:\TAVO.TMP is deleted;
// - only "file not found" counts as "no history yet"; any other error is an error;
// - C:\TAVO.DAT and C:\TAVO.TMP must be files: anything else (a directory, a device) is
//   refused before the swap touches it;
// - lines are copied with the length read, so a NUL byte in one cannot cut it short;
// - where C:\TAVO.DAT is redirected (its true name is another file), the rewrite works on
//   that file and keeps its C:\TAVO.TMP beside it, so the redirection stays in place; a
//   file there whose first line is not a header is refused, not taken for a history;
// - the new file of a rewrite has the owner, group and permissions of the old one.
#include "history.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "change.h"
#include "cmdline.h"
#include "dos.h"
#include "outcome.h"

namespace {
constexpr int target_size = 130;

constexpr const char* open_message = "\n\n*** Error %s file %s ***\n";
constexpr const char* rename_message = "\n*** Could not rename old data file: %s ***\n";
constexpr const char* header_message = "\n*** Error in header of %s.  See TAVO.TXT ***\n";
constexpr const char* short_message = "\n\n*** Error in header of %s.  See TAVO.TXT ***\n";
constexpr const char* first_line_message = "\n*** Error in first path line of %s ***\n";
constexpr const char* missing_message = "\n*** The data file %s does not exist ***";
constexpr const char* no_directory_message = "\n\n*** Could not read current directory ***\n";
constexpr const char* kept_message = "*** Old data file kept as %s ***\n";

// The files the swap works on: C:\TAVO.DAT's true name, and C:\TAVO.TMP beside it. Messages
// name them by their fixed names.
constexpr int name_size = directory_size + 4;
char data_name[directory_size];
char temp_name[name_size];

int lock_handle = -1;
// Set from the rename to C:\TAVO.TMP until the rewrite is complete: a failure meanwhile
// puts C:\TAVO.TMP back as C:\TAVO.DAT.
bool swap_in_progress = false;
dos::File* new_history = nullptr;
dos::File* old_history = nullptr;

// Ends the program with a message. During a swap the old content is put back first (the
// rename replaces whatever the new C:\TAVO.DAT holds), so the history is as it was.
[[noreturn]] __attribute__((format(printf, 2, 3))) void give_up(ExitCode code, const char* format,
                                                                ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    bool kept = false;
    if (swap_in_progress) {
        kept = dos::rename(temp_name, data_name) != 0;
        swap_in_progress = false;
    }
    if (new_history)
        dos::fclose(new_history);
    if (old_history)
        dos::fclose(old_history);
    new_history = old_history = nullptr;
    // The old content could not be put back: say where it is rather than imply that the
    // history is as it was. The next run puts it back.
    if (kept)
        std::snprintf(message + std::strlen(message), sizeof message - std::strlen(message),
                      kept_message, history_temp_file);
    fail(code, "%s", message);
}

bool same_ignoring_case(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The fixed name of one of the swap's files, for the messages.
const char* message_name(const char* name)
{
    return name == data_name ? history_file : name == temp_name ? history_temp_file : name;
}

[[noreturn]] void give_up_open(const char* name, bool reading, ExitCode code = exit_cannot_open)
{
    give_up(code, open_message, reading ? "reading" : "writing", message_name(name));
}

// data_name and temp_name from the true name of C:\TAVO.DAT: the temporary file has the
// same name with the extension TMP. False, with last_error set, when it has none.
bool find_history_names()
{
    if (!dos::_truename(history_file, data_name, sizeof data_name))
        return false;
    std::snprintf(temp_name, sizeof temp_name, "%s", data_name);
    char* base = std::strrchr(temp_name, '\\');
    base = base ? base + 1 : temp_name;
    char* dot = std::strrchr(base, '.');
    if (dot && dot != base)  // a name that starts with its only dot has no extension
        *dot = '\0';
    std::strcat(temp_name, ".TMP");
    if (same_ignoring_case(temp_name, data_name))  // the history itself ends in .TMP
        std::snprintf(temp_name, sizeof temp_name, "%s.TMP", data_name);
    return true;
}

// Takes or converts the lock, first finding the files of the swap. When the directory of
// the history cannot be found there is no history either: /B and /S then say so, a
// recording fails as its creation would. Another run holding the lock longer than the
// platform waits is "history busy".
void take_lock(int kind, bool missing_is_an_error)
{
    if (lock_handle >= 0) {
        if (dos::dir_relock(lock_handle, kind) == 0)
            return;
    } else {
        // A redirection that cannot be followed: the history cannot be read.
        bool named = find_history_names();
        if (!named && dos::last_error == dos::error_access_denied)
            give_up_open(history_file, true);
        lock_handle = named ? dos::dir_lock(data_name, kind) : -1;
        if (lock_handle >= 0)
            return;
        bool no_directory = dos::last_error == dos::error_path_not_found ||
                            dos::last_error == dos::error_invalid_drive;
        if (no_directory && missing_is_an_error)
            give_up(exit_bad_input, missing_message, history_file);
    }
    bool busy = dos::last_error == dos::error_lock_violation;
    give_up_open(history_file, kind == dos::lock_shared,
                 busy ? exit_history_busy : exit_cannot_open);
}

void release_lock()
{
    dos::dir_unlock(lock_handle);
    lock_handle = -1;
}

// Whether `name` exists; exits with the open error when the test itself fails, since only
// "file not found" may be taken for a missing file.
bool exists_or_exit(const char* name)
{
    if (dos::access(name, 0) == 0)
        return true;
    if (dos::last_error != dos::error_file_not_found)
        give_up_open(name, true);
    return false;
}

// Exits with the open error unless `name` opens as a file: a directory or a device in its
// place would be renamed away and never come back, or block the reader.
void refuse_unless_file(const char* name)
{
    if (dos::fclose(open_or_exit(name, "r")) != 0)
        give_up_open(name, true);
}

// Whether `line`, as read, is a history header: one or two numbers, blanks around them.
bool is_header(const char* line)
{
    int value;
    if (!parse_history_number(line, value))
        return false;
    parse_history_number(line, value);
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line == '\n' || *line == '\0';
}

// Exits with the open error unless `name` opens as a file and, where C:\TAVO.DAT is
// redirected, begins with a history header: a rewrite never writes a history over another
// kind of file that a link happens to name. An empty file has nothing to lose and is taken
// as the history it names (its rewrite then says what an empty history always says).
void refuse_unless_history(const char* name)
{
    if (same_ignoring_case(data_name, history_file)) {
        refuse_unless_file(name);
        return;
    }
    dos::File* file = open_or_exit(name, "r");
    char line[history_line_size];
    bool has_line = dos::fgets(line, sizeof line, file) != nullptr;
    bool read = !dos::ferror(file);
    bool foreign = has_line && !is_header(line);
    if (dos::fclose(file) != 0 || !read)
        give_up_open(name, true);
    if (foreign) {
        dos::note_foreign_file(name);
        give_up_open(name, true);
    }
}

// Whether the history is missing or holds fewer lines than its header says. Exits with the
// open error when that cannot be told.
bool history_needs_restore()
{
    if (!exists_or_exit(data_name))
        return true;
    dos::File* file = dos::fopen(data_name, "r");
    if (!file) {
        if (dos::last_error == dos::error_file_not_found)
            return true;
        give_up_open(data_name, true);
    }
    int complete = history_complete(file);
    if (dos::fclose(file) != 0 || complete < 0)
        give_up_open(data_name, true);
    return complete == 0;
}

// Needs the exclusive lock. A C:\TAVO.TMP exists only when a rewrite was interrupted: it
// holds the old content, and the only good copy unless the new file was finished.
void recover_interrupted_rewrite()
{
    if (!exists_or_exit(temp_name))
        return;
    refuse_unless_file(temp_name);
    if (history_needs_restore()) {
        if (dos::rename(temp_name, data_name) != 0)
            give_up(exit_cannot_change, rename_message, history_file);
        // Through a link, the copy put back is what the link now names: it must be a file
        // the link may name (another user's copy beside the target is not), else it goes
        // back where it was.
        char check[directory_size];
        if (!same_ignoring_case(data_name, history_file) &&
            !dos::_truename(history_file, check, sizeof check)) {
            dos::rename(data_name, temp_name);
            give_up_open(history_file, true);
        }
    } else {
        dos::remove(temp_name);
    }
}

// Moves the history to C:\TAVO.TMP and opens the new file and the old content. A leftover
// C:\TAVO.TMP has already been dealt with under the same lock (recover_interrupted_rewrite).
void swap_history()
{
    refuse_unless_history(data_name);
    if (dos::rename(data_name, temp_name) != 0)
        give_up(exit_cannot_change, rename_message, history_file);
    swap_in_progress = true;
    // The new file has the old one's owner, group and permissions from the start.
    new_history = dos::fcreate_as(data_name, temp_name);
    if (!new_history)
        give_up_open(data_name, false);
    old_history = open_or_exit(temp_name, "r");
}

// Closes both streams of the swap; a failure (or a new file that was not written whole)
// gives up with the old history put back.
void close_swap_files(bool new_written)
{
    bool written = dos::fclose(new_history) == 0 && new_written;
    new_history = nullptr;
    if (!written)
        give_up_open(data_name, false);
    bool read = dos::fclose(old_history) == 0;
    old_history = nullptr;
    if (!read)
        give_up_open(temp_name, true);
}

// Makes the new file durable, then drops the old content. Any failure puts it back.
void finish_swap()
{
    close_swap_files(dos::_commit(new_history) == 0);
    if (dos::remove(temp_name) != 0)
        give_up_open(temp_name, false);
    swap_in_progress = false;
}

[[noreturn]] void give_up_rewrite(RewriteOutcome outcome)
{
    switch (outcome) {
    case rewrite_no_header: give_up(exit_bad_header, header_message, history_file);
    case rewrite_no_first_line: give_up(exit_bad_header, first_line_message, history_file);
    case rewrite_read_failed: give_up_open(temp_name, true);
    default: give_up_open(data_name, false);
    }
}

// The first recording: no swap, nothing to restore; a failed write leaves no file.
void create_history(const char* new_directory, const char* start)
{
    bool differs = std::strcmp(new_directory, start) != 0;
    dos::File* file = open_or_exit(data_name, "w");
    bool written = dos::fprintf(file, "%d %d\n", differs ? 2 : 1, 1) >= 0;
    written = written && dos::fputs(new_directory, file) >= 0 && dos::fputs("\n", file) >= 0;
    if (differs)
        written = written && dos::fputs(start, file) >= 0 && dos::fputs("\n", file) >= 0;
    written = dos::_commit(file) == 0 && written;
    written = dos::fclose(file) == 0 && written;
    if (!written) {
        dos::remove(data_name);
        give_up_open(data_name, false);
    }
}

// `text` with a line end appended, in a buffer of 129 bytes.
void with_line_end(char (&line)[directory_size + 1], const char* text)
{
    std::snprintf(line, sizeof line, "%.*s\n", directory_size - 1, text);
}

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
            std::snprintf(target, target_size, "%s", line.text);
    }
    if (!written)
        return rewrite_write_failed;
    if (dos::ferror(old_file))
        return rewrite_read_failed;
    return copied < count ? rewrite_short : rewrite_done;
}

dos::File* open_or_exit(const char* name, const char* mode)
{
    dos::File* file = dos::fopen(name, mode);
    if (!file)
        give_up_open(name, mode[0] == 'r');
    return file;
}

void history_begin_read()
{
    take_lock(dos::lock_exclusive, true);
    recover_interrupted_rewrite();
    take_lock(dos::lock_shared, true);
}

void history_end_read() { release_lock(); }

void record_directory(const char* start)
{
    char new_directory[directory_size];
    if (!dos::_getcwd(new_directory, sizeof new_directory))
        fail(exit_cannot_change, "%s", no_directory_message);
    take_lock(dos::lock_exclusive, false);
    recover_interrupted_rewrite();
    if (!exists_or_exit(history_file)) {
        create_history(new_directory, start);
        release_lock();
        return;
    }
    swap_history();
    char start_line[directory_size + 1];
    char new_line[directory_size + 1];
    with_line_end(start_line, start);
    with_line_end(new_line, new_directory);
    RewriteOutcome outcome = rewrite_record(old_history, new_history, start_line, new_line);
    if (outcome == rewrite_unchanged) {
        // The history stays byte for byte: the old content goes back in place of the new,
        // empty file (one rename, so C:\TAVO.DAT is never missing). Errors are reported, not
        // ignored: a failed rename leaves the history in C:\TAVO.TMP for the next run.
        close_swap_files(true);
        swap_in_progress = false;
        if (dos::rename(temp_name, data_name) != 0)
            fail(exit_cannot_change, rename_message, history_file);
    } else if (outcome == rewrite_done) {
        finish_swap();
    } else {
        give_up_rewrite(outcome);
    }
    release_lock();
}

std::int16_t go_back(char* changer)
{
    take_lock(dos::lock_exclusive, true);
    recover_interrupted_rewrite();
    if (!exists_or_exit(history_file))
        give_up(exit_bad_input, missing_message, history_file);
    swap_history();
    char target[target_size];
    RewriteOutcome outcome = rewrite_back(old_history, new_history, target);
    if (outcome != rewrite_done && outcome != rewrite_short)
        give_up_rewrite(outcome);
    finish_swap();
    // Released before the change: a path-changer may be this program, recording in turn.
    release_lock();
    if (outcome == rewrite_short)
        fail(exit_short_history, short_message, history_file);
    target[std::strcspn(target, "\n")] = '\0';
    return change_directory(changer, target);
}
