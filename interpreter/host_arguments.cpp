// Linux habits and host paths on the command line, turned into what the program knows.
#include "host_arguments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "cmdline.h"
#include "codepage.h"
#include "dos.h"
#include "hints.h"
#include "history.h"
#include "host_face.h"

namespace interpreter {
namespace {

enum class Habit { version, help };
struct HabitName {
    std::string_view typed;
    Habit answer;
};
// What a Linux user types first: the GNU option names for help and version ("-" is below).
constexpr HabitName habits[] = {
    {"--help", Habit::help}, {"-h", Habit::help}, {"--version", Habit::version}};
static_assert(sizeof habits / sizeof habits[0] == 3);

void print_linux_forms();

// The most recent history entry that is not the current directory (ignoring case, as DOS
// names match); empty when there is none or no history.
std::string came_from()
{
    char here[directory_size];
    if (!dos::_getcwd(here, sizeof here))
        return "";
    HistoryReader history{dos::fopen(history_file, "r")};
    if (!history.file)
        return "";
    std::string found;
    char line[history_line_size];
    while (found.empty() && next_history_directory(history, line))
        if (!codepage::same_ignoring_case(line, here))
            found = line;
    dos::fclose(history.file);
    return found;
}

// "~", "~/x", "~user" and "~user/x" as the shell expands them; other texts, and a user
// that does not exist, unchanged.
std::string expanded_tilde(const std::string& text)
{
    if (text.empty() || text[0] != '~')
        return text;
    const std::size_t slash = text.find('/');
    const std::string user = text.substr(1, slash == std::string::npos ? slash : slash - 1);
    const std::string home = user.empty() ? dos::home_directory() : dos::home_directory_of(user);
    if (home.empty())
        return text;
    return home + (slash == std::string::npos ? "" : text.substr(slash));
}


// A text that can only be meant as a host path, though no directory is there: "./x",
// "../x", or a relative or absolute path whose first name is an existing directory (so
// "/Tnothere" stays the switch it spells and "C:/UTIL" a DOS path).
bool looks_like_host_path(const std::string& text)
{
    if (text.rfind("./", 0) == 0 || text.rfind("../", 0) == 0)
        return true;
    if (text.find('\\') != std::string::npos)
        return false;
    const std::size_t start = text[0] == '/' ? 1 : 0;
    const std::size_t slash = text.find('/', start);
    if (slash == std::string::npos || slash == start)
        return false;
    const std::string first = text.substr(start, slash - start);
    if (start == 0 && first.size() == 2 && first[1] == ':' && ascii_is_letter(first[0]))
        return false;
    struct stat info;
    return ::stat(text.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The directory the shell is in, as the shell names it: where DOS started ($PWD, which
// keeps the shell's symbolic links; not the directory above one too deep for DOS), else
// the process's working directory as the kernel gives it.
std::string shell_directory()
{
    std::string here = dos::start_host_directory();
    if (!here.empty())
        return here;
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The absolute host path of the directory `text` names, as the shell would go there (".."
// taken by name, keeping symbolic links) when that is the directory the host finds, else
// with the links resolved. Empty when `text` names no directory.
std::string host_directory_named_by(const std::string& text)
{
    struct stat target, logical;
    if (::stat(text.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        return "";
    std::string path =
        dos::tidied_host_path(text[0] == '/' ? text : shell_directory() + "/" + text);
    if (::stat(path.c_str(), &logical) == 0 && same_file(logical, target))
        return path;
    char buffer[PATH_MAX];
    return ::realpath(text.c_str(), buffer) ? buffer : "";
}

// The directory named by a host path that does not exist, as DOS would name it: the DOS path
// of its deepest existing directory, then the rest of its names as typed (code-page text).
// Empty when that directory is outside every drive (noted for a hint) or unnameable.
std::string dos_path_of_missing(const std::string& text)
{
    std::string path =
        dos::tidied_host_path(text[0] == '/' ? text : shell_directory() + "/" + text);
    std::string rest;
    struct stat info;
    while (path != "/" && !(::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        const std::size_t slash = path.rfind('/');
        rest = path.substr(slash + 1) + (rest.empty() ? "" : "\\" + rest);
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    std::string dos_path;
    switch (dos::name_host_path(path, dos_path)) {
    case dos::HostNaming::named: break;
    case dos::HostNaming::outside: note_uncovered_directory(path); return "";
    case dos::HostNaming::unnameable: return "";
    }
    if (rest.empty())
        return dos_path;
    return dos_path + (dos_path.back() == '\\' ? "" : "\\") + codepage::from_host(rest);
}

// A drive letter the drive map lacks, at the start of a DOS path ("Q:", "Q:\\X"): noted,
// so that a failed change can say how to map it.
void note_drive_of(const std::string& text)
{
    if (text.size() >= 2 && text[1] == ':' && ascii_is_letter(text[0]) &&
        (text.size() == 2 || text[2] == '\\') &&
        dos::drive_root((text[0] | 0x20) - 'a' + 1).empty())
        note_unmapped_drive(char(text[0] & ~0x20));
}

}  // namespace

Arguments take_host_arguments(int argc, char** argv)
{
    Arguments arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.texts.emplace_back(argv[i]);
        arguments.named_by_dos.push_back(false);
    }
    return arguments;
}

HabitOutcome apply_shell_habits(Arguments& arguments, const char* banner, const char* usage)
{
    if (arguments.texts.size() != 2)
        return HabitOutcome::go_on;
    for (const HabitName& habit : habits) {
        if (arguments.texts[1] != habit.typed)
            continue;
        if (habit.answer == Habit::version) {
            std::printf("%s\n", banner);
            return HabitOutcome::answered;
        }
        if (!usage) {
            arguments.texts[1] = "/?";
            return HabitOutcome::go_on;
        }
        std::printf("%s%s", banner, usage);
        print_linux_forms();
        return HabitOutcome::answered;
    }
    if (arguments.texts[1] == "-") {
        const std::string back = came_from();
        arguments.texts[1] = back.empty() ? "/B" : back;
        arguments.named_by_dos[1] = !back.empty();
    }
    return HabitOutcome::go_on;
}

void name_host_directories(Arguments& arguments)
{
    for (std::size_t i = 1; i < arguments.texts.size(); ++i) {
        if (arguments.named_by_dos[i])
            continue;
        note_drive_of(arguments.texts[i]);
        const std::string text = expanded_tilde(arguments.texts[i]);
        const bool expanded = text != arguments.texts[i];
        if (text.find('/') == std::string::npos)
            continue;
        std::string directory = host_directory_named_by(text);
        if (directory.empty()) {
            if (!expanded && !looks_like_host_path(text))
                continue;
            std::string dos_path = dos_path_of_missing(text);
            if (!dos_path.empty()) {
                arguments.texts[i] = dos_path;
                arguments.named_by_dos[i] = true;
            }
            continue;
        }
        std::string dos_path;
        switch (dos::name_host_path(directory, dos_path)) {
        case dos::HostNaming::named:
            arguments.texts[i] = dos_path;
            arguments.named_by_dos[i] = true;
            break;
        case dos::HostNaming::outside: note_uncovered_directory(directory); break;
        case dos::HostNaming::unnameable: break;
        }
    }
}

void typed_arguments_to_code_page(Arguments& arguments)
{
    for (std::size_t i = 1; i < arguments.texts.size(); ++i)
        if (!arguments.named_by_dos[i])
            arguments.texts[i] = codepage::from_host(arguments.texts[i]);
}

namespace {

// The Linux forms, printed after the usage text for --help.
void print_linux_forms()
{
    std::printf("\nOn Linux also:\n"
                "tavo /srv/x, ./x, ~/x\tA host directory, as DOS names it\n"
                "tavo -\t\tBack to the directory you came from, as cd - goes\n"
                "tavo --version\tThe banner alone; --help, -h: this text\n"
                "TAVO_QUIET=1\tNo output on success; on failure, all on stderr\n");
    std::string folder = shell_folder();
    std::printf("\nOnly the shell function can move the shell; load it with one line:\n");
    if (folder.empty()) {
        std::printf("  the tavo.bash, tavo.zsh or tavo.fish of the tavo sources' shell folder\n");
    } else {
        // The user's shell first, then the others of bash, zsh and fish.
        std::vector<std::string> shells = {user_shell()};
        for (const char* shell : {"bash", "zsh", "fish"})
            if (shell != shells[0])
                shells.push_back(shell);
        for (const auto& shell : shells) {
            std::string rc, line, first;
            if (!shell_load_line(shell, folder, rc, line, first))
                continue;
            if (!first.empty())
                std::printf("  once:\n    %s\n", codepage::shown(first).c_str());
            std::printf("  in %s:\n    %s\n", codepage::shown(rc).c_str(),
                        codepage::shown(line).c_str());
        }
    }
    std::printf("  dash, ksh, mksh, yash, posh, ash: tavo.sh\n  elvish: tavo.elv; xonsh: tavo.xsh\n");
    const std::string here = program_folder();
    std::string manual;
    for (const char* place : {"/../share/doc/tavo/TAVO.TXT", "/TAVO.TXT"}) {
        char buffer[PATH_MAX];
        if (manual.empty() && !here.empty() && ::access((here + place).c_str(), R_OK) == 0 &&
            ::realpath((here + place).c_str(), buffer))
            manual = buffer;
    }
    if (manual.empty())
        std::printf("\nThe manual: man tavo\n");
    else
        std::printf("\nTAVO.TXT is %s (also: man tavo)\n", codepage::shown(manual).c_str());
    std::fflush(stdout);
}

}  // namespace

int argc(const Arguments& arguments) { return int(arguments.texts.size()); }

char** argv(Arguments& arguments)
{
    arguments.pointers.clear();
    for (auto& text : arguments.texts)
        arguments.pointers.push_back(text.data());
    arguments.pointers.push_back(nullptr);
    return arguments.pointers.data();
}

}  // namespace interpreter
