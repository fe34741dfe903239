// Following symbolic links with the checks of links.h, one name at a time, so that no link
// is ever followed by the host's own path look-up unchecked.
#include "links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>

namespace {
constexpr int max_links = 40;  // as the host's own limit (ELOOP)

bool trusted_owner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The names of `path` in order ("" and "." left out; ".." kept).
void push_names(std::deque<std::string>& names, const std::string& path)
{
    // The names are gathered apart and put in front as one block, so a link's own names come
    // before those still waiting: with "c" queued, "a/../b" gives a, .., b, c.
    std::deque<std::string> mine;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string name = path.substr(start, slash - start);
        if (!name.empty() && name != ".")
            mine.push_back(name);
        start = slash + 1;
    }
    names.insert(names.begin(), mine.begin(), mine.end());
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}
}  // namespace

std::string folder_of(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a" and "/" both give "/", so a ".." at the root stays there.
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool others_can_write(const std::string& folder)
{
    struct stat info;
    // A folder that cannot be examined counts as writable by others, so doubt ends in a refusal.
    if (::stat(folder.c_str(), &info) != 0)
        return true;
    // Mode 0755 passes, while 0775 and 1777 do not.
    return !trusted_owner(info.st_uid) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Walks a queue of names from `folder`, which stays canonical: a real directory extends it, and a
// link's text goes back into the queue.
FollowedLinks follow_links(const std::string& host_path, bool whole_path)
{
    // A bare return of this default means the path cannot be followed; `refusal` is set only when
    // an owner or a folder's permissions forbid it.
    FollowedLinks result;
    // Without a slash this is npos, but the check below returns before it is used.
    std::string::size_type slash = whole_path ? 0 : host_path.rfind('/');
    if (host_path.empty() || host_path[0] != '/')
        return result;
    std::string start = slash == 0 ? "/" : host_path.substr(0, slash);
    char canonical[PATH_MAX];
    if (!::realpath(start.c_str(), canonical))
        return result;
    std::string folder = canonical;
    std::deque<std::string> names;
    push_names(names, host_path.substr(slash + 1));
    if (names.empty() || names.front() == "..")
        return result;
    std::string last;  // the name the chain ends at
    while (!names.empty()) {
        std::string name = names.front();
        names.pop_front();
        if (name == "..") {
            // Cutting the last name is enough, because `folder` never contains a link.
            folder = folder_of(folder);
            continue;
        }
        std::string path = joined(folder, name);
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) {
            // Only the final name may be missing, as for a file yet to be created.
            if (!names.empty())  // a folder on the way is missing
                return result;
            last = path;
            break;
        }
        if (S_ISLNK(info.st_mode)) {
            if (!trusted_owner(info.st_uid)) {
                result.refusal = LinkRefusal::link_owner;
                result.hop = path;
                return result;
            }
            // The link's owner is not enough: whoever can write the folder could put another link
            // in its place.
            if (others_can_write(folder)) {
                result.refusal = LinkRefusal::link_folder;
                result.hop = path;
                result.folder = folder;
                return result;
            }
            char text[PATH_MAX];
            ssize_t length = ::readlink(path.c_str(), text, sizeof text - 1);
            // The 41st link ends the walk, which is how a loop stops.
            if (length <= 0 || ++result.links > max_links)
                return result;
            std::string link(text, static_cast<std::size_t>(length));
            // A relative link continues from the folder that holds it.
            if (link[0] == '/')
                folder = "/";
            push_names(names, link);
            continue;
        }
        if (names.empty()) {
            last = path;
            break;
        }
        if (!S_ISDIR(info.st_mode))
            return result;
        folder = path;
    }
    // `last` stays empty when the names run out on a "..".
    if (last.empty() || last == "/")  // a chain that ends at a folder, not a name in one
        return result;
    struct stat info;
    result.exists = ::lstat(last.c_str(), &info) == 0;
    if (result.exists) {
        result.device = info.st_dev;
        result.inode = info.st_ino;
    }
    // Stricter than for links: a target owned by root is refused too. A path without links skips
    // both target checks.
    if (result.links > 0 && result.exists && info.st_uid != ::geteuid()) {
        result.refusal = LinkRefusal::target_owner;
        result.hop = last;
        return result;
    }
    if (result.links > 0 && others_can_write(folder_of(last))) {
        result.refusal = LinkRefusal::target_folder;
        result.hop = last;
        result.folder = folder_of(last);
        return result;
    }
    result.followed = true;
    result.path = last;
    return result;
}
