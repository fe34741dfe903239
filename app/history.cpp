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

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "change.h"
#include "cmdline.h"
#include "dos.h"
#include "outcome.h"

namespace {
constexpr const char* open_message = "\n\n*** Error %s file %s ***\n";
constexpr const char* rename_message = "\n*** Could not rename old data file: %s ***\n";
constexpr const char* header_message = "\n*** Error in header of %s.  See TAVO.TXT ***\n";
constexpr const char* short_message = "\n\n*** Error in header of %s.  See TAVO.TXT ***\n";
constexpr const char* first_line_message = "\n*** Error in first path line of %s ***\n";
constexpr const char* missing_message = "\n*** The data file %s does not exist ***";
constexpr const char* no_directory_message = "\n\n*** Could not read current directory ***\n";
constexpr const char* kept_message = "*** Old data file kept as %s ***\n";

constexpr int name_size = directory_size + 4;

// A rewrite of the history, or a read under its lock: the files the swap works on, the lock
// on their directory and the swap's two streams. There is one, which every way out
// (give_up) finds, so that a failure anywhere puts the old content back first.
struct Swap {
    // C:\TAVO.DAT's true name, and C:\TAVO.TMP beside it. Messages name them by their
    // fixed names.
    char data_name[directory_size];
    char temp_name[name_size];
    int lock_handle = -1;
    // Set from the rename to C:\TAVO.TMP until the rewrite is complete: a failure meanwhile
    // puts C:\TAVO.TMP back as C:\TAVO.DAT.
    bool in_progress = false;
    dos::File* new_file = nullptr;
    dos::File* old_file = nullptr;

    // Moves the history to C:\TAVO.TMP and opens the new file and the old content.
    void begin();
    // Makes the new file durable, then drops the old content. Any failure puts it back.
    void commit();
    // Closes the streams and puts the old content back (the rename replaces whatever the
    // new C:\TAVO.DAT holds); false when it could not be put back.
    bool abort();
    // Nothing was written: the old content goes back in place of the new, empty file.
    void keep_old();
    void close_files(bool new_written);
};
Swap swap;

// Ends the program with a message. During a swap the old content is put back first, so the
// history is as it was.
[[noreturn]] __attribute__((format(printf, 2, 3))) void give_up(ExitCode code, const char* format,
                                                                ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    bool kept = !swap.abort();
    // The old content could not be put back: say where it is rather than imply that the
    // history is as it was. The next run puts it back.
    if (kept)
        std::snprintf(message + std::strlen(message), sizeof message - std::strlen(message),
                      kept_message, history_temp_file);
    fail(code, "%s", message);
}

// ASCII on purpose: it compares the history's own names, whose only letters told apart by
// case are those of the fixed names TAVO.DAT and .TMP; no code-page letter folds to them.
bool same_ignoring_ascii_case(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b))
            return false;
    return *a == *b;
}

// The fixed name of one of the swap's files, for the messages.
const char* message_name(const char* name)
{
    return name == swap.data_name   ? history_file
           : name == swap.temp_name ? history_temp_file
                                    : name;
}

[[noreturn]] void give_up_open(const char* name, bool reading, ExitCode code = exit_cannot_open)
{
    give_up(code, open_message, reading ? "reading" : "writing", message_name(name));
}

// data_name and temp_name from the true name of C:\TAVO.DAT: the temporary file has the
// same name with the extension TMP. False, with last_error set, when it has none.
bool find_history_names()
{
    if (!dos::_truename(history_file, swap.data_name, sizeof swap.data_name))
        return false;
    std::snprintf(swap.temp_name, sizeof swap.temp_name, "%s", swap.data_name);
    char* base = std::strrchr(swap.temp_name, '\\');
    base = base ? base + 1 : swap.temp_name;
    char* dot = std::strrchr(base, '.');
    if (dot && dot != base)  // a name that starts with its only dot has no extension
        *dot = '\0';
    std::strcat(swap.temp_name, ".TMP");
    if (same_ignoring_ascii_case(swap.temp_name,
                                 swap.data_name))  // the history itself ends in .TMP
        std::snprintf(swap.temp_name, sizeof swap.temp_name, "%s.TMP", swap.data_name);
    return true;
}

