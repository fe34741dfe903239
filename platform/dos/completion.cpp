// The completion mode: switches, drive letters, the directories below a DOS path (matched
// ignoring case, spelt as on disk), host directories, and for an empty word the history.
#include "completion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codepage.h"
#include "dos.h"
#include "drives.h"
#include "names.h"

namespace dos {
namespace {

// The switches of the usage text, as they are typed.
constexpr const char* switches[] = {"/A", "/B", "/S", "/C:", "/?"};
static_assert(sizeof switches / sizeof switches[0] == 5);
constexpr const char* shells[] = {"bash", "zsh", "fish", "yash", "elvish", "xonsh"};
static_assert(sizeof shells / sizeof shells[0] == 6);

constexpr const char* history_file = "C:\\TAVO.DAT";
constexpr int history_line_bytes = 129;  // as the program reads the history

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Ignoring case as the code page pairs its letters.
bool starts_ignoring_case(std::string_view text, std::string_view prefix)
{
    return prefix.size() <= text.size() &&
           codepage::same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// The directories in the host directory `directory` that DOS can name, by their DOS names
// there (an alias for a name another equals ignoring case), in byte order.
std::vector<std::string> subdirectory_names(const std::string& directory)
{
    std::vector<std::string> names;
    std::string prefix = directory == "/" ? "" : directory;
    for (const std::string& name : view_names(directory)) {
        struct stat info;
        DosName d;
        if (::stat((prefix + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            dos_name_in(directory, name, d))
            names.push_back(std::move(d.text));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Dot names are left out unless the word asks for them, as the shells do.
bool offered(std::string_view name, std::string_view typed)
{
    return name[0] != '.' || (!typed.empty() && typed[0] == '.');
}

// A DOS text goes out through the console, as the program's own output does.
void put_dos(const std::string& text) { printf("%s\n", text.c_str()); }
void put_host(const std::string& text) { std::printf("%s\n", text.c_str()); }

// The directories of the history, most recent first.
void complete_history()
{
    File* file = fopen(history_file, "r");
    if (!file)
        return;
    char line[history_line_bytes];
    for (bool header = true; fgets(line, sizeof line, file); header = false) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (!header && !text.empty())
            put_dos(text);
    }
    fclose(file);
}

void complete_switch(const std::string& word)
{
    for (const char* name : switches)
        if (starts_ignoring_case(name, word))
            put_dos(name);
}

// A host path: the directories whose names start with what follows its last '/', exactly.
// A name with a line break is left out: the shells read one candidate a line.
void complete_host(const std::string& word)
{
    std::size_t slash = word.rfind('/');
    std::string head = slash == std::string::npos ? "" : word.substr(0, slash + 1);
    std::string tail = word.substr(head.size());
    DIR* listing = ::opendir(head.empty() ? "." : head.c_str());
    if (!listing)
        return;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        struct stat info;
        if (name.compare(0, tail.size(), tail) == 0 && offered(name, tail) &&
            name.find('\n') == std::string::npos && ::stat((head + name).c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode))
            found.push_back(head + name + "/");
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    for (const auto& candidate : found)
        put_host(candidate);
}

// `head` (a DOS path ending in '\' or a bare "D:") with the drive letter upper-cased and
// each name spelt as on disk; "." and ".." stay as typed.
std::string spelt_as_on_disk(const std::string& head)
{
    std::size_t i = head.size() >= 2 && head[1] == ':' ? 2 : 0;
    std::string spelt = i ? std::string(1, upper(head[0])) + ":" : "";
    while (i < head.size()) {
        std::size_t end = head.find('\\', i);
        if (end == i) {
            spelt += '\\';
            ++i;
            continue;
        }
        std::string name = head.substr(i, end - i);
        Resolved place;
        if (name != "." && name != ".." && resolve(head.substr(0, end).c_str(), place))
            name = place.dos_path.substr(place.dos_path.rfind('\\') + 1);
        spelt += name;
        i = end;
    }
    return spelt;
}

// A DOS path (code-page text): a drive's root for a bare drive letter, and the directories
// below the path up to its last '\' whose names start with the rest, ignoring case.
void complete_dos(const std::string& word)
{
    bool has_drive = word.size() >= 2 && is_letter(word[0]) && word[1] == ':';
    if ((word.size() == 1 && is_letter(word[0])) || (has_drive && word.size() == 2)) {
        if (!drive_root(upper(word[0]) - 'A' + 1).empty())
            put_dos(std::string(1, upper(word[0])) + ":\\");
        if (has_drive)
            return;
    }
    std::size_t cut = word.rfind('\\');
    std::string head = cut != std::string::npos ? word.substr(0, cut + 1)
                       : has_drive              ? word.substr(0, 2)
                                                : "";
    std::string tail = word.substr(head.size());
    Resolved place;
    struct stat info;
    if (!resolve(head.empty() ? "." : head.c_str(), place) ||
        ::stat(place.host_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    std::string spelt = spelt_as_on_disk(head);
    for (const auto& name : subdirectory_names(place.host_path))
        if (starts_ignoring_case(name, tail) && offered(name, tail))
            put_dos(spelt + name + "\\");
}

}  // namespace

const char* completion_shell()
{
    const char* shell = std::getenv("TAVO_COMPLETE");
    return shell && *shell ? shell : nullptr;
}

int complete_word(const char* shell, int argc, char** argv)
{
    bool known = false;
    for (const char* name : shells)
        known = known || std::strcmp(shell, name) == 0;
    if (!known || argc > 2) {
        std::fprintf(stderr, "tavo: TAVO_COMPLETE is bash, zsh, fish, yash, elvish or "
                             "xonsh, with one word to complete as the argument\n");
        return 2;
    }
    std::string word = argc == 2 ? argv[1] : "";
    if (word.empty())
        complete_history();
    else if (word[0] == '/' && word.size() <= 2)
        complete_switch(word);
    else if (word.find('/') != std::string::npos ||
             (word[0] == '.' && word.find('\\') == std::string::npos))
        complete_host(word);
    else
        complete_dos(codepage::from_host(word));
    std::fflush(stdout);
    return 0;
}

}  // namespace dos
