// Test helpers: a temporary host tree to map drives on, booting the emulated DOS over it,
// running a piece of the program that ends the process with its standard output caught,
// and running the real binary.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos.h"
#include "exec_line.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

inline std::string read_file(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string host_cwd()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Sets (or, for a null value, unsets) environment variables, then boots DOS in `cwd`.
inline bool boot_in(const std::string& cwd, const std::map<std::string, const char*>& environment,
                    std::string* error = nullptr)
{
    for (const auto& [name, value] : environment) {
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    if (::chdir(cwd.c_str()) != 0)
        return false;
    ::unsetenv("PWD");
    std::string why;
    bool ok = dos::boot(why);
    if (error)
        *error = why;
    return ok;
}

struct Ending {
    int status = -1;     // exit status, or -1 when the code did not end the process
    std::string output;  // what it wrote to standard output
};

// Runs `code` in a child process, which is expected to end the process itself (dos::exit).
inline Ending run_to_end(const std::function<void()>& code)
{
    char name[] = "/tmp/tavo-output.XXXXXX";
    int fd = ::mkstemp(name);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fd, 1);
        try {
            code();
        } catch (...) {
        }
        std::fflush(nullptr);
        ::_exit(100);  // returned instead of ending
    }
    ::close(fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    Ending ending;
    ending.status = WIFEXITED(status) && WEXITSTATUS(status) != 100 ? WEXITSTATUS(status) : -1;
    ending.output = read_file(name);
    ::unlink(name);
    return ending;
}

struct Finished {
    int status = -1;
    std::string output, errors;
};

// Waits for `child` until `deadline`, then kills it. The wait status, or -1 past the deadline.
inline int wait_until(pid_t child, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);  // SIGKILL cannot be caught: this returns
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs a program with exactly `environment` in `cwd`, both streams caught, for at most 20 s
// (status -1 when it was killed then).
inline Finished run_program(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& cwd, const std::vector<std::string>& environment)
{
    char out_name[] = "/tmp/tavo-out.XXXXXX", err_name[] = "/tmp/tavo-err.XXXXXX";
    const int out = ::mkstemp(out_name), err = ::mkstemp(err_name);
    const ExecLine line(program, arguments, environment);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(120);
        ::execve(line.program(), line.argv(), line.envp());
        ::_exit(121);
    }
    ::close(out);
    ::close(err);
    const int status = wait_until(child, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    Finished run;
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = read_file(out_name);
    run.errors = read_file(err_name);
    ::unlink(out_name);
    ::unlink(err_name);
    return run;
}
