// Linux habits and host paths on the command line, turned into what the program knows.
#include "host_arguments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "codepage.h"
#include "drives.h"
#include "hints.h"

namespace dos {
namespace {

struct Habit {
    std::string_view typed;
    std::string_view means;  // empty: answered before the program runs
};
// What a Linux user types first: cd's "-", and the GNU option names for help and version.
constexpr Habit habits[] = {{"-", "/B"}, {"--help", "/?"}, {"-h", "/?"}, {"--version", ""}};
static_assert(sizeof habits / sizeof habits[0] == 4);

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The directory the shell is in, as the shell names it: the DOS layer's current directory
// (which keeps $PWD's symbolic links), else what the kernel says.
std::string working_directory()
{
    std::string here = current_host_directory();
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
    std::string path = tidied_host_path(text[0] == '/' ? text : working_directory() + "/" + text);
    if (::stat(path.c_str(), &logical) == 0 && same_file(logical, target))
        return path;
    char buffer[PATH_MAX];
    return ::realpath(text.c_str(), buffer) ? buffer : "";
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

bool apply_shell_habits(Arguments& arguments)
{
    if (arguments.texts.size() != 2)
        return false;
    for (const Habit& habit : habits) {
        if (arguments.texts[1] != habit.typed)
            continue;
        if (habit.means.empty())
            return true;
        arguments.texts[1] = habit.means;
        return false;
    }
    return false;
}

void name_host_directories(Arguments& arguments)
{
    for (std::size_t i = 1; i < arguments.texts.size(); ++i) {
        const std::string& text = arguments.texts[i];
        if (text.find('/') == std::string::npos)
            continue;
        std::string directory = host_directory_named_by(text);
        if (directory.empty())
            continue;
        std::string dos_path;
        switch (name_host_path(directory, dos_path)) {
        case HostNaming::named:
            arguments.texts[i] = dos_path;
            arguments.named_by_dos[i] = true;
            break;
        case HostNaming::outside: note_uncovered_directory(directory); break;
        case HostNaming::unnameable: break;
        }
    }
}

void typed_arguments_to_code_page(Arguments& arguments)
{
    for (std::size_t i = 1; i < arguments.texts.size(); ++i)
        if (!arguments.named_by_dos[i])
            arguments.texts[i] = codepage::from_host(arguments.texts[i]);
}

int argc(const Arguments& arguments) { return int(arguments.texts.size()); }

char** argv(Arguments& arguments)
{
    arguments.pointers.clear();
    for (auto& text : arguments.texts)
        arguments.pointers.push_back(text.data());
    arguments.pointers.push_back(nullptr);
    return arguments.pointers.data();
}

}  // namespace dos
