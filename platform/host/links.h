// Symbolic links another user may have planted. A link, and every link met on the way to
// where a chain ends (in its last name or in a folder of a link's text), is followed only
// when it belongs to the running user or to root and lies in a folder that no one else can
// write: owned by the running user or root, and neither group- nor world-writable (sticky
// or not). Where the chain ends, an existing file must belong to the running user.
#pragma once

#include <string>

enum class LinkRefusal : int {
    none,
    link_owner,    // `hop` is a link that belongs to another user
    link_folder,   // `hop` is a link in `folder`, which someone else can write
    target_owner,  // `hop` is the file the chain ends at, and it belongs to another user
};

struct FollowedLinks {
    bool followed = false;  // false: refused (see refusal) or the chain cannot be followed
    std::string path;       // where the chain ends, its folders canonical; may not exist yet
    int links = 0;          // how many links were followed on the way
    LinkRefusal refusal = LinkRefusal::none;
    std::string hop;
    std::string folder;
};

// Follows the links of the absolute host path `host_path` from its last name on (its folder
// is taken as it is, made canonical). A loop (more than 40 links), a link that cannot be
// read, or a folder on the way that is missing or not a folder cannot be followed.
FollowedLinks follow_links(const std::string& host_path);
