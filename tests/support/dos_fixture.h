// Test helpers: a temporary host tree to map drives on, booting the emulated DOS over it,
// running a piece of the program that ends the process with its standard output caught,
// and running the real binary.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dos.h"

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end.
class TempTree {
public:
    TempTree()
    {
        std::string pattern = fs::temp_directory_path().string() + "/tavo-test.XXXXXX";
        root_ = fs::canonical(::mkdtemp(pattern.data())).string();
    }
    ~TempTree()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& below) const { return root_ + "/" + below; }
    std::string mkdir(const std::string& below) const
    {
        fs::create_directories(path(below));
        return path(below);
    }
    std::string write(const std::string& below, const std::string& text,
                      bool executable = false) const
    {
        std::ofstream(path(below), std::ios::binary) << text;
        if (executable)
            ::chmod(path(below).c_str(), 0755);
        return path(below);
    }

private:
    std::string root_;
};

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

// Runs a program with exactly `environment`, in `cwd`, and catches both output streams.
inline Finished run_program(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& cwd, const std::vector<std::string>& environment)
{
    char out_name[] = "/tmp/tavo-out.XXXXXX", err_name[] = "/tmp/tavo-err.XXXXXX";
    int out = ::mkstemp(out_name), err = ::mkstemp(err_name);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(120);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(121);
    }
    ::close(out);
    ::close(err);
    int status = 0;
    ::waitpid(child, &status, 0);
    Finished run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = read_file(out_name);
    run.errors = read_file(err_name);
    ::unlink(out_name);
    ::unlink(err_name);
    return run;
}
