// The hints after a failure (see hints.h): what DOS and the interpreter noted, and at the
// exit, for each note, the status that confirms the failure it explains and the text; the
// words of the lock's reports and of a hand-off not written, as they happen.
#include "hints.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boundary.h"
#include "codepage.h"
#include "exit_status.h"
#include "history.h"
#include "host_face.h"
#include "links.h"

namespace interpreter {
namespace {

// What the interpreter itself noted on the command line; DOS's notes are boundary_notes().
struct Notes {
    std::string uncovered;  // a host directory of the command line that no drive holds
    char unmapped = 0;      // a drive letter of the command line that no drive has
};
Notes command_line;

// The message texts. A host path in them is shown by codepage::shown(), a DOS path by
// codepage::to_host() for a terminal. A hint that asks for a drive ends with one of the
// drive lines: the export line to paste, or the advice alone and why there is no line.
constexpr const char* too_long_hint =
    "tavo: the current directory is %zu characters long as a DOS path, over the limit of "
    "%zu:\ntavo:   %s\n";
constexpr const char* outside_hint =
    "tavo: the current directory %s lies outside every drive of the drive map\n";
constexpr const char* no_history_hint =
    "tavo: there is no history yet (%s is %s): the first change, tavo DIR, "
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
constexpr const char* alias_note = " (the alias of a name the code page cannot hold)";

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
constexpr const char* lock_setting_hint =
    "tavo: TAVO_LOCK_WAIT %s: the wait is a whole number of milliseconds from 0 to %ld; "
    "waiting %ld ms\n";
constexpr const char* busy_waited_hint =
    "tavo: another tavo holds the history in %s; waited %ld ms (TAVO_LOCK_WAIT)\n";
constexpr const char* busy_interrupted_hint =
    "tavo: another tavo holds the history in %s; Ctrl+C ended the wait\n";
constexpr const char* handoff_hint = "tavo: cannot write the hand-off file %s (TAVO_CD_FILE): %s\n";
constexpr const char* no_function_other_hint =
    "tavo: a program cannot move its shell, so this one stays where it was; the shell "
    "functions that let tavo move it are in %s (tavo.bash, tavo.zsh, tavo.fish, tavo.sh for "
    "POSIX shells, tavo.elv, tavo.xsh)\n";
constexpr const char* no_function_module_hint =
    "tavo: a program cannot move its shell, so this one stays where it was; to let tavo "
    "move it, put the module on elvish's path:  %s  and add this line to %s:  %s\n";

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

enum class Quoting { posix, fish, elvish };

// `text` quoted for a POSIX shell (bash, zsh, dash, ksh...), for fish or xonsh (a quote and
// a backslash escaped, as in a Python string), or for elvish (a quote doubled), whatever it
// holds. Other bytes are the terminal's business (codepage::shown), not the quoting's.
std::string quoted(const std::string& text, Quoting quoting)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' && quoting == Quoting::posix)
            out += "'\\''";
        else if (c == '\'' && quoting == Quoting::fish)
            out += "\\'";
        else if (c == '\'' && quoting == Quoting::elvish)
            out += "''";
        else if (c == '\\' && quoting == Quoting::fish)
            out += "\\\\";
        else
            out += c;
    }
    return out + "'";
}

// $NAME, or `otherwise` when it is unset or empty.
std::string environment_or(const char* name, const std::string& otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

// Whether elvish's `use tavo` loads one of this program's copies of the module: the first
// tavo.elv on elvish's module path (the lib of its configuration folder, of its data
// folder, then of each XDG_DATA_DIRS folder) is the installed copy beside `folder`
// (share/elvish/lib) or the one in `folder`, or a link to either.
bool elvish_finds_module(const std::string& folder, const std::string& config_home)
{
    const char* home_value = std::getenv("HOME");
    const std::string home = home_value ? home_value : "";
    std::vector<std::string> places = {config_home + "/elvish/lib",
                                       environment_or("XDG_DATA_HOME", home + "/.local/share") +
                                           "/elvish/lib"};
    const std::string data_dirs = environment_or("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (std::size_t at = 0; at <= data_dirs.size();) {
        std::size_t end = data_dirs.find(':', at);
        if (end == std::string::npos)
            end = data_dirs.size();
        if (end > at)
            places.push_back(data_dirs.substr(at, end - at) + "/elvish/lib");
        at = end + 1;
    }
    struct stat ours_installed, ours_here, found;
    const bool installed = ::stat((folder + "/../elvish/lib/tavo.elv").c_str(), &ours_installed) == 0;
    const bool here = ::stat((folder + "/tavo.elv").c_str(), &ours_here) == 0;
    for (const auto& place : places) {
        if (place[0] != '/' || ::stat((place + "/tavo.elv").c_str(), &found) != 0)
            continue;
        const auto same = [&found](const struct stat& ours) {
            return ours.st_dev == found.st_dev && ours.st_ino == found.st_ino;
        };
        return (installed && same(ours_installed)) || (here && same(ours_here));
    }
    return false;
}

}  // namespace

