// Times several commands run in turn, round after round (each round runs every command once,
// so a change in the machine's load reaches all of them alike), and prints each command's
// median wall time in microseconds, one line per command in the order given.
// Usage: interleaved ROUNDS WARMUP -- [NAME=value...] DIR PROGRAM [ARG...] -- ...
// Each command starts in DIR with the environment of this program plus its NAME=value
// entries, standard output and error going to /dev/null. With PAUSE_MS set, each run waits
// that long before it starts (not timed), as a user's commands are apart.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

struct Command {
    std::vector<std::string> environment, argv;
    std::string directory;
};

static double run(const Command& c)
{
    std::vector<char*> argv, envp;
    for (const auto& a : c.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (const auto& e : c.environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(c.directory.c_str()) != 0)
            ::_exit(120);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) >= 120) {
        std::fprintf(stderr, "interleaved: %s did not run\n", c.argv[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(
            stderr,
            "usage: interleaved ROUNDS WARMUP -- [NAME=value...] DIR PROGRAM [ARG...] -- ...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]), warmup = std::atoi(argv[2]);
    std::vector<Command> commands;
    for (int i = 4; i < argc; ++i) {
        Command c;
        for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
            if (c.directory.empty() && std::strchr(argv[i], '=') && argv[i][0] != '/')
                c.environment.push_back(argv[i]);
            else if (c.directory.empty())
                c.directory = argv[i];
            else
                c.argv.push_back(argv[i]);
        }
        commands.push_back(c);
    }
    const char* pause = std::getenv("PAUSE_MS");
    const useconds_t pause_us = pause ? useconds_t(std::atoi(pause) * 1000) : 0;
    std::vector<std::vector<double>> times(commands.size());
    for (int r = 0; r < warmup + rounds; ++r)
        for (std::size_t k = 0; k < commands.size(); ++k) {
            if (pause_us)
                ::usleep(pause_us);
            const double t = run(commands[k]);
            if (r >= warmup)
                times[k].push_back(t);
        }
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        std::printf("%.1f\n", t[t.size() / 2]);
    }
}
