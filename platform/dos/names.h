// Inside the DOS layer: host names as DOS names and back, through the active code page,
// and the view of each host directory that the look-ups of a run share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---- One name ------------------------------------------------------------------------
// The DOS name a host name has of its own: its code-page bytes when every character has one
// (see codepage::name_to_bytes) and it holds no backslash; else its alias. Depends on the
// host name alone. In its directory it may have its alias instead (see dos_name_in).
struct DosName {
    std::string text;
    bool alias = false;
};
DosName dos_name(std::string_view host_name);
// The alias of a host name: the name's letters and digits upper-cased (at most 16 characters,
// runs of anything else as one '_'; '_' when none), '~' and 8 characters of Crockford's base
// 32 from the first 40 bits of the SHA-256 digest of the host name's bytes, e.g.
// "NOTES_2024~N97XFX6Z" for "notes 2024 ☺". Made of A-Z, 0-9, '_', '-' and '~' only, at
// most 25 characters; always alias_shaped.
std::string alias_of(std::string_view host_name);
// Whether a DOS name has the form of an alias, ignoring case: only such a name can stand for
// an alias or equal one.
bool alias_shaped(std::string_view name);
// The hash of an alias is its last 8 characters, after its '~'.
constexpr std::size_t alias_hash_length = 8;
// The readable part of a host name's alias (what comes before its '~'), without the hash.
std::string alias_readable(std::string_view host_name);

// ---- Names in a host directory -------------------------------------------------------
// A PC cannot hold two names equal ignoring case (by the code page's case pairs), so DOS
// never shows them side by side: host names of one directory whose own DOS names are equal
// ignoring case, files and directories alike, are each named by their alias instead. Every
// name keeps its alias besides, so an alias once recorded goes on naming it.
enum class Lookup { found, missing, unreadable };
// Finds what the DOS name `name` stands for in the host directory `directory`: the one
// entry whose own DOS name or alias equals it ignoring case. A name that stands for more
// than one (names equal ignoring case, an alias and a real name spelt like it) is
// unreadable: such names are never confused with each other.
Lookup look_up(const std::string& directory, std::string_view name, std::string& host_name);
// The DOS name of `host_name` in `directory`: its own (see dos_name), or its alias when
// another name there equals its own ignoring case. False when DOS cannot name it: that name
// stands for another entry too (a clash).
bool dos_name_in(const std::string& directory, const std::string& host_name, DosName& name);
// Whether DOS can name `host_name` of `directory` (it is not in a clash, see dos_name_in).
bool can_name(const std::string& directory, const std::string& host_name);
// The entries of `directory` that `name` could stand for, after look_up found it unreadable
// there: each by its own DOS name (code-page text, or its alias when the code page cannot
// hold it: `alias` set). Empty when the directory was not listed.
std::vector<DosName> clashing_names(const std::string& directory, std::string_view name);
// The host names in `directory` ("." and ".." left out) as its view holds them, listing it
// first unless it was; empty when it cannot be listed.
std::vector<std::string> view_names(const std::string& directory);

// The views: each directory is listed at most once, when a look-up first needs more than
// the exact name, and the program's own changes keep its view current. Another program may
// change a directory before this one holds its lock: when a lock on a directory is taken,
// its view is kept only if the directory's change times are still those it had just before
// the listing, that listing came after the clock tick of its last change (ticks as coarse
// as the stamps: whole seconds on some file systems) and the stamps are this machine's;
// else it is taken afresh at the next look. In a view kept, each name a look-up meets (as
// written, and the entry it finds) is looked at on the disk once after the lock. Names
// known without a listing are looked at again.
void view_created(const std::string& host_path);
void view_removed(const std::string& host_path);
void view_renamed(const std::string& from_host_path, const std::string& to_host_path);
// `handle`: a descriptor of the locked directory (or of its lock file); `directory`: the
// host path it was opened by.
void views_lock_taken(int handle, const std::string& directory);
// Forgets every view (a new start, or after a program that may have changed anything ran).
void views_drop();
// How many directory listings this run has taken (for tests and benchmarks).
int directory_listings();

}  // namespace dos
