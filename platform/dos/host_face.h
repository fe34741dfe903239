// The host face of the emulated DOS: what the command interpreter above it needs to name
// host paths as DOS does, and to say how the drive map could reach a directory. Only the
// emulated DOS has a host, so this is not in dos.h; the definitions are DOS's own (drives.cpp).
#pragma once

#include <string>

namespace dos {

// Host root of a mapped drive (1 = A); empty for a drive that is not mapped.
std::string drive_root(int drive);
// How a host directory is named by DOS (the drive with the deepest root that holds it).
enum class HostNaming { named, outside, unnameable };
// Names the host directory `host_path` (absolute) as DOS does: "D:\src\x", names as on disk.
HostNaming name_host_path(const std::string& host_path, std::string& dos_path);
// Tidies a host path: repeated slashes, "." and ".." collapsed, no trailing slash.
std::string tidied_host_path(const std::string& path);
// The drive map as TAVO_DRIVES would give it ("C:=/home/ann;Z:=/").
std::string drive_map_text();
// A letter that no drive uses (from D on, then C, B, A), or 0 when all are taken.
char free_drive_letter();
// Host path of the current drive's current directory; empty when DOS cannot name it.
std::string current_host_directory();
// The user's home directory: $HOME, else the user's entry of /etc/passwd, else "/".
std::string home_directory();
// The home directory of the user named `user` in /etc/passwd; empty when there is none.
std::string home_directory_of(const std::string& user);
// The host directory the program started in: the shell's working directory ($PWD).
std::string start_host_directory();
// What the shell is to be told at the exit: the current directory, except that a start in
// a directory too deep for DOS, left for the one above it, is not a move of its own.
std::string handoff_host_directory();

}  // namespace dos
