// Host names as DOS names and back, and the directory views the look-ups share. A name
// whose characters all have code-page bytes is those bytes; any other gets an alias that
// depends on the name alone, so a history entry keeps naming the same folder. Aliases are
// resolved by scanning the directory, which is listed once per run and kept current.
#include "names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <vector>

#include "codepage.h"

namespace dos {

// ---- Directory views -----------------------------------------------------------------

namespace {

// One name of a listed directory. Its DOS name is worked out when a look-up first needs it;
// most look-ups need only the names of the right length.
struct Entry {
    std::string host;
    std::size_t characters = 0;  // UTF-8 characters: the length of its DOS name, unless an alias
    bool dos_known = false;
    std::string dos;  // when known; empty when it is the host name itself (printable ASCII)
    bool alias = false;
    bool clash = false;  // its DOS name equals another's ignoring case, an alias among them
};

// What a run knows of one host directory: every entry once it was listed, else only the
// names it found there by their exact spelling. A listing keeps the directory's identity and
// change times as they were just before it: when a lock is taken, an unchanged directory
// keeps its view.
struct View {
    bool listed = false;
    std::vector<Entry> entries;        // when listed
    std::vector<std::string> present;  // when not listed: names known to exist
    struct stat stamp {};              // when listed: the directory just before the listing
    bool stamp_certain = false;        // a later change cannot leave the change times as they are
    bool clashes_known = false;        // the entries' clash marks are current
};

std::map<std::string, View, std::less<>> views;
int listings = 0;

View& view_of(const std::string& directory) { return views[directory]; }

void forget(View& view)
{
    view.listed = false;
    view.entries.clear();
    view.present.clear();
}

bool before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Takes the directory's state for the view. A change after this gets a time stamp of the
// file system's clock, which reads no earlier than `now`: stamps older than `now` cannot
// come again, but a stamp of the same tick could (the change would go unseen), so such a
// view is not kept past a lock.
void take_stamp(int fd, View& view)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    view.stamp_certain = ::fstat(fd, &view.stamp) == 0 && before(view.stamp.st_mtim, now) &&
                         before(view.stamp.st_ctim, now);
}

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

bool plain_ascii(std::string_view name)
{
    for (char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\')  // also every byte from 80h, as char < 0
            return false;
    return true;
}

Entry entry_for(std::string host)
{
    Entry e;
    for (char c : host)
        e.characters += (std::uint8_t(c) & 0xC0) != 0x80;
    e.host = std::move(host);
    return e;
}

std::string_view dos_of(Entry& e)
{
    if (!e.dos_known) {
        e.dos_known = true;
        if (!plain_ascii(e.host)) {
            DosName d = dos_name(e.host);
            e.dos = std::move(d.text);
            e.alias = d.alias;
        }
    }
    return e.dos.empty() ? std::string_view(e.host) : std::string_view(e.dos);
}

// Marks the clashes among the entries that could take part in one: only alias-shaped DOS
// names can equal an alias ignoring case. Sorted by their folded spelling, equal names are
// neighbours.
void mark_clashes(View& view)
{
    view.clashes_known = true;
    std::vector<std::pair<std::string, Entry*>> shaped;
    for (Entry& e : view.entries) {
        e.clash = false;
        if (!alias_shaped(dos_of(e)))
            continue;
        std::string key(dos_of(e));
        for (char& c : key)
            c = char(codepage::fold(std::uint8_t(c)));
        shaped.emplace_back(std::move(key), &e);
    }
    std::sort(shaped.begin(), shaped.end());
    for (std::size_t start = 0, end = 0; start < shaped.size(); start = end) {
        bool alias = false;
        for (end = start; end < shaped.size() && shaped[end].first == shaped[start].first; ++end)
            alias = alias || shaped[end].second->alias;
        if (alias && end - start > 1)
            for (std::size_t k = start; k < end; ++k)
                shaped[k].second->clash = true;
    }
}

bool list(const std::string& directory, View& view)
{
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return false;
    ++listings;
    take_stamp(::dirfd(listing), view);
    view.entries.clear();
    // Room for the names at once: a directory's size is about 20 bytes a name on tmpfs and
    // more on disk file systems, so this seldom grows and never by much.
    constexpr long bytes_per_name = 20, most_reserved = 1 << 16;
    view.entries.reserve(
        std::size_t(std::clamp(long(view.stamp.st_size) / bytes_per_name, 16L, most_reserved)));
    while (const dirent* entry = ::readdir(listing)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        view.entries.push_back(entry_for(n));
    }
    ::closedir(listing);
    view.listed = true;
    view.clashes_known = false;
    view.present.clear();
    return true;
}

// Only a name of the form of an alias can be in a clash: the clash marks are worked out
// for the first such look-up.
Lookup search(View& view, std::string_view name, std::string& host_name)
{
    const bool shaped = alias_shaped(name);
    if (shaped && !view.clashes_known)
        mark_clashes(view);
    const Entry* best = nullptr;
    bool unreadable = false;
    for (Entry& e : view.entries) {
        // A DOS name that is not an alias has one byte per character; an alias has the form
        // of one, which `name` then has too.
        if (!shaped && e.characters != name.size())
            continue;
        if (dos_of(e) == name) {
            if (e.clash)
                return Lookup::unreadable;
            host_name = e.host;
            return Lookup::found;
        }
        if (!codepage::same_ignoring_case(dos_of(e), name))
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
    View& view = view_of(directory);
    if (!view.listed && !alias_shaped(name)) {
        std::string candidate;
        // A byte no name is made of (a typed character the code page lacks): nothing to find.
        if (!codepage::bytes_to_name(name, candidate))
            return Lookup::missing;
        auto& present = view.present;
        const bool known = std::find(present.begin(), present.end(), candidate) != present.end();
        if (known || exists(child_path(directory, candidate))) {  // the name as written
            if (!known)
                present.push_back(candidate);
            host_name = candidate;
            return Lookup::found;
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
    View& view = view_of(directory);
    if (!view.listed && !list(directory, view))
        return true;  // unlistable: nothing to clash with that DOS could see
    if (!view.clashes_known)
        mark_clashes(view);
    for (const Entry& e : view.entries)
        if (e.host == host_name)
            return !e.clash;
    return true;
}

std::vector<std::string> view_names(const std::string& directory)
{
    std::vector<std::string> names;
    View& view = view_of(directory);
    if (!view.listed && !list(directory, view))
        return names;
    names.reserve(view.entries.size());
    for (const Entry& e : view.entries)
        names.push_back(e.host);
    return names;
}

namespace {

// Whether the view holds `name`: an entry when listed, a known name when not.
bool holds(const View& view, const std::string& name)
{
    if (!view.listed)
        return std::find(view.present.begin(), view.present.end(), name) != view.present.end();
    return std::any_of(view.entries.begin(), view.entries.end(),
                       [&](const Entry& e) { return e.host == name; });
}

void add(View& view, const std::string& name)
{
    if (!view.listed) {
        view.present.push_back(name);
        return;
    }
    view.entries.push_back(entry_for(name));
    if (view.clashes_known && alias_shaped(dos_of(view.entries.back())))
        mark_clashes(view);
}

void take_away(View& view, const std::string& name)
{
    auto& present = view.present;
    present.erase(std::remove(present.begin(), present.end(), name), present.end());
    auto& entries = view.entries;
    auto gone = std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& e) { return e.host == name; });
    if (gone == entries.end())
        return;
    const bool shaped = view.clashes_known && alias_shaped(dos_of(*gone));
    entries.erase(gone);
    if (shaped)
        mark_clashes(view);
}

// The view kept of the directory that holds `host_path` (its last name left in `name`), or
// nullptr when none is kept.
View* kept_view(const std::string& host_path, std::string& name)
{
    std::string directory;
    if (!split_path(host_path, directory, name))
        return nullptr;
    auto found = views.find(directory);
    return found == views.end() ? nullptr : &found->second;
}

void appeared(const std::string& host_path)
{
    std::string name;
    if (View* view = kept_view(host_path, name); view && !holds(*view, name))
        add(*view, name);
}

void disappeared(const std::string& host_path)
{
    std::string name;
    if (View* view = kept_view(host_path, name))
        take_away(*view, name);
}

}  // namespace

void view_created(const std::string& host_path) { appeared(host_path); }

void view_removed(const std::string& host_path) { disappeared(host_path); }

void view_renamed(const std::string& from_host_path, const std::string& to_host_path)
{
    disappeared(from_host_path);
    appeared(to_host_path);
}

void views_lock_taken(int handle)
{
    struct stat locked;
    const bool directory = ::fstat(handle, &locked) == 0 && S_ISDIR(locked.st_mode);
    for (auto& [path, view] : views) {
        // Names known without a listing carry no stamp, and a lock file does not say which
        // directory it stands for: those are looked at again.
        if (!view.listed || !directory) {
            forget(view);
            continue;
        }
        const struct stat& was = view.stamp;
        if (was.st_dev != locked.st_dev || was.st_ino != locked.st_ino)
            continue;  // another directory: the lock says nothing of it
        const bool unchanged = view.listed && view.stamp_certain &&
                               same_time(was.st_mtim, locked.st_mtim) &&
                               same_time(was.st_ctim, locked.st_ctim);
        if (!unchanged)
            forget(view);
    }
}

void views_drop() { views.clear(); }

int directory_listings() { return listings; }

}  // namespace dos
