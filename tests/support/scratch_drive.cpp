/*
 * Gives a test a private host directory that lives as long as the object. Each path a test passes
 * goes through host(), so files are named as DOS names them, with letter case kept as given.
 */
#include "scratch_drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace history_test {

std::string dos_lines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

ScratchDrive::ScratchDrive()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, hence the writable
    // data().
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavo-history-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    root_ = pattern;
}

ScratchDrive::~ScratchDrive()
{
    // With an error code remove_all reports failure there instead of throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDrive::host(const std::string& dos_path) const
{
    // "C:\A\B\" becomes "/A/B", and "C:\" becomes empty, which yields the root itself.
    std::string rest = dos_path.size() >= 2 && dos_path[1] == ':' ? dos_path.substr(2) : dos_path;
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (!rest.empty() && rest.front() != '/')
        rest = "/" + rest;
    return root_ + rest;
}

std::string ScratchDrive::drive_map() const { return "C:=" + root_; }

// 0755 whatever the umask: a group-writable folder (umask 002) is one whose links DOS does
// not follow, and the tests that link through these folders mean them to be followed.
void ScratchDrive::make_directory(const std::string& dos_path) const
{
    std::filesystem::path path = host(dos_path);
    std::filesystem::create_directories(path);
    // Walks upward, B then A for "C:\A\B", and stops before the root, whose mode stays as mkdtemp
    // set it.
    for (; path.string().size() > root_.size(); path = path.parent_path())
        ::chmod(path.c_str(), 0755);
}

void ScratchDrive::put(const std::string& dos_path, const std::string& bytes, bool present) const
{
    std::string path = host(dos_path);
    if (!present) {
        ::unlink(path.c_str());
        return;
    }
    // The folder must already exist, as ofstream creates none; binary mode keeps CR LF as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool ScratchDrive::exists(const std::string& dos_path) const
{
    struct stat info;
    // lstat does not follow a final link, so a dangling one still counts as existing.
    return ::lstat(host(dos_path).c_str(), &info) == 0;
}

std::string ScratchDrive::read(const std::string& dos_path) const
{
    std::ifstream in(host(dos_path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace history_test
