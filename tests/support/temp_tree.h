// A fresh host directory for one test, its path free of symbolic links, removed with
// everything in it at the end.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class TempTree {
public:
    // `name` starts the directory's name in the temporary folder (say which test made it).
    explicit TempTree(const std::string& name = "tavo-test")
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        root_ = std::filesystem::canonical(pattern).string();
    }
    ~TempTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& below) const { return root_ + "/" + below; }
    std::string mkdir(const std::string& below) const
    {
        std::filesystem::create_directories(path(below));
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
