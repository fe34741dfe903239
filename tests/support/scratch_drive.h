// A scratch drive for the history tests: a fresh host directory that the drive map names
// C:, with helpers to lay out directories and read or write files byte for byte.
#pragma once

#include <string>
#include <vector>

namespace history_test {

// Lines joined with CR LF, each line ending with one, as the history file holds them.
std::string dos_lines(const std::vector<std::string>& lines);

class ScratchDrive {
public:
    ScratchDrive();   // creates the directory; fails the process when it cannot
    ~ScratchDrive();  // removes it with everything under it
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::string& root() const { return root_; }
    // The host path of a DOS path on C: ("C:\\A\\B" -> root/A/B).
    std::string host(const std::string& dos_path) const;
    // The value of TAVO_DRIVES that maps C: here.
    std::string drive_map() const;
    void make_directory(const std::string& dos_path) const;
    // Writes `bytes` to the file, or removes the file when `present` is false.
    void put(const std::string& dos_path, const std::string& bytes, bool present = true) const;
    bool exists(const std::string& dos_path) const;
    std::string read(const std::string& dos_path) const;  // "" for a missing file

private:
    std::string root_;
};

}  // namespace history_test
