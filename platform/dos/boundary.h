// Where the host's directories meet DOS: the facts DOS saw there, kept for the run, and the
// reports a command interpreter above it may give of them. DOS says nothing itself: it
// names no program and no file of its own, and leaves the words to the interpreter, which
// a PC's DOS never had on the host. A service of the emulated DOS alone (not in dos.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class LinkRefusal : int;  // links.h

namespace dos {

// An entry a name could stand for: its own DOS name (code-page text), or its alias when the
// code page cannot hold its name (`alias` set).
struct EntryName {
    std::string text;
    bool alias = false;
};

// A file looked for in vain: its DOS name ("C:\X.DAT", as written) and where it would be.
struct MissingFile {
    std::string dos_name;
    std::string host_path;
};

// A DOS name ("D:\share\x") refused for standing for each of `entries`, which a PC could not
// hold side by side.
struct NameClash {
    std::string dos_name;
    std::vector<EntryName> entries;
};

struct BoundaryNotes {
    // The current directory's DOS form that did not fit a buffer for `too_long_limit`
    // characters.
    std::string too_long_path;
    std::size_t too_long_limit = 0;
    std::string outside;  // the start directory (host path), which no drive holds
    // Each file looked for in vain, once a name (ignoring case), with the latest host path.
    std::vector<MissingFile> missing;
    // A link on the way from the DOS name `refused_name` that was not followed (see links.h):
    // `refused_hop` the link or the file refused, `refused_folder` the folder others can write.
    std::string refused_name;
    LinkRefusal refused_why{};  // LinkRefusal::none
    std::string refused_hop, refused_folder;
    std::string foreign;  // host path of a file the program would not write over
    // Names refused for standing for more than one entry: the first clashes_kept different.
    std::vector<NameClash> clashes;
    static constexpr std::size_t clashes_kept = 4;
    // A change into the host directory `too_deep_host` failed: its DOS form `too_deep_path`
    // is longer than the `too_deep_limit` of a current directory.
    std::string too_deep_path;
    std::size_t too_deep_limit = 0;
    std::string too_deep_host;
    // The start directory's DOS form `deep_start` is longer than `deep_limit`: DOS started
    // in `started_above`, the deepest directory above it that it can name.
    std::string deep_start;
    std::size_t deep_limit = 0;
    std::string started_above;
};
const BoundaryNotes& boundary_notes();

// What the interpreter hears, each when it happens; a report not given is left unsaid.
struct BoundaryReports {
    // At every exit (exit and end_program), after standard output is flushed and the
    // hand-off written, with the exit status.
    void (*at_exit)(int status) = nullptr;
    // The lock wait's setting (`text`, TAVO_LOCK_WAIT) is not a whole number of
    // milliseconds from 0 to `largest_ms`: `used_ms` is waited instead. Once a run, when a
    // lock is first asked for.
    void (*lock_wait_not_understood)(const char* text, long largest_ms, long used_ms) = nullptr;
    // Another program holds the lock on the host directory `directory`: the wait of
    // `waited_ms` is over, or Ctrl+C ended it (`by_interrupt`).
    void (*lock_busy)(const std::string& directory, long waited_ms, bool by_interrupt) = nullptr;
    // At the exit, before held output and at_exit: the hand-off file `file` (TAVO_CD_FILE)
    // could not be written, for `reason`.
    void (*handoff_not_written)(const char* file, const std::string& reason) = nullptr;
};
void set_boundary_reports(const BoundaryReports& reports);

// Console output held back (a run that is to show nothing on success): at the exit it goes
// to standard error when the status is not 0, else nowhere. Asked before the first output.
void hold_console_output();

}  // namespace dos