bool shell_load_line(const std::string& shell, const std::string& folder, std::string& rc,
                     std::string& line, std::string& first)
{
    const std::string tilde = "~";
    first.clear();
    // The POSIX shells read tavo.sh from the start-up file of an interactive shell: ksh93 and
    // mksh the file ENV names, or their own; dash and busybox ash (and sh, which is dash on
    // Debian) the file ENV names, or a login shell's ~/.profile; posh, a login shell's alone.
    const char* env = std::getenv("ENV");
    const bool has_env = env && *env;
    if (shell == "bash") {
        rc = tilde + "/.bashrc";
        line = ". " + quoted(folder + "/tavo.bash", Quoting::posix);
    } else if (shell == "zsh") {
        rc = environment_or("ZDOTDIR", tilde) + "/.zshrc";
        line = "source " + quoted(folder + "/tavo.zsh", Quoting::posix);
    } else if (shell == "fish") {
        rc = environment_or("XDG_CONFIG_HOME", tilde + "/.config") + "/fish/config.fish";
        line = "source " + quoted(folder + "/tavo.fish", Quoting::fish);
    } else if (shell == "ksh" || shell == "ksh93" || shell == "mksh") {
        rc = has_env ? std::string(env) : tilde + (shell == "mksh" ? "/.mkshrc" : "/.kshrc");
        line = ". " + quoted(folder + "/tavo.sh", Quoting::posix);
    } else if (shell == "dash" || shell == "sh" || shell == "ash" || shell == "busybox") {
        rc = has_env ? std::string(env) : tilde + "/.profile (login shells) or the file ENV names";
        line = ". " + quoted(folder + "/tavo.sh", Quoting::posix);
    } else if (shell == "posh") {
        rc = tilde + "/.profile (login shells)";
        line = ". " + quoted(folder + "/tavo.sh", Quoting::posix);
    } else if (shell == "yash") {
        rc = tilde + "/.yashrc";
        line = ". " + quoted(folder + "/tavo.sh", Quoting::posix);
    } else if (shell == "elvish") {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const bool has_config = config && *config;
        const char* home = std::getenv("HOME");
        rc = (has_config ? std::string(config) : tilde + "/.config") + "/elvish/rc.elv";
        line = "use tavo";
        // A source tree's module (or a prefix off elvish's path) is linked into the lib
        // folder of elvish's configuration, where `use` looks first.
        const std::string config_home =
            has_config ? std::string(config) : std::string(home ? home : "") + "/.config";
        if (!elvish_finds_module(folder, config_home)) {
            const std::string lib = has_config
                                        ? quoted(std::string(config) + "/elvish/lib", Quoting::elvish)
                                        : tilde + "/.config/elvish/lib";
            first = "mkdir -p " + lib + "; ln -s " +
                    quoted(folder + "/tavo.elv", Quoting::elvish) + " " + lib + "/";
        }
    } else if (shell == "xonsh") {
        rc = tilde + "/.xonshrc";
        // xonsh expands $NAME even inside a quoted word; a Python expression it does not.
        const std::string file = quoted(folder + "/tavo.xsh", Quoting::fish);
        line = folder.find('$') == std::string::npos ? "source " + file
                                                      : "source @(" + file + ")";
    } else {
        return false;
    }
    return true;
}

std::string user_shell()
{
    const char* shell_path = std::getenv("SHELL");
    const std::string path = shell_path ? shell_path : "";
    std::string shell = path.substr(path.rfind('/') + 1);
    // ksh is ksh93 or mksh, as the system links it; they read different files.
    char buffer[PATH_MAX];
    if (shell == "ksh" && ::realpath(path.c_str(), buffer)) {
        const std::string target = buffer;
        const std::string name = target.substr(target.rfind('/') + 1);
        if (name == "ksh93" || name == "mksh")
            shell = name;
    }
    return shell;
}

namespace {

// The run moved DOS, but with no hand-off file the shell stays: the line that loads the
// shell function for the user's shell ($SHELL), where this program's shell files are.
void print_no_function_hint()
{
    std::string folder = shell_folder();
    if (folder.empty())
        folder = "the shell folder of the tavo sources";
    std::string rc, line, first;
    if (!shell_load_line(user_shell(), folder, rc, line, first))
        std::fprintf(stderr, no_function_other_hint, codepage::shown(folder).c_str());
    else if (first.empty())
        std::fprintf(stderr, no_function_hint, codepage::shown(rc).c_str(),
                     codepage::shown(line).c_str());
    else
        std::fprintf(stderr, no_function_module_hint, codepage::shown(first).c_str(),
                     codepage::shown(rc).c_str(), codepage::shown(line).c_str());
}

// Whether the run would have moved its caller, had there been a shell function to tell.
bool moved_without_function()
{
    const char* file = std::getenv("TAVO_CD_FILE");
    if (file || ::isatty(STDERR_FILENO) != 1)
        return false;
    // Compared as files: a drive root reached through a link names the same directory
    // by another path.
    const std::string there = dos::handoff_host_directory();
    struct stat moved_to, started_in;
    return !there.empty() && ::stat(there.c_str(), &moved_to) == 0 &&
           ::stat(dos::start_host_directory().c_str(), &started_in) == 0 &&
           (moved_to.st_dev != started_in.st_dev || moved_to.st_ino != started_in.st_ino);
}

// The drive map with one more drive, on a free letter, for `host_path`.
std::string map_with(const std::string& host_path)
{
    std::string map = dos::drive_map_text();
    char letter = dos::free_drive_letter();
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
    const std::string map = shell_word(dos::drive_map_text());
    const std::string line = shell_word(dos::drive_map_text() + ";" + letter + ":=/path/to/dir");
    if (codepage::shown(map) == map && codepage::shown(line) == line)
        std::fprintf(stderr, unmapped_hint, letter, map.c_str(), line.c_str());
    else
        std::fprintf(stderr, unmapped_unshown_hint, letter);
}

}  // namespace

