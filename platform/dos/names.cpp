// Host names as DOS names and back, and the directory views the look-ups share. A name
// whose characters all have code-page bytes is those bytes; any other gets an alias that
// depends on the name alone, so a history entry keeps naming the same folder. Aliases are
// resolved by scanning the directory, which is listed once per run and kept current.
#include "names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "codepage.h"

namespace dos {
namespace {

constexpr std::size_t alias_readable_max = 16;
constexpr std::size_t alias_hash_length = 8;
// Crockford's base 32: digits and the letters without I, L, O and U.
constexpr char hash_digits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(sizeof hash_digits == 33);

bool is_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::uint64_t name_hash(std::string_view name)  // FNV-1a, 64 bits
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= std::uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool is_hash_digit(char c)
{
    const char u = upper(c);
    return u != 'I' && u != 'L' && u != 'O' && u != 'U' && is_alnum(c);
}

}  // namespace

std::string alias_of(std::string_view host_name)
{
    std::string readable;
    bool gap = false;
    for (std::size_t at = 0; at < host_name.size() && readable.size() < alias_readable_max;) {
        const char c = host_name[at];
        char32_t ignored;
        if (std::uint8_t(c) >= 0x80) {
            codepage::utf8_next(host_name, at, ignored);
            gap = true;
            continue;
        }
        ++at;
        const bool kept = is_alnum(c) || ((c == '-' || c == '_') && !readable.empty());
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !readable.empty() && readable.back() != '_' && c != '_')
            readable += '_';
        readable += upper(c);
        gap = false;
    }
    if (readable.empty())
        readable.assign(1, '_');
    std::string alias = readable + '~';
    std::uint64_t h = name_hash(host_name);
    for (std::size_t i = 0; i < alias_hash_length; ++i, h >>= 5)
        alias += hash_digits[h & 31];
    return alias;
}

bool alias_shaped(std::string_view name)
{
    if (name.size() < alias_hash_length + 2 ||
        name.size() > alias_readable_max + alias_hash_length + 1)
        return false;
    const std::size_t tilde = name.size() - alias_hash_length - 1;
    if (name[tilde] != '~')
        return false;
    for (std::size_t i = 0; i < tilde; ++i)
        if (!is_alnum(name[i]) && name[i] != '_' && name[i] != '-')
            return false;
    return std::all_of(name.begin() + long(tilde) + 1, name.end(), is_hash_digit);
}

DosName dos_name(std::string_view host_name)
{
    DosName d;
    if (host_name.find('\\') == std::string_view::npos &&
        codepage::name_to_bytes(host_name, d.text))
        return d;
    return {alias_of(host_name), true};
}

// ---- Directory views -----------------------------------------------------------------

namespace {

struct Entry {
    std::string host;
    std::string dos;
    bool alias = false;
    bool clash = false;  // its DOS name equals another's ignoring case, an alias among them
};

// What a run knows of one host directory: every entry once it was listed, else only the
// names it found there by their exact spelling.
struct View {
    bool listed = false;
    std::vector<Entry> entries;        // when listed
    std::vector<std::string> present;  // when not listed: names known to exist
};

std::map<std::string, View, std::less<>> views;
int listings = 0;

std::string child_path(const std::string& directory, const std::string& name)
{
    return (directory == "/" ? "" : directory) + "/" + name;
}

bool split_path(const std::string& host_path, std::string& directory, std::string& name)
{
    const std::size_t slash = host_path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == host_path.size())
        return false;
    directory = slash == 0 ? "/" : host_path.substr(0, slash);
    name = host_path.substr(slash + 1);
    return true;
}

Entry entry_for(std::string host)
{
    DosName d = dos_name(host);
    return {std::move(host), std::move(d.text), d.alias, false};
}

