// The hints after a failure (see hints.h): what the DOS layer noted, and at the exit, for
// each note, the status that confirms the failure it explains and the text.
#include "hints.h"

#include <cstdio>
#include <string>

#include "codepage.h"
#include "drives.h"
#include "exit_status.h"
#include "links.h"

namespace dos {
namespace {

struct Notes {
    std::string too_long_path;  // the current directory's DOS form that did not fit
    std::size_t too_long_limit = 0;
    std::string outside;          // the current directory, held by no drive
    std::string missing_history;  // host path of C:\TAVO.DAT, when it was looked for in vain
    std::string uncovered;        // a host directory of the command line that no drive holds
    std::string refused_name;     // a DOS name whose links were not followed, and why
    LinkRefusal refused_why = LinkRefusal::none;
    std::string refused_hop, refused_folder;
    std::string foreign;  // host path of a file the program would not write over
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
constexpr const char* uncovered_hint =
    "tavo: no drive holds the host directory %s\ntavo: give it a drive letter, as in: "
    "export TAVO_DRIVES='%s'\n";

constexpr const char* link_owner_hint =
    "tavo: %s was not followed: the link %s belongs to another user\n";
constexpr const char* link_folder_hint =
    "tavo: %s was not followed: the link %s lies in %s, which others can write\n";
constexpr const char* target_owner_hint =
    "tavo: %s was not followed: its target %s belongs to another user\n";
constexpr const char* foreign_hint =
    "tavo: %s is not a history (its first line is not a header): it was left as it is\n";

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

void note_refused_link(const std::string& dos_name, LinkRefusal why, const std::string& hop,
                       const std::string& folder)
{
    notes.refused_name = dos_name;
    notes.refused_why = why;
    notes.refused_hop = hop;
    notes.refused_folder = folder;
}

void note_foreign_content(const std::string& host_path) { notes.foreign = host_path; }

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
    if (status == exit_cannot_open && notes.refused_why != LinkRefusal::none) {
        const char* name = notes.refused_name.c_str();
        const char* hop = notes.refused_hop.c_str();
        if (notes.refused_why == LinkRefusal::link_owner)
            std::fprintf(stderr, link_owner_hint, name, hop);
        else if (notes.refused_why == LinkRefusal::link_folder)
            std::fprintf(stderr, link_folder_hint, name, hop, notes.refused_folder.c_str());
        else
            std::fprintf(stderr, target_owner_hint, name, hop);
    }
    if (status == exit_cannot_open && !notes.foreign.empty())
        std::fprintf(stderr, foreign_hint, notes.foreign.c_str());
    if (!notes.uncovered.empty())
        std::fprintf(stderr, uncovered_hint, notes.uncovered.c_str(),
                     map_with(notes.uncovered).c_str());
    std::fflush(stderr);
}

}  // namespace dos