void note_uncovered_directory(const std::string& host_path) { command_line.uncovered = host_path; }

void note_unmapped_drive(char letter) { command_line.unmapped = letter; }

namespace {

// A name refused for standing for more than one entry, and those entries: code-page text,
// shown as the console shows it to a terminal, so that no control byte goes out raw,
// wherever standard error leads.
std::string clash_text(const dos::NameClash& clash)
{
    std::string list;
    for (const dos::EntryName& n : clash.entries) {
        list += list.empty() ? "" : ", ";
        list += codepage::to_host(n.text, true);
        if (n.alias)
            list += alias_note;
    }
    const std::string refused = codepage::to_host(clash.dos_name, true);
    std::string text(
        std::size_t(std::snprintf(nullptr, 0, clash_hint, refused.c_str(), list.c_str())), '\0');
    std::snprintf(text.data(), text.size() + 1, clash_hint, refused.c_str(), list.c_str());
    return text;
}

// The host path where the history was looked for in vain; empty when it was not.
std::string missing_history()
{
    for (const dos::MissingFile& file : dos::boundary_notes().missing)
        if (codepage::same_ignoring_case(file.dos_name, history_file))
            return file.host_path;
    return "";
}

// A setting as it may reach a terminal, in double quotes: printable ASCII as it is (a quote
// or a backslash after a backslash), every other byte (a control byte, a byte of another
// charset) as \xNN.
std::string quoted_setting(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += *c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += *c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + '"';
}

void print_lock_setting_hint(const char* text, long largest_ms, long used_ms)
{
    std::fprintf(stderr, lock_setting_hint, quoted_setting(text).c_str(), largest_ms, used_ms);
}

// Said when the wait is over: the program's own message (the open error) does not tell that
// another run holds the history.
void print_busy_hint(const std::string& directory, long waited_ms, bool by_interrupt)
{
    if (by_interrupt)
        std::fprintf(stderr, busy_interrupted_hint, codepage::shown(directory).c_str());
    else
        std::fprintf(stderr, busy_waited_hint, codepage::shown(directory).c_str(), waited_ms);
}

void print_handoff_hint(const char* file, const std::string& reason)
{
    std::fprintf(stderr, handoff_hint, codepage::shown(file).c_str(),
                 codepage::shown(reason).c_str());
}

}  // namespace

void print_hints(int status)
{
    const dos::BoundaryNotes& notes = dos::boundary_notes();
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
    if (status == exit_cannot_change && command_line.unmapped != 0)
        print_unmapped_hint(command_line.unmapped);
    if (status == exit_cannot_change && !notes.too_long_path.empty()) {
        std::fprintf(stderr, too_long_hint, notes.too_long_path.size(), notes.too_long_limit,
                     codepage::to_host(notes.too_long_path, true).c_str());
        print_drive_line(dos::current_host_directory(), give_deeper_root);
    }
    if (status == exit_cannot_change && !notes.outside.empty()) {
        std::fprintf(stderr, outside_hint, codepage::shown(notes.outside).c_str());
        print_drive_line(notes.outside, give_drive);
    }
    if (status == exit_bad_input && !missing_history().empty())
        std::fprintf(stderr, no_history_hint, history_file,
                     codepage::shown(missing_history()).c_str());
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
    for (const dos::NameClash& clash : notes.clashes)
        std::fputs(clash_text(clash).c_str(), stderr);
    const std::string& uncovered = command_line.uncovered;
    if (!uncovered.empty()) {
        std::fprintf(stderr, uncovered_hint, codepage::shown(uncovered).c_str());
        print_drive_line(uncovered, give_drive);
    }
    std::fflush(stderr);
}

void install_reports()
{
    dos::BoundaryReports reports;
    reports.at_exit = print_hints;
    reports.lock_wait_not_understood = print_lock_setting_hint;
    reports.lock_busy = print_busy_hint;
    reports.handoff_not_written = print_handoff_hint;
    dos::set_boundary_reports(reports);
}

}  // namespace interpreter
