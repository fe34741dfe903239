// Symbolic links another user may have planted. A link, and every link met on the way to
// where a chain ends (in its last name or in a folder of a link's text), is followed only
// when it belongs to the running user or to root and lies in a folder that no one else can
// write: owned by the running user or root, and neither group- nor world-writable (sticky
// or not). Where a chain of links ends, an existing file must belong to the running user,
// and its folder must be one that no one else can write either: a rewrite renames files in
// that folder, so whoever can write it chooses the file.
#pragma once

#include <sys/types.h>

#include <string>

enum class LinkRefusal : int {
    none,
    link_owner,    // `hop` is a link that belongs to another user
    link_folder,   // `hop` is a link in `folder`, which someone else can write
    target_owner,  // `hop` is the file the chain ends at, and it belongs to another user
    target_folder, // `hop` is where the chain ends, in `folder`, which someone else can write
};

struct FollowedLinks {
    bool followed = false;  // false: refused (see refusal) or the chain cannot be followed
    std::string path;       // where the chain ends, its folders canonical; may not exist yet
    int links = 0;          // how many links were followed on the way
    LinkRefusal refusal = LinkRefusal::none;
    std::string hop;
    std::string folder;
    bool exists = false;  // `path` was there when followed: then its device and inode
    dev_t device = 0;
    ino_t inode = 0;
};

// The folder that holds the absolute host path `path` ("/" for a name in the root).
std::string folder_of(const std::string& path);

// Whether someone other than the running user (and root) can add, remove or replace
// entries of the host folder `folder` (or it cannot be told).
bool others_can_write(const std::string& folder);

// Follows the links of the absolute host path `host_path` from its last name on (its folder
// is taken as it is, made canonical), or with `whole_path` every name from the root on. A loop (more than 40 links), a link that cannot be
// read, or a folder on the way that is missing or not a folder cannot be followed.
FollowedLinks follow_links(const std::string& host_path, bool whole_path = false);
