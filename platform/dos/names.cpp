// Host names as DOS names and back, and the directory views the look-ups share. A name
// whose characters all have code-page bytes is those bytes; any other gets an alias that
// depends on the name alone, so a history entry keeps naming the same folder. Aliases are
// resolved by scanning the directory, which is listed once per run and kept current.
#include "names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <map>
#include <vector>

#include "codepage.h"

namespace dos {

// ---- Directory views -----------------------------------------------------------------

namespace {

// One name of a listed directory. Its own DOS name (what dos_name gives) is worked out when a
// look-up first needs it; most look-ups need only the names of the right length.
struct Entry {
    std::string host;
    std::size_t characters = 0;  // UTF-8 characters: the length of its DOS name, unless an alias
    bool dos_known = false;
    std::string dos;  // when known; empty when it is the host name itself (printable ASCII)
    bool alias = false;
};

// What a run knows of one host directory: every entry once it was listed, else only the
// names it found there by their exact spelling. A listing keeps the directory's identity and
// change times as they were just before it: when a lock is taken, an unchanged directory
// keeps its view, and each name a look-up meets in it is then looked at on the disk once.
struct View {
    bool listed = false;
    std::vector<Entry> entries;        // when listed
    std::vector<std::string> present;  // when not listed: names known to exist
    struct stat stamp {};              // when listed: the directory just before the listing
    bool stamp_certain = false;        // a later change cannot leave the change times as they are
    bool kept_across_lock = false;     // listed before the lock that was last taken on it
    std::vector<std::string> on_disk;  // when kept: names looked at on the disk since the lock
};

std::map<std::string, View, std::less<>> views;
int listings = 0;

View& view_of(const std::string& directory) { return views[directory]; }

void forget(View& view)
{
    view.listed = false;
    view.entries.clear();
    view.present.clear();
    view.kept_across_lock = false;
    view.on_disk.clear();
}

// Whether no other name of the code page equals `bytes` ignoring case: none of its bytes has
// a case pair.
bool caseless(std::string_view bytes)
{
    for (char b : bytes) {
        const std::uint8_t folded = codepage::fold(std::uint8_t(b));
        for (int other = 0x20; other <= 0xFF; ++other)
            if (other != std::uint8_t(b) && codepage::fold(std::uint8_t(other)) == folded)
                return false;
    }
    return true;
}

bool before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

constexpr long nanoseconds_per_second = 1000000000;

// The end of the clock tick that holds a time stamp. A file system does not tell how fine
// its stamps are (ext4 with 128-byte inodes, HFS+ and many network file systems keep whole
// seconds, FAT two seconds, exFAT 10 ms), but each of its stamps is a whole number of its
// ticks: the tick is taken as the largest power of ten that divides the nanoseconds, and
// as two seconds for a stamp of whole seconds. That is never shorter than the true tick; a
// fine stamp that happens to end in zeros only costs a listing.
timespec tick_end(const timespec& stamp)
{
    long tick = 2 * nanoseconds_per_second;
    if (stamp.tv_nsec != 0)
        for (tick = 1; stamp.tv_nsec % (tick * 10) == 0; tick *= 10) {
        }
    const long end = stamp.tv_nsec + tick;
    return {stamp.tv_sec + end / nanoseconds_per_second, end % nanoseconds_per_second};
}

// Takes the directory's state for the view. A change after this gets a time stamp of the
// file system's clock, which reads no earlier than `now`: a stamp whose tick ended by `now`
// cannot come again, but one whose tick is still running could (the change would go
// unseen), so such a view is not kept past a lock.
void take_stamp(int fd, View& view)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    view.stamp_certain = ::fstat(fd, &view.stamp) == 0 &&
                         !before(now, tick_end(view.stamp.st_mtim)) &&
                         !before(now, tick_end(view.stamp.st_ctim));
}

// File systems whose time stamps come from this machine's clock (statfs's f_type, the
// numbers of linux/magic.h): ext2-4, XFS, Btrfs, tmpfs, ramfs, F2FS, overlayfs, FAT,
// exFAT, HFS+, NILFS, ReiserFS. On any other (NFS, SMB, FUSE: another machine's clock, or
// none) `take_stamp` cannot tell a stamp that will not come again, and no view is kept.
constexpr unsigned long local_file_systems[] = {0xEF53,     0x58465342, 0x9123683E, 0x01021994,
                                                0x858458F6, 0xF2F52010, 0x794C7630, 0x4D44,
                                                0x2011BAB0, 0x482B,     0x3434,     0x52654973};
static_assert(std::size(local_file_systems) == 12);

bool stamps_of_this_clock(int fd)
{
    struct statfs info;
    if (::fstatfs(fd, &info) != 0)
        return false;
    const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
    return std::find(std::begin(local_file_systems), std::end(local_file_systems), type) !=
           std::end(local_file_systems);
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

// The alias of an entry, which every name has: its DOS name when the code page cannot hold
// it, or when another name equals it ignoring case.
std::string alias_for(Entry& e)
{
    const std::string_view own = dos_of(e);
    return e.alias ? std::string(own) : alias_of(e.host);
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
    view.present.clear();
    view.kept_across_lock = false;
    view.on_disk.clear();
    return true;
}

// The entries `name` stands for, ignoring case: those whose own DOS name it is (one byte a
// character when that is not an alias), and those whose alias it is. Every name keeps its
// alias, so a history entry made while another name equalled its own (and it was named by
// the alias) still reaches it; and a real name spelt like another's alias stands beside it.
// The hash of an alias is worked out only for names with its readable part.
std::vector<Entry*> matches(View& view, std::string_view name)
{
    std::vector<Entry*> found;
    const bool shaped = alias_shaped(name);
    const std::string_view readable =
        shaped ? name.substr(0, name.size() - alias_hash_length - 1) : std::string_view();
    for (Entry& e : view.entries) {
        bool stands = e.characters == name.size() && codepage::same_ignoring_case(dos_of(e), name);
        if (!stands && shaped && codepage::same_ignoring_case(alias_readable(e.host), readable))
            stands = codepage::same_ignoring_case(alias_for(e), name);
        if (stands)
            found.push_back(&e);
    }
    return found;
}

// What `name` finds: the one entry it stands for. A name that stands for more (names equal
// ignoring case, or an alias and a real name spelt like it) reaches none of them.
Lookup search(View& view, std::string_view name, std::string& host_name)
{
    const std::vector<Entry*> found = matches(view, name);
    if (found.empty())
        return Lookup::missing;
    if (found.size() > 1)
        return Lookup::unreadable;
    host_name = found[0]->host;
    return Lookup::found;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool holds(const View& view, const std::string& name);
void add(View& view, const std::string& name);
void take_away(View& view, const std::string& name);

// In a view kept across a lock, the first look-up after the lock that meets a name looks
// at it on the disk: whatever another program made or removed before the lock was taken
// counts, whatever the time stamps said. False when the disk contradicts the view (the
// name is there and the view lacks it, or the other way round): the directory changed
// while its times said it had not, so nothing else the view holds can be trusted either.
bool confirm(const std::string& directory, View& view, const std::string& host_name)
{
    auto& on_disk = view.on_disk;
    if (std::find(on_disk.begin(), on_disk.end(), host_name) != on_disk.end())
        return true;
    on_disk.push_back(host_name);
    return exists(child_path(directory, host_name)) == holds(view, host_name);
}

// A look-up in a view kept across a lock: the name as written and the entry found are
// confirmed on the disk first. A view the disk contradicts is dropped and the directory
// listed again, so a change costs one listing more, and only then.
Lookup search_confirmed(const std::string& directory, View& view, std::string_view name,
                        std::string& host_name)
{
    std::string written;
    bool agrees = alias_shaped(name) || !codepage::bytes_to_name(name, written) ||
                  confirm(directory, view, written);
    Lookup result = Lookup::missing;
    if (agrees) {
        result = search(view, name, host_name);
        agrees = result != Lookup::found || confirm(directory, view, host_name);
    }
    if (agrees)
        return result;
    forget(view);
    if (!list(directory, view))
        return Lookup::missing;
    return search(view, name, host_name);
}

}  // namespace

Lookup look_up(const std::string& directory, std::string_view name, std::string& host_name)
{
    View& view = view_of(directory);
    // Only a name that no other can equal ignoring case is found by its spelling alone.
    if (!view.listed && !alias_shaped(name) && caseless(name)) {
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
    if (view.kept_across_lock)
        return search_confirmed(directory, view, name, host_name);
    return search(view, name, host_name);
}

bool dos_name_in(const std::string& directory, const std::string& host_name, DosName& name)
{
    name = dos_name(host_name);
    const bool plain = !name.alias && !alias_shaped(name.text);
    // No other name can equal it ignoring case, nor an alias: no listing needed.
    if (plain && caseless(name.text))
        return true;
    View& view = view_of(directory);
    if (!view.listed && !list(directory, view))
        return true;  // unlistable: nothing to clash with that DOS could see
    auto entry = std::find_if(view.entries.begin(), view.entries.end(),
                              [&](const Entry& e) { return e.host == host_name; });
    if (entry == view.entries.end())
        return true;  // not there (about to be created): nothing to clash with yet
    // Another name of the code page equal to it ignoring case: both are named by their alias.
    if (!name.alias && std::any_of(view.entries.begin(), view.entries.end(), [&](Entry& e) {
            return &e != &*entry && e.characters == entry->characters &&
                   codepage::same_ignoring_case(dos_of(e), name.text);
        }))
        name = {alias_of(host_name), true};
    else if (plain)
        return true;  // only itself has that name
    // DOS can name it when its DOS name leads back to it alone.
    const std::vector<Entry*> found = matches(view, name.text);
    return found.size() == 1 && found[0] == &*entry;
}

bool can_name(const std::string& directory, const std::string& host_name)
{
    DosName ignored;
    return dos_name_in(directory, host_name, ignored);
}

std::vector<DosName> clashing_names(const std::string& directory, std::string_view name)
{
    std::vector<DosName> names;
    auto found = views.find(directory);
    if (found == views.end() || !found->second.listed)
        return names;
    for (Entry* e : matches(found->second, name))
        names.push_back({std::string(dos_of(*e)), e->alias});
    std::sort(names.begin(), names.end(),
              [](const DosName& a, const DosName& b) { return a.text < b.text; });
    return names;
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
    entries.erase(gone);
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

void views_lock_taken(int handle, const std::string& directory)
{
    struct stat locked;
    const bool is_directory = ::fstat(handle, &locked) == 0 && S_ISDIR(locked.st_mode);
    bool local = false, local_known = false;
    for (auto& [path, view] : views) {
        // Names known without a listing carry no stamp, and a lock file does not say which
        // directory it stands for: those are looked at again.
        if (!view.listed || !is_directory) {
            forget(view);
            continue;
        }
        const struct stat& was = view.stamp;
        const bool same = was.st_dev == locked.st_dev && was.st_ino == locked.st_ino;
        // Another directory: the lock says nothing of it. A view of the locked path that
        // was listed from another directory (one renamed away since) is not kept.
        if (!same && path != directory)
            continue;
        if (same && !local_known) {
            local = stamps_of_this_clock(handle);
            local_known = true;
        }
        const bool unchanged = same && local && view.stamp_certain &&
                               same_time(was.st_mtim, locked.st_mtim) &&
                               same_time(was.st_ctim, locked.st_ctim);
        if (!unchanged) {
            forget(view);
            continue;
        }
        view.kept_across_lock = true;
        view.on_disk.clear();
    }
}

void views_drop() { views.clear(); }

int directory_listings() { return listings; }

}  // namespace dos
