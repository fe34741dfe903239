// The hints after a failure (see hints.h): what the DOS layer noted, and at the exit, for
// each note, the status that confirms the failure it explains and the text.
#include "hints.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "codepage.h"
#include "drives.h"
#include "exit_status.h"

namespace dos {
namespace {

struct Notes {
    std::string too_long_path;  // the current directory's DOS form that did not fit
    std::size_t too_long_limit = 0;
    std::string outside;          // the current directory, held by no drive
    std::string missing_history;  // host path of C:\TAVO.DAT, when it was looked for in vain
    std::string uncovered;        // a host directory of the command line that no drive holds
    // Each name refused for standing for more than one entry, with those entries.
    std::vector<std::string> clashes;
};
Notes notes;

constexpr const char* history_file = "C:\\TAVO.DAT";

// The message texts (also in the manual).
constexpr const char* too_long_hint =
    "tavo: the current directory is %zu characters long as a DOS path, over the limit of "
    "%zu:\ntavo:   %s\ntavo: give a drive letter a deeper root, as in: export "
    "TAVO_DRIVES='%s'\n";
constexpr const char* outside_hint =
    "tavo: the current directory %s lies outside every drive of the drive map\ntavo: give "
    "it a drive letter, as in: export TAVO_DRIVES='%s'\n";
constexpr const char* no_history_hint =
    "tavo: there is no history yet (C:\\TAVO.DAT is %s): the first change, tavo DIR, "
    "starts it; or set TAVO_RECORD=1 before loading the shell function to record every "
    "directory you visit\n";
constexpr const char* clash_hint =
    "tavo: %s names no entry: its folder holds more than one by that name, ignoring case as "
    "a PC does: %s\n";
constexpr std::size_t clashes_kept = 4;
constexpr const char* uncovered_hint =
    "tavo: no drive holds the host directory %s\ntavo: give it a drive letter, as in: "
    "export TAVO_DRIVES='%s'\n";

// The drive map with one more drive, on a free letter, for `host_path`.
std::string map_with(const std::string& host_path)
{
    std::string map = drive_map_text();
    char letter = free_drive_letter();
    if (letter == 0)
        return map;
    return map + ";" + letter + ":=" + host_path;
}

}  // namespace

void note_directory_too_long(const std::string& dos_path, std::size_t limit)
{
    notes.too_long_path = dos_path;
    notes.too_long_limit = limit;
}

void note_directory_outside(const std::string& host_path) { notes.outside = host_path; }

void note_missing_file(int drive, const std::string& dos_path, const std::string& host_path)
{
    std::string name = std::string(1, char('A' + drive - 1)) + ":" + dos_path;
    if (codepage::same_ignoring_case(name, history_file))
        notes.missing_history = host_path;
}

void note_uncovered_directory(const std::string& host_path) { notes.uncovered = host_path; }

void note_name_clash(const std::string& dos_directory, const std::string& name,
                     const std::vector<DosName>& names)
{
    // Code-page text, shown through the console's conversion: on a terminal no control byte
    // goes out raw.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::string path = dos_directory;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    std::string list;
    for (const DosName& n : names) {
        list += list.empty() ? "" : ", ";
        list += codepage::to_host(n.text, terminal);
        if (n.alias)
            list += " (the alias of a name the code page cannot hold)";
    }
    const std::string refused = codepage::to_host(path + name, terminal);
    std::string text(
        std::size_t(std::snprintf(nullptr, 0, clash_hint, refused.c_str(), list.c_str())), '\0');
    std::snprintf(text.data(), text.size() + 1, clash_hint, refused.c_str(), list.c_str());
    for (const std::string& kept : notes.clashes)
        if (kept == text)
            return;
    if (notes.clashes.size() < clashes_kept)
        notes.clashes.emplace_back(text);
}

void print_hints(int status)
{
    if (status == exit_success)
        return;
    if (status == exit_cannot_change && !notes.too_long_path.empty())
        std::fprintf(stderr, too_long_hint, notes.too_long_path.size(), notes.too_long_limit,
                     notes.too_long_path.c_str(), map_with(current_host_directory()).c_str());
    if (status == exit_cannot_change && !notes.outside.empty())
        std::fprintf(stderr, outside_hint, notes.outside.c_str(), map_with(notes.outside).c_str());
    if (status == exit_bad_input && !notes.missing_history.empty())
        std::fprintf(stderr, no_history_hint, notes.missing_history.c_str());
    for (const std::string& clash : notes.clashes)
        std::fputs(clash.c_str(), stderr);
    if (!notes.uncovered.empty())
        std::fprintf(stderr, uncovered_hint, notes.uncovered.c_str(),
                     map_with(notes.uncovered).c_str());
    std::fflush(stderr);
}

}  // namespace dos
