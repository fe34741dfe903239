// The hints after a failure (see hints.h): what the DOS layer noted, and at the exit, for
// each note, the status that confirms the failure it explains and the text.
#include "hints.h"

#include <unistd.h>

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
    // Each name refused for standing for more than one entry, with those entries.
    std::vector<std::string> clashes;
};
Notes notes;

constexpr const char* history_file = "C:\\TAVO.DAT";

// The message texts. A host path in them is shown by codepage::shown(), a DOS path by
// codepage::to_host() for a terminal. A hint that asks for a drive ends with one of the
// drive lines: the export line to paste, or the advice alone and why there is no line.
constexpr const char* too_long_hint =
    "tavo: the current directory is %zu characters long as a DOS path, over the limit of "
    "%zu:\ntavo:   %s\n";
constexpr const char* outside_hint =
    "tavo: the current directory %s lies outside every drive of the drive map\n";
constexpr const char* no_history_hint =
    "tavo: there is no history yet (C:\\TAVO.DAT is %s): the first change, tavo DIR, "
    "starts it; or set TAVO_RECORD=1 before loading the shell function to record every "
    "directory you visit\n";
constexpr const char* uncovered_hint = "tavo: no drive holds the host directory %s\n";
constexpr const char* paste_line = "tavo: %s, as in: export TAVO_DRIVES=%s\n";
constexpr const char* unshown_line =
    "tavo: %s in TAVO_DRIVES (no line to paste: the map holds characters not shown as they "
    "are)\n";
constexpr const char* unmappable_line =
    "tavo: %s in TAVO_DRIVES (no line to paste: a drive's directory cannot hold \";\" or "
    "\",\")\n";
constexpr const char* give_drive = "give it a drive letter";
constexpr const char* give_deeper_root = "give a drive letter a deeper root";

constexpr const char* link_owner_hint =
    "tavo: %s was not followed: the link %s belongs to another user\n";
constexpr const char* link_folder_hint =
    "tavo: %s was not followed: the link %s lies in %s, which others can write\n";
constexpr const char* target_owner_hint =
    "tavo: %s was not followed: its target %s belongs to another user\n";
constexpr const char* foreign_hint =
    "tavo: %s is not a history (its first line is not a header): it was left as it is\n";

constexpr const char* clash_hint =
    "tavo: %s names no entry: its folder holds more than one by that name, ignoring case as "
    "a PC does: %s\n";
constexpr std::size_t clashes_kept = 4;

// The drive map with one more drive, on a free letter, for `host_path`.
std::string map_with(const std::string& host_path)
{
    std::string map = drive_map_text();
    char letter = free_drive_letter();
    if (letter == 0)
        return map;
    return map + ";" + letter + ":=" + host_path;
}

// `text` as one word for the shell: runs of it in single quotes, each ' and \ outside them
// as \' and \\. POSIX shells, bash, zsh and ksh read it so, and fish too, which alone takes
// \' and \\ inside single quotes as escapes (so '\'' would not do there).
std::string shell_word(const std::string& text)
{
    std::string word;
    bool quoted = false;
    for (char c : text) {
        const bool special = c == '\'' || c == '\\';
        if (special == quoted) {
            word += '\'';
            quoted = !quoted;
        }
        if (special)
            word += '\\';
        word += c;
    }
    if (quoted)
        word += '\'';
    return word;
}

// The drive line for `host_path`: the export line when the drive map can hold the path and
// the line reaches the user byte for byte as it is, so that pasted it gives the path's own
// bytes; else the advice alone, and why.
void print_drive_line(const std::string& host_path, const char* advice)
{
    if (host_path.find_first_of(";,") != std::string::npos) {
        std::fprintf(stderr, unmappable_line, advice);
        return;
    }
    const std::string word = shell_word(map_with(host_path));
    if (codepage::shown(word) != word)
        std::fprintf(stderr, unshown_line, advice);
    else
        std::fprintf(stderr, paste_line, advice, word.c_str());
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

void note_name_clash(const std::string& dos_directory, const std::string& name,
                     const std::vector<DosName>& names)
{
    // Code-page text, shown as the console shows it to a terminal: no control byte goes out
    // raw, wherever standard error leads.
    std::string path = dos_directory;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    std::string list;
    for (const DosName& n : names) {
        list += list.empty() ? "" : ", ";
        list += codepage::to_host(n.text, true);
        if (n.alias)
            list += " (the alias of a name the code page cannot hold)";
    }
    const std::string refused = codepage::to_host(path + name, true);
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
    if (status == exit_cannot_change && !notes.too_long_path.empty()) {
        std::fprintf(stderr, too_long_hint, notes.too_long_path.size(), notes.too_long_limit,
                     codepage::to_host(notes.too_long_path, true).c_str());
        print_drive_line(current_host_directory(), give_deeper_root);
    }
    if (status == exit_cannot_change && !notes.outside.empty()) {
        std::fprintf(stderr, outside_hint, codepage::shown(notes.outside).c_str());
        print_drive_line(notes.outside, give_drive);
    }
    if (status == exit_bad_input && !notes.missing_history.empty())
        std::fprintf(stderr, no_history_hint, codepage::shown(notes.missing_history).c_str());
    if (status == exit_cannot_open && notes.refused_why != LinkRefusal::none) {
        std::string name = codepage::to_host(notes.refused_name, true);
        std::string hop = codepage::shown(notes.refused_hop);
        if (notes.refused_why == LinkRefusal::link_owner)
            std::fprintf(stderr, link_owner_hint, name.c_str(), hop.c_str());
        else if (notes.refused_why == LinkRefusal::link_folder)
            std::fprintf(stderr, link_folder_hint, name.c_str(), hop.c_str(),
                         codepage::shown(notes.refused_folder).c_str());
        else
            std::fprintf(stderr, target_owner_hint, name.c_str(), hop.c_str());
    }
    if (status == exit_cannot_open && !notes.foreign.empty())
        std::fprintf(stderr, foreign_hint, codepage::shown(notes.foreign).c_str());
    for (const std::string& clash : notes.clashes)
        std::fputs(clash.c_str(), stderr);
    if (!notes.uncovered.empty()) {
        std::fprintf(stderr, uncovered_hint, codepage::shown(notes.uncovered).c_str());
        print_drive_line(notes.uncovered, give_drive);
    }
    std::fflush(stderr);
}

}  // namespace dos
