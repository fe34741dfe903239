// The argument and environment vectors of an execve, made before the fork so that the child
// only calls execve with them.
#pragma once

#include <string>
#include <utility>
#include <vector>

class ExecLine {
public:
    ExecLine(const std::string& program, const std::vector<std::string>& arguments,
             std::vector<std::string> environment)
        : args_{program}, env_(std::move(environment))
    {
        args_.insert(args_.end(), arguments.begin(), arguments.end());
        for (std::string& a : args_)
            argv_.push_back(a.data());
        argv_.push_back(nullptr);
        for (std::string& e : env_)
            envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }
    ExecLine(const ExecLine&) = delete;
    ExecLine& operator=(const ExecLine&) = delete;

    const char* program() const { return argv_[0]; }
    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

private:
    std::vector<std::string> args_, env_;
    std::vector<char*> argv_, envp_;
};
