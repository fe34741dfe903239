// Host names as DOS names and back, and the directory views the look-ups share. A name
// whose characters all have code-page bytes is those bytes; any other gets an alias that
// depends on the name alone, so a history entry keeps naming the same folder. Aliases are
// resolved by scanning the directory, which is listed once per run and kept current.
#include "names.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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

struct Change {
    std::uint32_t mask;  // IN_CREATE, IN_DELETE, IN_MOVED_FROM, IN_MOVED_TO
    std::string name;
    bool operator==(const Change&) const = default;
};

// What a run knows of one host directory: every entry once it was listed, else only the
// names it found there by their exact spelling. A watch on the directory (inotify, set
// before the first look) tells, when a lock is taken, whether anything but the program's own
// changes happened there since: then the view is kept, else it is taken afresh.
struct View {
    bool listed = false;
    std::vector<Entry> entries;        // when listed
    std::vector<std::string> present;  // when not listed: names known to exist
    int watch = -1;
    bool predictable = true;       // the own changes since the last lock are all in `expected`
    std::vector<Change> expected;  // the events the own changes make, in order
};

std::map<std::string, View, std::less<>> views;
int listings = 0;

constexpr std::uint32_t watched_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
int notifier = -2;  // -2: not opened yet; -1: not available

View& view_of(const std::string& directory)
{
    auto [place, added] = views.try_emplace(directory);
    if (added) {
        if (notifier == -2) {
            notifier = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            notifier = notifier < 0 ? -1 : notifier;
        }
        if (notifier >= 0)
            place->second.watch = ::inotify_add_watch(notifier, directory.c_str(), watched_events);
    }
    return place->second;
}

// File systems whose every change, by any program, inotify reports (not NFS, CIFS or FUSE,
// which change behind the kernel's back).
bool local_file_system(long type)
{
    constexpr long local[] = {
        0xEF53,      // ext2, ext3, ext4
        0x01021994,  // tmpfs
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0xF2F52010,  // f2fs
        0x858458F6,  // ramfs
        0x794C7630,  // overlayfs
        0x2FC12FC1,  // zfs
        0x4D44,      // vfat
        0x2011BAB0,  // exfat
    };
    static_assert(sizeof local / sizeof local[0] == 10);
    return std::find(std::begin(local), std::end(local), type) != std::end(local);
}

void forget(View& view)
{
    view.listed = false;
    view.entries.clear();
    view.present.clear();
}

// The events the watches saw since the last lock, by watch; false when some were lost.
bool drain(std::map<int, std::vector<Change>>& seen)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(notifier, buffer, sizeof buffer);
        if (n <= 0)
            return n == 0 || errno == EAGAIN;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW)
                return false;
            seen[event->wd].push_back(
                {event->mask & ~std::uint32_t(IN_ISDIR), event->len ? event->name : ""});
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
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

// The program's own change of `name` in the view of `directory`, as its watch will see it.
void expect(const std::string& directory, std::uint32_t mask, const std::string& name, bool known)
{
    auto found = views.find(directory);
    if (found == views.end())
        return;
    View& view = found->second;
    if (known)
        view.expected.push_back({mask, name});
    else
        view.predictable = false;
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
    View& view = view_of(directory);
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
    View& view = view_of(directory);
    if (!view.listed && !list(directory, view))
        return true;  // unlistable: nothing to clash with that DOS could see
    for (const Entry& e : view.entries)
        if (e.host == host_name)
            return !e.clash;
    return true;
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
    if (alias_shaped(view.entries.back().dos))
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
    const bool shaped = alias_shaped(gone->dos);
    entries.erase(gone);
    if (shaped)
        mark_clashes(view);
}

// A name that appeared: `moved` for the target of a rename, which the watch sees even when
// it replaced a name, else a creation, which it sees only for a new name.
void appeared(const std::string& host_path, bool moved)
{
    std::string directory, name;
    if (!split_path(host_path, directory, name))
        return;
    auto found = views.find(directory);
    if (found == views.end())
        return;
    View& view = found->second;
    const bool held = holds(view, name);
    if (moved)
        expect(directory, IN_MOVED_TO, name, true);
    else if (!held)
        expect(directory, IN_CREATE, name, view.listed);
    if (!held)
        add(view, name);
}

void disappeared(const std::string& host_path, std::uint32_t mask)
{
    std::string directory, name;
    if (!split_path(host_path, directory, name))
        return;
    auto found = views.find(directory);
    if (found == views.end())
        return;
    expect(directory, mask, name, holds(found->second, name));
    take_away(found->second, name);
}

}  // namespace

void view_created(const std::string& host_path) { appeared(host_path, false); }

void view_removed(const std::string& host_path) { disappeared(host_path, IN_DELETE); }

void view_renamed(const std::string& from_host_path, const std::string& to_host_path)
{
    disappeared(from_host_path, IN_MOVED_FROM);
    appeared(to_host_path, true);
}

void views_lock_taken(int handle)
{
    struct statfs where;
    std::map<int, std::vector<Change>> seen;
    if (notifier < 0 || ::fstatfs(handle, &where) != 0 || !local_file_system(long(where.f_type)) ||
        !drain(seen)) {
        for (auto& [directory, view] : views)
            forget(view);
    }
    for (auto& [directory, view] : views) {
        if (view.watch < 0 || !view.predictable || seen[view.watch] != view.expected)
            forget(view);
        view.expected.clear();
        view.predictable = true;
    }
}

void views_drop()
{
    views.clear();
    if (notifier >= 0)
        ::close(notifier);
    notifier = -2;
}

int directory_listings() { return listings; }

}  // namespace dos
