// The hints after a failure (see hints.h): what the DOS layer noted, and at the exit, for
// each note, the status that confirms the failure it explains and the text.
#include "hints.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::string too_deep_path;    // the DOS form of a directory a change could not enter
    std::size_t too_deep_limit = 0;
    std::string too_deep_host;
    std::string deep_start;  // the DOS form of a start directory too deep to be current
    std::size_t deep_limit = 0;
    std::string started_above;  // where DOS started instead
    char unmapped = 0;          // a drive letter of the command line that no drive has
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
constexpr const char* target_folder_hint =
    "tavo: %s was not followed: its target %s lies in %s, which others can write\n";
constexpr const char* foreign_hint =
    "tavo: %s is not a history (its first line is not a header): it was left as it is\n";

constexpr const char* clash_hint =
    "tavo: %s names no entry: its folder holds more than one by that name, ignoring case as "
    "a PC does: %s\n";
constexpr std::size_t clashes_kept = 4;

constexpr const char* too_deep_hint =
    "tavo: the directory is %zu characters long as a DOS path, over the limit of %zu:\n"
    "tavo:   %s\n";
constexpr const char* started_above_hint =
    "tavo: the current directory is %zu characters long as a DOS path, over the limit of "
    "%zu: DOS starts in %s, the deepest directory above it that it can name\n";
constexpr const char* unmapped_hint =
    "tavo: the drive map has no drive %c: (TAVO_DRIVES=%s); give it a host directory, as "
    "in: export TAVO_DRIVES=%s\n";
constexpr const char* unmapped_unshown_hint =
    "tavo: the drive map has no drive %c:; give it a host directory in TAVO_DRIVES\n";
constexpr const char* no_function_hint =
    "tavo: a program cannot move its shell, so this one stays where it was; to let tavo "
    "move it, add this line to %s:  %s\n";
constexpr const char* no_function_other_hint =
    "tavo: a program cannot move its shell, so this one stays where it was; the shell "
    "functions that let tavo move it are in %s (tavo.bash, tavo.zsh, tavo.fish)\n";

}  // namespace

std::string program_folder()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return "";
    std::string program(buffer, std::size_t(length));
    return program.substr(0, program.rfind('/'));
}

std::string shell_folder()
{
    char buffer[PATH_MAX];
    const std::string folder = program_folder();
    if (folder.empty())
        return "";
    for (const char* place : {"/../share/tavo", "/../shell"}) {
        std::string candidate = folder + place;
        if (::access((candidate + "/tavo.bash").c_str(), R_OK) == 0 &&
            ::realpath(candidate.c_str(), buffer))
            return buffer;
    }
    return "";
}

namespace {

// `text` quoted for a POSIX shell (bash, zsh) or for fish, whatever it holds.
std::string quoted(const std::string& text, bool fish)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += fish ? "\\'" : "'\\''";
        else if (c == '\\' && fish)
            out += "\\\\";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

bool shell_load_line(const std::string& shell, const std::string& folder, std::string& rc,
               std::string& line)
{
    const std::string tilde = "~";
    if (shell == "bash") {
        rc = tilde + "/.bashrc";
        line = ". " + quoted(folder + "/tavo.bash", false);
    } else if (shell == "zsh") {
        const char* zdotdir = std::getenv("ZDOTDIR");
        rc = zdotdir && *zdotdir ? std::string(zdotdir) + "/.zshrc" : tilde + "/.zshrc";
        line = "source " + quoted(folder + "/tavo.zsh", false);
    } else if (shell == "fish") {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        rc = config && *config ? std::string(config) + "/fish/config.fish"
                               : tilde + "/.config/fish/config.fish";
        line = "source " + quoted(folder + "/tavo.fish", true);
    } else {
        return false;
    }
    return true;
}

namespace {

// The run moved DOS, but with no hand-off file the shell stays: the line that loads the
// shell function for the user's shell ($SHELL), where this program's shell files are.
void print_no_function_hint()
{
    std::string folder = shell_folder();
    if (folder.empty())
        folder = "the shell folder of the tavo sources";
    const char* shell_path = std::getenv("SHELL");
    std::string shell = shell_path ? shell_path : "";
    shell = shell.substr(shell.rfind('/') + 1);
    std::string rc, line;
    if (shell_load_line(shell, folder, rc, line))
        std::fprintf(stderr, no_function_hint, codepage::shown(rc).c_str(),
                     codepage::shown(line).c_str());
    else
        std::fprintf(stderr, no_function_other_hint, codepage::shown(folder).c_str());
}

// Whether the run would have moved its caller, had there been a shell function to tell.
bool moved_without_function()
{
    const char* file = std::getenv("TAVO_CD_FILE");
    if (file || ::isatty(STDERR_FILENO) != 1)
        return false;
    // Compared as files: a drive root reached through a link names the same directory
    // by another path.
    const std::string there = handoff_host_directory();
    struct stat moved_to, started_in;
    return !there.empty() && ::stat(there.c_str(), &moved_to) == 0 &&
           ::stat(start_host_directory().c_str(), &started_in) == 0 &&
           (moved_to.st_dev != started_in.st_dev || moved_to.st_ino != started_in.st_ino);
}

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

// A drive letter the map lacks: the map as it is and with that drive added, each as a word
// for the shell, when both reach the user byte for byte.
void print_unmapped_hint(char letter)
{
    const std::string map = shell_word(drive_map_text());
    const std::string line = shell_word(drive_map_text() + ";" + letter + ":=/path/to/dir");
    if (codepage::shown(map) == map && codepage::shown(line) == line)
        std::fprintf(stderr, unmapped_hint, letter, map.c_str(), line.c_str());
    else
        std::fprintf(stderr, unmapped_unshown_hint, letter);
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

void note_directory_too_deep(const std::string& dos_path, std::size_t limit,
                             const std::string& host_path)
{
    notes.too_deep_path = dos_path;
    notes.too_deep_limit = limit;
    notes.too_deep_host = host_path;
}

void note_started_above(const std::string& deep, std::size_t limit, const std::string& above)
{
    notes.deep_start = deep;
    notes.deep_limit = limit;
    notes.started_above = above;
}

void note_unmapped_drive(char letter) { notes.unmapped = letter; }

void print_hints(int status)
{
    if (!notes.started_above.empty())
        std::fprintf(stderr, started_above_hint, notes.deep_start.size(), notes.deep_limit,
                     codepage::to_host(notes.started_above, true).c_str());
    if (status == exit_success) {
        if (moved_without_function())
            print_no_function_hint();
        std::fflush(stderr);
        return;
    }
    if (status == exit_cannot_change && !notes.too_deep_path.empty()) {
        std::fprintf(stderr, too_deep_hint, notes.too_deep_path.size(), notes.too_deep_limit,
                     codepage::to_host(notes.too_deep_path, true).c_str());
        print_drive_line(notes.too_deep_host, give_deeper_root);
    }
    if (status == exit_cannot_change && notes.unmapped != 0)
        print_unmapped_hint(notes.unmapped);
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
        else if (notes.refused_why == LinkRefusal::target_folder)
            std::fprintf(stderr, target_folder_hint, name.c_str(), hop.c_str(),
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
