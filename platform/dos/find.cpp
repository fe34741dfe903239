// The directory search (find.h): the entries of the directory's view, named as DOS names
// them, filtered by the name's wildcards.
#include "find.h"

#include <sys/stat.h>

#include "codepage.h"
#include "dos.h"
#include "drives.h"
#include "names.h"

namespace dos {
namespace {

// Whether `name` matches `pattern` ("*" any run, "?" any one character), ignoring case.
bool matches(const char* pattern, const char* name)
{
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                // The run is tried empty first and then one character longer each time: "*.C"
                // against "A.C" fails at "A" and matches once `rest` reaches ".C".
                if (matches(pattern + 1, rest))
                    return true;
                // Tested after the attempt, so the run may also take the whole name ("A*" matches
                // "A"), and `rest` never passes the terminator.
                if (!*rest)
                    return false;
            }
        }
        if (!*name)
            return false;
        if (*pattern != '?' &&
            codepage::fold(std::uint8_t(*pattern)) != codepage::fold(std::uint8_t(*name)))
            return false;
    }
    return !*name;
}

bool has_wildcards(const std::string& name) { return name.find_first_of("*?") != name.npos; }

// The entry `host_name` as the search gives it; false when it is not one to give.
bool entry(FindData& found, const std::string& host_name)
{
    DosName name;
    if (!dos_name_in(found.host_directory, host_name, name))
        return false;  // in a clash: DOS cannot give it
    // A name without wildcards was already matched by look_up, perhaps by its alias, so comparing
    // it with the text here could wrongly drop it.
    if (has_wildcards(found.pattern) && !matches(found.pattern.c_str(), name.text.c_str()))
        return false;
    const std::string path =
        (found.host_directory == "/" ? "" : found.host_directory) + "/" + host_name;
    struct stat info;
    // stat follows links, so a link to a directory counts as one; an entry it fails on, such as a
    // dangling link, is given as a file.
    const bool directory = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (directory && !(found.wanted & attribute_directory))
        return false;
    found.attributes = directory ? attribute_directory : 0;
    found.name = std::move(name.text);
    return true;
}

int fail(int error)
{
    last_error = error;
    return error;
}

}  // namespace

int _dos_findfirst(const char* path, unsigned attributes, FindData* found)
{
    if (!path || !found)
        return fail(error_invalid_parameter);
    const std::string text = path;
    std::size_t cut = text.rfind('\\');
    // "C:*.*" has no backslash, so it is cut after the colon: directory "C:", pattern "*.*".
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':')
        cut = 1;
    // The separator stays with the directory: "C:\TAVO" must search "C:\", since a bare "C:" means
    // that drive's current directory.
    std::string directory = cut == std::string::npos ? "." : text.substr(0, cut + 1);
    *found = FindData();
    found->pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    found->wanted = attributes;
    Resolved place;
    struct stat info;
    if (found->pattern.empty() || !resolve(directory.c_str(), place) || !place.found ||
        ::stat(place.host_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(error_path_not_found);
    found->host_directory = place.host_path;
    if (has_wildcards(found->pattern)) {
        found->host_names = view_names(place.host_path);
    } else {
        std::string host_name;
        // A failed look-up leaves the list empty, so _dos_findnext reports error_no_more_files.
        if (look_up(place.host_path, found->pattern, host_name) == Lookup::found)
            found->host_names.push_back(host_name);
    }
    return _dos_findnext(found);
}

int _dos_findnext(FindData* found)
{
    if (!found)
        return fail(error_invalid_parameter);
    // `next` moves on even when entry() rejects a name, so the search resumes after it, and once
    // at the end stays there.
    while (found->next < found->host_names.size())
        if (entry(*found, found->host_names[found->next++]))
            return 0;
    return fail(error_no_more_files);
}

}  // namespace dos
