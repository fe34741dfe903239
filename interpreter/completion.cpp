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

#include "ascii.h"
#include "cmdline.h"
#include "codepage.h"
#include "dos.h"
#include "exit_status.h"
#include "find.h"
#include "history.h"
#include "host_face.h"

namespace interpreter {
namespace {

constexpr const char* shells[] = {"bash", "zsh", "fish", "yash", "elvish", "xonsh"};
static_assert(sizeof shells / sizeof shells[0] == 6);


// Ignoring case as the code page pairs its letters.
bool starts_ignoring_case(std::string_view text, std::string_view prefix)
{
    return prefix.size() <= text.size() &&
           codepage::same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// The directories DOS lists in the DOS directory `directory` ("" for the current one, else
// ending in '\\' or a bare "D:"), by their DOS names there, in byte order; false when DOS
// finds no such directory.
bool subdirectory_names(const std::string& directory, std::vector<std::string>& names)
{
    dos::FindData found;
    int result = dos::_dos_findfirst((directory + "*").c_str(), dos::attribute_directory, &found);
    if (result == dos::error_path_not_found)
        return false;
    for (; result == 0; result = dos::_dos_findnext(&found))
        if ((found.attributes & dos::attribute_directory) && found.name != "." &&
            found.name != "..")
            names.push_back(found.name);
    std::sort(names.begin(), names.end());
    return true;
}

// Dot names are left out unless the word asks for them, as the shells do.
bool offered(std::string_view name, std::string_view typed)
{
    return name[0] != '.' || (!typed.empty() && typed[0] == '.');
}

// A DOS text goes out through the console, as the program's own output does.
void put_dos(const std::string& text) { dos::printf("%s\n", text.c_str()); }
void put_host(const std::string& text) { std::printf("%s\n", text.c_str()); }

// The directories of the history, most recent first.
void complete_history()
{
    HistoryReader history{dos::fopen(history_file, "r")};
    if (!history.file)
        return;
    char line[history_line_size];
    while (next_history_directory(history, line))
        put_dos(line);
    dos::fclose(history.file);
}

void complete_switch(const std::string& word)
{
    for (const char* name : command_switches)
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
    std::string spelt = i ? std::string(1, ascii_upper(head[0])) + ":" : "";
    while (i < head.size()) {
        std::size_t end = head.find('\\', i);
        if (end == i) {
            spelt += '\\';
            ++i;
            continue;
        }
        std::string name = head.substr(i, end - i);
        dos::FindData found;
        if (name != "." && name != ".." &&
            dos::_dos_findfirst(head.substr(0, end).c_str(), dos::attribute_directory, &found) == 0)
            name = found.name;
        spelt += name;
        i = end;
    }
    return spelt;
}

// A DOS path (code-page text): a drive's root for a bare drive letter, and the directories
// below the path up to its last '\' whose names start with the rest, ignoring case.
void complete_dos(const std::string& word)
{
    bool has_drive = word.size() >= 2 && ascii_is_letter(word[0]) && word[1] == ':';
    if ((word.size() == 1 && ascii_is_letter(word[0])) || (has_drive && word.size() == 2)) {
        if (!dos::drive_root(ascii_upper(word[0]) - 'A' + 1).empty())
            put_dos(std::string(1, ascii_upper(word[0])) + ":\\");
        if (has_drive)
            return;
    }
    std::size_t cut = word.rfind('\\');
    std::string head = cut != std::string::npos ? word.substr(0, cut + 1)
                       : has_drive              ? word.substr(0, 2)
                                                : "";
    std::string tail = word.substr(head.size());
    std::vector<std::string> names;
    if (!subdirectory_names(head, names))
        return;
    std::string spelt = spelt_as_on_disk(head);
    for (const auto& name : names)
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
        return exit_bad_input;  // the word was not given as asked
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

}  // namespace interpreter