// Marks the clashes among the entries that could take part in one: only alias-shaped DOS
// names can equal an alias ignoring case.
void mark_clashes(View& view)
{
    std::vector<Entry*> shaped;
    for (Entry& e : view.entries) {
        e.clash = false;
        if (alias_shaped(e.dos))
            shaped.push_back(&e);
    }
    for (std::size_t i = 0; i < shaped.size(); ++i)
        for (std::size_t j = i + 1; j < shaped.size(); ++j)
            if ((shaped[i]->alias || shaped[j]->alias) &&
                codepage::same_ignoring_case(shaped[i]->dos, shaped[j]->dos))
                shaped[i]->clash = shaped[j]->clash = true;
}

bool list(const std::string& directory, View& view)
{
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return false;
    ++listings;
    view.entries.clear();
    while (const dirent* entry = ::readdir(listing)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        view.entries.push_back(entry_for(n));
    }
    ::closedir(listing);
    view.listed = true;
    view.present.clear();
    mark_clashes(view);
    return true;
}

Lookup search(const View& view, std::string_view name, std::string& host_name)
{
    const Entry* best = nullptr;
    bool unreadable = false;
    for (const Entry& e : view.entries) {
        if (e.dos == name) {
            if (e.clash)
                return Lookup::unreadable;
            host_name = e.host;
            return Lookup::found;
        }
        if (!codepage::same_ignoring_case(e.dos, name))
            continue;
        unreadable = unreadable || e.clash;
        if (!best || e.host < best->host)
            best = &e;
    }
    if (unreadable)
        return Lookup::unreadable;
    if (!best)
        return Lookup::missing;
    host_name = best->host;
    return Lookup::found;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

Lookup look_up(const std::string& directory, std::string_view name, std::string& host_name)
{
    View& view = views[directory];
    if (!view.listed && !alias_shaped(name)) {
        std::string candidate;
        if (codepage::bytes_to_name(name, candidate)) {
            // The name as written: known, or one look at the disk.
            if (std::find(view.present.begin(), view.present.end(), candidate) !=
                    view.present.end() ||
                exists(child_path(directory, candidate))) {
                if (std::find(view.present.begin(), view.present.end(), candidate) ==
                    view.present.end())
                    view.present.push_back(candidate);
                host_name = candidate;
                return Lookup::found;
            }
        }
    }
    if (!view.listed && !list(directory, view))
        return Lookup::missing;
    return search(view, name, host_name);
}

bool can_name(const std::string& directory, const std::string& host_name)
{
    if (!alias_shaped(dos_name(host_name).text))
        return true;
    View& view = views[directory];
    if (!view.listed && !list(directory, view))
        return true;  // unlistable: nothing to clash with that DOS could see
    for (const Entry& e : view.entries)
        if (e.host == host_name)
            return !e.clash;
    return true;
}

void view_created(const std::string& host_path)
{
    std::string directory, name;
    if (!split_path(host_path, directory, name))
        return;
    auto found = views.find(directory);
    if (found == views.end())
        return;
    View& view = found->second;
    if (!view.listed) {
        if (std::find(view.present.begin(), view.present.end(), name) == view.present.end())
            view.present.push_back(name);
        return;
    }
    for (const Entry& e : view.entries)
        if (e.host == name)
            return;
    view.entries.push_back(entry_for(name));
    if (alias_shaped(view.entries.back().dos))
        mark_clashes(view);
}

void view_removed(const std::string& host_path)
{
    std::string directory, name;
    if (!split_path(host_path, directory, name))
        return;
    auto found = views.find(directory);
    if (found == views.end())
        return;
    View& view = found->second;
    auto& present = view.present;
    present.erase(std::remove(present.begin(), present.end(), name), present.end());
    auto& entries = view.entries;
    auto gone = std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& e) { return e.host == name; });
    if (gone == entries.end())
        return;
    const bool shaped = alias_shaped(gone->dos);
    entries.erase(gone);
    if (shaped)
        mark_clashes(view);
}

void view_renamed(const std::string& from_host_path, const std::string& to_host_path)
{
    view_removed(from_host_path);
    view_created(to_host_path);
}

void views_drop() { views.clear(); }

int directory_listings() { return listings; }

}  // namespace dos