// Takes or converts the lock, first finding the files of the swap. When the directory of
// the history cannot be found there is no history either: /B and /S then say so, a
// recording fails as its creation would. Another run holding the lock longer than the
// platform waits is "history busy".
void take_lock(int kind, bool missing_is_an_error)
{
    if (swap.lock_handle >= 0) {
        if (dos::dir_relock(swap.lock_handle, kind) == 0)
            return;
    } else {
        // A redirection that cannot be followed: the history cannot be read.
        bool named = find_history_names();
        if (!named && dos::last_error == dos::error_access_denied)
            give_up_open(history_file, true);
        swap.lock_handle = named ? dos::dir_lock(swap.data_name, kind) : -1;
        if (swap.lock_handle >= 0)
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
    dos::dir_unlock(swap.lock_handle);
    swap.lock_handle = -1;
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

// Exits with the open error unless `name` opens as a file and, where C:\TAVO.DAT is
// redirected, begins with a history header: a rewrite never writes a history over another
// kind of file that a link happens to name. An empty file has nothing to lose and is taken
// as the history it names (its rewrite then says what an empty history always says).
void refuse_unless_history(const char* name)
{
    if (same_ignoring_ascii_case(swap.data_name, history_file)) {
        refuse_unless_file(name);
        return;
    }
    dos::File* file = open_or_exit(name, "r");
    char line[history_line_size];
    bool has_line = dos::fgets(line, sizeof line, file) != nullptr;
    bool read = !dos::ferror(file);
    bool foreign = has_line && !is_history_header(line);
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
    if (!exists_or_exit(swap.data_name))
        return true;
    dos::File* file = dos::fopen(swap.data_name, "r");
    if (!file) {
        if (dos::last_error == dos::error_file_not_found)
            return true;
        give_up_open(swap.data_name, true);
    }
    int complete = history_complete(file);
    if (dos::fclose(file) != 0 || complete < 0)
        give_up_open(swap.data_name, true);
    return complete == 0;
}

// Needs the exclusive lock. A C:\TAVO.TMP exists only when a rewrite was interrupted: it
// holds the old content, and the only good copy unless the new file was finished.
void recover_interrupted_rewrite()
{
    if (!exists_or_exit(swap.temp_name))
        return;
    // What DOS knows of the directory may be from before the lock, and another run's
    // rewrite may have gone on since: C:\TAVO.DAT must be looked up on the disk before the
    // old copy goes back in its place. This is rare, so the cost does not matter.
    dos::disk_reset();
    if (!exists_or_exit(swap.temp_name))
        return;
    refuse_unless_file(swap.temp_name);
    if (history_needs_restore()) {
        if (dos::rename(swap.temp_name, swap.data_name) != 0)
            give_up(exit_cannot_change, rename_message, history_file);
        // Through a link, the copy put back is what the link now names: it must be a file
        // the link may name (another user's copy beside the target is not), else it goes
        // back where it was.
        char check[directory_size];
        if (!same_ignoring_ascii_case(swap.data_name, history_file) &&
            !dos::_truename(history_file, check, sizeof check)) {
            dos::rename(swap.data_name, swap.temp_name);
            give_up_open(history_file, true);
        }
    } else {
        dos::remove(swap.temp_name);
    }
}

// A leftover C:\TAVO.TMP has already been dealt with under the same lock
// (recover_interrupted_rewrite).
void Swap::begin()
{
    refuse_unless_history(data_name);
    if (dos::rename(data_name, temp_name) != 0)
        give_up(exit_cannot_change, rename_message, history_file);
    in_progress = true;
    // The new file has the old one's owner, group and permissions from the start.
    new_file = dos::fcreate_as(data_name, temp_name);
    if (!new_file)
        give_up_open(data_name, false);
    old_file = open_or_exit(temp_name, "r");
}

// Closes both streams of the swap; a failure (or a new file that was not written whole)
// gives up with the old history put back.
void Swap::close_files(bool new_written)
{
    bool written = dos::fclose(new_file) == 0 && new_written;
    new_file = nullptr;
    if (!written)
        give_up_open(data_name, false);
    bool read = dos::fclose(old_file) == 0;
    old_file = nullptr;
    if (!read)
        give_up_open(temp_name, true);
}

void Swap::commit()
{
    close_files(dos::_commit(new_file) == 0);
    if (dos::remove(temp_name) != 0)
        give_up_open(temp_name, false);
    in_progress = false;
}

bool Swap::abort()
{
    bool put_back = true;
    if (in_progress) {
        put_back = dos::rename(temp_name, data_name) == 0;
        in_progress = false;
    }
    if (new_file)
        dos::fclose(new_file);
    if (old_file)
        dos::fclose(old_file);
    new_file = old_file = nullptr;
    return put_back;
}

// The history stays byte for byte: one rename, so C:\TAVO.DAT is never missing. Errors are
// reported, not ignored: a failed rename leaves the history in C:\TAVO.TMP for the next run.
void Swap::keep_old()
{
    close_files(true);
    in_progress = false;
    if (dos::rename(temp_name, data_name) != 0)
        fail(exit_cannot_change, rename_message, history_file);
}

[[noreturn]] void give_up_rewrite(RewriteOutcome outcome)
{
    switch (outcome) {
    case rewrite_no_header: give_up(exit_bad_header, header_message, history_file);
    case rewrite_no_first_line: give_up(exit_bad_header, first_line_message, history_file);
    case rewrite_read_failed: give_up_open(swap.temp_name, true);
    default: give_up_open(swap.data_name, false);
    }
}

// The first recording: no swap, nothing to restore; a failed write leaves no file.
void create_history(const char* new_directory, const char* start)
{
    bool differs = std::strcmp(new_directory, start) != 0;
    dos::File* file = open_or_exit(swap.data_name, "w");
    bool written = dos::fprintf(file, "%d %d\n", differs ? 2 : 1, 1) >= 0;
    written = written && dos::fputs(new_directory, file) >= 0 && dos::fputs("\n", file) >= 0;
    if (differs)
        written = written && dos::fputs(start, file) >= 0 && dos::fputs("\n", file) >= 0;
    written = dos::_commit(file) == 0 && written;
    written = dos::fclose(file) == 0 && written;
    if (!written) {
        dos::remove(swap.data_name);
        give_up_open(swap.data_name, false);
    }
}

// `text` with a line end appended, in a buffer of 129 bytes.
void with_line_end(char (&line)[directory_size + 1], const char* text)
{
    std::snprintf(line, sizeof line, "%.*s\n", directory_size - 1, text);
}

}  // namespace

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
    swap.begin();
    char start_line[directory_size + 1];
    char new_line[directory_size + 1];
    with_line_end(start_line, start);
    with_line_end(new_line, new_directory);
    RewriteOutcome outcome = rewrite_record(swap.old_file, swap.new_file, start_line, new_line);
    if (outcome == rewrite_unchanged) {
        swap.keep_old();
    } else if (outcome == rewrite_done) {
        swap.commit();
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
    swap.begin();
    char target[history_target_size];
    RewriteOutcome outcome = rewrite_back(swap.old_file, swap.new_file, target);
    if (outcome != rewrite_done && outcome != rewrite_short)
        give_up_rewrite(outcome);
    swap.commit();
    // Released before the change: a path-changer may be this program, recording in turn.
    release_lock();
    if (outcome == rewrite_short)
        fail(exit_short_history, short_message, history_file);
    target[std::strcspn(target, "\n")] = '\0';
    return change_directory(changer, target);
}
