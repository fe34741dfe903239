// Program start and wait. A bare name is looked for along the absolute entries of PATH
// only, never in the current directory, matching names case-insensitively (DOS hands the name over upper-cased); a
// name with a drive or a slash is a path. The child gets its own hand-off file, and the
// directory it leaves there becomes the current one, as if it had changed the shared DOS
// state itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codepage.h"
#include "dos.h"
#include "drives.h"
#include "terminal.h"

extern char** environ;

namespace dos {
namespace {

bool is_program(const std::string& host_path)
{
    struct stat info;
    return ::stat(host_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(host_path.c_str(), X_OK) == 0;
}

// A path written with host slashes from the host root: resolved name by name, ignoring case.
std::string find_host_path(const std::string& path)
{
    std::string here = "/";
    for (const auto& part : split(path, [](char c) { return c == '/'; })) {
        std::string found = find_entry(here, part);
        if (found.empty())
            return "";
        here += (here == "/" ? "" : "/") + found;
    }
    return here;
}

std::string find_program(const char* name)
{
    std::string text = name;
    bool has_drive = text.size() >= 2 && text[1] == ':';
    if (text.empty())
        return "";
    if (!has_drive && text[0] == '/') {
        std::string found = find_host_path(text);
        return is_program(found) ? found : "";
    }
    if (has_drive || text.find_first_of("\\/") != std::string::npos) {
        Resolved place;
        return resolve(name, place) && is_program(place.host_path) ? place.host_path : "";
    }
    const char* path = std::getenv("PATH");
    // Only absolute entries: an empty entry, ".", or a relative one such as "bin" would
    // name a place below wherever the user happens to stand.
    for (const auto& directory : split(path ? path : "", [](char c) { return c == ':'; })) {
        if (directory[0] != '/')
            continue;
        std::string found = find_entry(directory, text);
        if (!found.empty() && is_program(directory + "/" + found))
            return directory + "/" + found;
    }
    return "";
}

// The child's environment: ours, with its own hand-off file and our drives' directories.
std::vector<std::string> child_environment(const std::string& handoff)
{
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v)
        if (std::strncmp(*v, "TAVO_CD_FILE=", 13) != 0 && std::strncmp(*v, "TAVO_DIRS=", 10) != 0)
            variables.emplace_back(*v);
    variables.push_back("TAVO_CD_FILE=" + handoff);
    std::string directories = drive_directories();
    if (!directories.empty())
        directories.pop_back();
    variables.push_back("TAVO_DIRS=" + directories);
    return variables;
}

std::string temporary_directory()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

std::string read_whole(const std::string& name)
{
    std::string text;
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return text;
}

int wait_for(pid_t child)
{
    int status;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);  // killed by a signal: as the shells report it
}

int run(const std::string& program, const std::vector<const char*>& arguments)
{
    std::string handoff = temporary_directory() + "/tavo-cd.XXXXXX";
    int fd = ::mkstemp(handoff.data());
    if (fd < 0)
        return -1;
    ::close(fd);
    std::vector<std::string> variables = child_environment(handoff);
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const char* a : arguments)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);

    std::fflush(nullptr);
    terminal_suspend();
    // As system() does: Ctrl+C and Ctrl+\ reach the child, which has them as it would
    // alone, while this program waits for it and then goes on to report and hand off.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    struct sigaction ignore {
    }, old_interrupt{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_interrupt);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    pid_t child;
    int result = -1;
    if (::posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), envp.data()) ==
        0) {
        result = wait_for(child);
        if (result >= 0)
            adopt_handoff(read_whole(handoff));
    }
    ::sigaction(SIGINT, &old_interrupt, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    posix_spawnattr_destroy(&attributes);
    ::unlink(handoff.c_str());
    return result;
}

}  // namespace

int spawnlp(int mode, const char* name, ...)
{
    // The child is a host program: its arguments go to it in the host's charset.
    std::vector<std::string> host_arguments;
    va_list list;
    va_start(list, name);
    while (const char* argument = va_arg(list, const char*))
        host_arguments.push_back(codepage::to_host(argument, false));
    va_end(list);
    std::vector<const char*> arguments;
    for (const auto& argument : host_arguments)
        arguments.push_back(argument.c_str());
    if (mode != P_WAIT || !name) {
        last_error = error_access_denied;
        return -1;
    }
    std::string program = find_program(name);
    if (program.empty()) {
        last_error = error_file_not_found;
        errno = ENOENT;
        return -1;
    }
    return run(program, arguments);
}

}  // namespace dos
