// DOS names through the code page: host name -> DOS name -> host name round trips, the
// alias form, case folding per code page in path resolution, names that clash, and the
// directory views (one listing per directory, kept current by the program's own changes,
// dropped when a lock is taken) resolving exactly as a fresh look at the disk would.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>

#include "../support/dos_fixture.h"
#include "codepage.h"
#include "drives.h"
#include "names.h"

namespace {

std::string cwd()
{
    char buffer[128];
    return dos::_getcwd(buffer, sizeof buffer) ? buffer : "(unreadable)";
}

bool alias_alphabet(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '~' || c == '_' || c == '-';
    });
}

// ---- One name ------------------------------------------------------------------------

TEST(DosNames, HostNameToDosNameAndBack)
{
    const struct {
        const char* what;
        std::string host;
        int page;
        std::string dos;  // empty: an alias
    } cases[] = {
        {"ASCII", "src", 437, "src"},
        {"ASCII with spaces and quotes", "it's \"x\" $HOME", 437, "it's \"x\" $HOME"},
        {"Latin-1 in CP437", "caf\xC3\xA9", 437, "caf\x82"},
        {"Latin-1 in CP850", "cr\xC3\xA8me", 850, "cr\x8Ame"},
        {"no-break space",
         "a\xC2\xA0"
         "b",
         437,
         "a\xFF"
         "b"},
        {"a letter CP437 lacks", "\xC3\xA3o", 437, ""},
        {"the same letter in CP850", "\xC3\xA3o", 850, "\xC6o"},
        {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", 437, ""},
        {"invalid UTF-8", "latin\xE9", 437, ""},
        {"a control character", "tab\there", 437, ""},
        {"escape sequences", "evil\x1B]0;PWNED\a\x1B[2J", 437, ""},
        {"a glyph only the screen has", "\xE2\x98\xBA", 437, ""},  // ☺ would be 01h
        {"the house glyph", "\xE2\x8C\x82", 437, ""},              // ⌂ would be 7Fh
        {"DEL", "x\x7Fy", 437, ""},
        {"a backslash", "back\\slash", 437, ""},
        {"CR and LF", "a\r\nb", 437, ""},
    };
    for (const auto& c : cases) {
        codepage::select(c.page);
        const dos::DosName d = dos::dos_name(c.host);
        if (c.dos.empty()) {
            EXPECT_TRUE(d.alias) << c.what;
            EXPECT_TRUE(alias_alphabet(d.text)) << c.what << ": " << d.text;
            EXPECT_TRUE(dos::alias_shaped(d.text)) << c.what;
            EXPECT_EQ(d.text, dos::alias_of(c.host));
        } else {
            EXPECT_FALSE(d.alias) << c.what;
            EXPECT_EQ(d.text, c.dos) << c.what;
            std::string back;
            ASSERT_TRUE(codepage::bytes_to_name(d.text, back)) << c.what;
            EXPECT_EQ(back, c.host) << c.what;
        }
    }
    codepage::select(437);
}

TEST(DosNames, AliasesKeepTheReadablePartAndAreStable)
{
    const struct {
        std::string host;
        std::string alias;  // pinned: a history entry must name the same folder for ever
    } cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC", "_~HMK7DKP6"},
        {"evil\x1B]0;PWNED\a\x1B[2J", "EVIL_0_PWNED_2J~N47H03MY"},
        {"line\nbreak", "LINE_BREAK~AG620M8R"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::alias_of(c.host), c.alias);
    // At most 16 readable characters, '~' and 8 of the hash: room in a 127-character path.
    const std::string long_name = std::string(200, 'x') + "\x01";
    EXPECT_EQ(dos::alias_of(long_name).size(), 25u);
    EXPECT_EQ(dos::alias_of(long_name).substr(0, 17), std::string(16, 'X') + "~");
    // No alias starts with '-' or '~' (an option or a home directory to a shell).
    for (const char* host : {"-\x01", "~\x01", "\xE2\x98\xBA", "--x\x01"}) {
        const std::string a = dos::alias_of(host);
        EXPECT_NE(a[0], '-') << a;
        EXPECT_NE(a[0], '~') << a;
    }
    // Names that differ only where the alias cannot show it get different aliases.
    EXPECT_NE(dos::alias_of("\xE6\x97\xA5"), dos::alias_of("\xE6\x9C\xAC"));
    EXPECT_NE(dos::alias_of("a\x01"), dos::alias_of("a\x02"));
}

TEST(DosNames, AliasShape)
{
    const struct {
        const char* name;
        bool shaped;
    } cases[] = {
        {"_~HMK7DKP6", true},
        {"_~hmk7dkp6", true},
        {"NOTES_1~0123ABCD", true},
        {"~HMK7DKP6", false},
        {"_~HMK7DKP", false},
        {"_~HMK7DKPI", false},  // no I in base 32
        {"A B~HMK7DKP6", false},
        {"src", false},
        {"_-HMK7DKP6", false},
        {"XXXXXXXXXXXXXXXXX~HMK7DKP6", false},  // 17 readable characters: never made
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::alias_shaped(c.name), c.shaped) << c.name;
}

// ---- Names in a tree -------------------------------------------------------------------

class Tree : public testing::Test {
protected:
    void SetUp() override { codepage::select(437); }
    void TearDown() override
    {
        ::unsetenv("TAVO_CODEPAGE");
        codepage::select(437);
    }
    bool boot_here(const std::string& where, const char* page = nullptr)
    {
        if (page)
            ::setenv("TAVO_CODEPAGE", page, 1);
        else
            ::unsetenv("TAVO_CODEPAGE");
        map = "C:=" + tree.path("c");
        return boot_in(where, {{"TAVO_DRIVES", map.c_str()}, {"TAVO_DIRS", nullptr}});
    }
    TempTree tree;
    std::string map;
};

// café, CAFÉ and CAFé all reach ~/café; È is not in code page 437, so CRÈME matches only
// a name spelt with that very letter, which code page 850 has.
TEST_F(Tree, CaseFoldingFollowsTheCodePage)
{
    tree.mkdir("c/caf\xC3\xA9/cr\xC3\xA8me");
    tree.mkdir("c/\xC3\xB1u");  // ñu
    const struct {
        const char* page;
        const char* path;  // code-page bytes
        const char* host;  // below c/, empty: not found
    } cases[] = {
        {"437", "C:\\caf\x82", "caf\xC3\xA9"},
        {"437", "C:\\CAF\x90", "caf\xC3\xA9"},
        {"437", "C:\\CAF\x82", "caf\xC3\xA9"},
        {"437", "C:\\CAFE", ""},
        {"437", "C:\\\xA5U", "\xC3\xB1u"},  // Ñ
        {"437", "C:\\CAF\x90\\CRÈME", ""},  // typed bytes of another code page match nothing
        {"850", "C:\\CAF\x90\\CR\xD4ME", "caf\xC3\xA9/cr\xC3\xA8me"},  // È in CP850
        {"850", "C:\\CAF\x90\\cr\x8Ame", "caf\xC3\xA9/cr\xC3\xA8me"},
        {"850", "C:\\\xA5U", "\xC3\xB1u"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(boot_here(tree.path("c"), c.page));
        EXPECT_EQ(dos::chdir(c.path) == 0, *c.host != '\0') << c.page << " " << c.path;
        if (*c.host) {
            EXPECT_EQ(host_cwd(), tree.path("c/") + c.host);
        }
    }
    // What getcwd reports is the case stored on disk.
    ASSERT_TRUE(boot_here(tree.path("c")));
    ASSERT_EQ(dos::chdir("C:\\CAF\x90"), 0);
    EXPECT_EQ(cwd(), "C:\\caf\x82");
}

// The round trip through a real directory: each name is reported by its DOS name, and that
// name (in any case for an alias) leads back to it.
TEST_F(Tree, EveryNameLeadsBackThroughItsDosName)
{
    const std::string names[] = {
        "plain",       "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "latin\xE9",    "tab\there",
        "line\nbreak", "back\\slash", "evil\x1B]0;X\a",           "\xE2\x98\xBA", "with space",
    };
    for (const auto& name : names)
        tree.mkdir("c/" + name + "/below");
    for (const auto& name : names) {
        ASSERT_TRUE(boot_here(tree.path("c/" + name + "/below")));
        const std::string reported = cwd();
        const dos::DosName d = dos::dos_name(name);
        EXPECT_EQ(reported, "C:\\" + d.text + "\\below");
        ASSERT_TRUE(boot_here(tree.path("c")));
        EXPECT_EQ(dos::chdir(reported.c_str()), 0) << reported;
        EXPECT_EQ(host_cwd(), tree.path("c/" + name + "/below"));
        if (d.alias) {
            std::string lower = d.text;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](char c) { return char(std::tolower(c)); });
            EXPECT_EQ(dos::chdir(("C:\\" + lower).c_str()), 0) << lower;
            EXPECT_EQ(host_cwd(), tree.path("c/" + name));
        }
    }
}

// An alias equal to another name of its directory ignoring case: every name of the clash
// is unreadable. Case variants of plain names keep the rule of the exact name first, then
// the byte-wise smallest.
TEST_F(Tree, NamesThatClashAreUnreadableNeverConfused)
{
    const std::string cjk = "\xE6\x97\xA5";
    const std::string alias = dos::alias_of(cjk);
    std::string lower = alias;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(c)); });
    tree.mkdir("c/" + cjk);
    tree.mkdir("c/" + lower);  // a real name equal to the alias ignoring case
    tree.mkdir("c/Mixed");
    tree.mkdir("c/mixed");
    tree.mkdir("c/\xE6\x9C\xAC");  // an alias of its own, clashing with nothing
    ASSERT_TRUE(boot_here(tree.path("c")));
    const struct {
        std::string path;
        int error;         // 0: found
        std::string host;  // below c/
    } cases[] = {
        {"C:\\" + alias, dos::error_access_denied, ""},
        {"C:\\" + lower, dos::error_access_denied, ""},
        {"C:\\" + alias + "\\X", dos::error_access_denied, ""},
        {"C:\\MIXED", 0, "Mixed"},
        {"C:\\mixed", 0, "mixed"},
        {"C:\\" + dos::alias_of("\xE6\x9C\xAC"), 0, "\xE6\x9C\xAC"},
    };
    for (const auto& c : cases) {
        dos::Resolved place;
        EXPECT_EQ(dos::resolve(c.path.c_str(), place), c.error == 0) << c.path;
        if (c.error) {
            EXPECT_EQ(dos::last_error, c.error) << c.path;
        } else {
            EXPECT_EQ(place.host_path, tree.path("c/" + c.host)) << c.path;
        }
    }
    // Started in either, the current directory cannot be named.
    for (const std::string& host : {cjk, lower}) {
        ASSERT_TRUE(boot_here(tree.path("c/" + host)));
        EXPECT_EQ(cwd(), "(unreadable)") << host;
    }
}

// What the shell function carries (TAVO_DIRS) and what a path-changer leaves are text of the
// locale's charset, as typed; DOS holds them as code-page bytes.
TEST_F(Tree, CarriedDirectoriesCrossInTheLocalesCharset)
{
    tree.mkdir("c/caf\xC3\xA9/\xE6\x97\xA5");
    ::setenv("LC_ALL", "C", 1);
    codepage::reset_text_state();
    const std::string carried = "C:\\caf\xC3\xA9\\" + dos::alias_of("\xE6\x97\xA5");
    ::setenv("TAVO_DIRS", carried.c_str(), 1);
    map = "C:=" + tree.path("c") + ";Z:=/";
    ASSERT_TRUE(boot_in("/", {{"TAVO_DRIVES", map.c_str()}}));
    char buffer[128];
    ASSERT_NE(dos::_getdcwd(3, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::string(buffer), "C:\\caf\x82\\" + dos::alias_of("\xE6\x97\xA5"));
    EXPECT_EQ(dos::drive_directories(), carried + "\nZ:\\\n");
    // A path-changer's hand-off: a DOS path as typed.
    EXPECT_TRUE(dos::adopt_handoff("C:\\CAF\xC3\x89\n"));
    EXPECT_EQ(host_cwd(), tree.path("c/caf\xC3\xA9"));
    ::unsetenv("TAVO_DIRS");
    ::unsetenv("LC_ALL");
    codepage::reset_text_state();
}

// ---- Directory views -----------------------------------------------------------------

// The rule look-ups followed before the views, by a fresh look at the disk: the exact name,
// else the byte-wise smallest name equal to it ignoring ASCII case.
std::string fresh_look_up(const std::string& directory, const std::string& name)
{
    struct stat info;
    if (::lstat((directory + "/" + name).c_str(), &info) == 0)
        return name;
    std::string best;
    DIR* d = ::opendir(directory.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr) {
        std::string candidate = e->d_name;
        if (candidate == "." || candidate == ".." || candidate.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(candidate[i]) == std::tolower(name[i]);
        if (same && (best.empty() || candidate < best))
            best = candidate;
    }
    if (d)
        ::closedir(d);
    return best;
}

// Look-ups through the view give what a fresh look at the disk gives, while the program's
// own renames, creations and deletions and another program's changes (seen after a lock)
// go on between them.
TEST_F(Tree, ViewsResolveExactlyAsAFreshLookAtTheDisk)
{
    const std::vector<std::string> pool = {"TAVO.DAT", "tavo.dat", "TAVO.TMP",  "Tavo.Tmp",
                                           "src",      "SRC",      "Src",       "x",
                                           "X",        "notes",    "NOTES.TXT", "a b"};
    tree.mkdir("c");
    for (const char* n : {"tavo.dat", "Src", "SRC", "x", "notes"})
        tree.write("c/" + std::string(n), "1");
    ASSERT_TRUE(boot_here(tree.path("c")));
    std::mt19937 random(11);
    const std::string c = tree.path("c");
    int lock = -1;
    for (int step = 0; step < 400; ++step) {
        const std::string a = pool[random() % pool.size()], b = pool[random() % pool.size()];
        switch (random() % 6) {
        case 0: dos::rename(("C:\\" + a).c_str(), ("C:\\" + b).c_str()); break;
        case 1: {
            dos::File* f = dos::fopen(("C:\\" + a).c_str(), "w");
            if (f)
                dos::fclose(f);
            break;
        }
        case 2: dos::remove(("C:\\" + a).c_str()); break;
        case 3:  // another program, then our lock: the change must be seen
            if (random() % 2)
                tree.write("c/" + a, "2");
            else
                ::unlink((c + "/" + a).c_str());
            dos::dir_unlock(lock);
            lock = dos::dir_lock("C:\\TAVO.DAT", dos::lock_exclusive);
            ASSERT_GE(lock, 0);
            break;
        default: break;
        }
        for (const auto& name : pool)
            ASSERT_EQ(dos::find_entry(c, name), fresh_look_up(c, name))
                << "step " << step << ", name " << name;
    }
    dos::dir_unlock(lock);
}

// A rewrite's look-ups list the directory of the history once, however many names it
// looks up and whether they exist, and its own changes keep the view current. Taking the
// lock keeps a view whose directory has not changed since it was listed; a change (another
// program's, or this one's own before the lock is taken again) has it taken afresh, once.
TEST_F(Tree, EachDirectoryIsListedOnceUntilItChangesBeforeALock)
{
    for (int i = 0; i < 30; ++i)
        tree.mkdir("c/dir" + std::to_string(i));
    tree.write("c/TAVO.DAT", "1 1\r\nC:\\\r\n");
    // Past the clock tick of the last change, as between two commands of a user.
    ::usleep(20000);
    ASSERT_TRUE(boot_here(tree.path("c")));
    const int before = dos::directory_listings();
    EXPECT_EQ(dos::chdir("C:\\DIR7"), 0);  // before the lock: needs the listing
    EXPECT_EQ(dos::directory_listings(), before + 1);
    int lock = dos::dir_lock("C:\\TAVO.DAT", dos::lock_exclusive);
    ASSERT_GE(lock, 0);
    for (int round = 0; round < 3; ++round) {
        EXPECT_NE(dos::access("C:\\TAVO.TMP", 0), 0);
        EXPECT_EQ(dos::access("C:\\TAVO.DAT", 0), 0);
        EXPECT_EQ(dos::access("C:\\tavo.dat", 0), 0);
    }
    // A whole rewrite: rename away, create, remove.
    ASSERT_EQ(dos::rename("C:\\TAVO.DAT", "C:\\TAVO.TMP"), 0);
    dos::File* f = dos::fopen("C:\\TAVO.DAT", "w");
    ASSERT_NE(f, nullptr);
    dos::fclose(f);
    EXPECT_EQ(dos::remove("C:\\TAVO.TMP"), 0);
    EXPECT_NE(dos::access("C:\\tavo.tmp", 0), 0);
    EXPECT_EQ(dos::access("C:\\tavo.dat", 0), 0);
    EXPECT_EQ(dos::directory_listings(), before + 1);
    ::usleep(20000);
    ASSERT_EQ(dos::dir_relock(lock, dos::lock_shared), 0);
    EXPECT_NE(dos::access("C:\\TAVO.TMP", 0), 0);
    EXPECT_EQ(dos::directory_listings(), before + 2);
    ASSERT_EQ(dos::dir_relock(lock, dos::lock_exclusive), 0);  // nothing changed meanwhile
    EXPECT_NE(dos::access("C:\\TAVO.TMP", 0), 0);
    EXPECT_EQ(dos::directory_listings(), before + 2);
    // Another program's change, then the lock again.
    tree.write("c/TAVO.TMP", "x");
    ASSERT_EQ(dos::dir_relock(lock, dos::lock_shared), 0);
    EXPECT_EQ(dos::access("C:\\tavo.tmp", 0), 0);
    EXPECT_EQ(dos::access("C:\\TAVO.TMP", 0), 0);
    EXPECT_EQ(dos::directory_listings(), before + 3);
    dos::dir_unlock(lock);
}

// What completion lists: the names of a directory's view, from one listing that the clash
// checks of its alias-shaped names share, kept current by the program's own changes.
TEST_F(Tree, ViewNamesComeFromTheListingTheClashChecksShare)
{
    const std::string cjk = "\xE6\x97\xA5";
    std::string lower = dos::alias_of(cjk);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(c)); });
    tree.mkdir("c/" + cjk);
    tree.mkdir("c/" + lower);
    tree.mkdir("c/Plain");
    ASSERT_TRUE(boot_here(tree.path("c")));
    const int before = dos::directory_listings();
    std::vector<std::string> names = dos::view_names(tree.path("c"));
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"Plain", lower, cjk};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(dos::can_name(tree.path("c"), cjk));
    EXPECT_FALSE(dos::can_name(tree.path("c"), lower));
    EXPECT_TRUE(dos::can_name(tree.path("c"), "Plain"));
    dos::File* f = dos::fopen("C:\\NEW.TXT", "w");
    ASSERT_NE(f, nullptr);
    dos::fclose(f);
    names = dos::view_names(tree.path("c"));
    EXPECT_NE(std::find(names.begin(), names.end(), "NEW.TXT"), names.end());
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(dos::directory_listings(), before + 1);
    EXPECT_TRUE(dos::view_names(tree.path("missing")).empty());
}

// The lock is taken on the directory its path names now: a view of that path listed from
// another directory, one renamed away since and replaced, is not kept.
TEST_F(Tree, AViewOfADirectoryReplacedBeforeTheLockIsNotKept)
{
    tree.mkdir("c/sub");
    tree.write("c/sub/TAVO.DAT", "1 1\r\nC:\\\r\n");
    ::usleep(20000);
    ASSERT_TRUE(boot_here(tree.path("c")));
    EXPECT_NE(dos::access("C:\\SUB\\TAVO.TMP", 0), 0);  // lists C:\ and C:\SUB
    ASSERT_EQ(::rename(tree.path("c/sub").c_str(), tree.path("c/old").c_str()), 0);
    tree.mkdir("c/sub");
    tree.write("c/sub/TAVO.DAT", "1 1\r\nC:\\\r\n");
    tree.write("c/sub/TAVO.TMP", "1 1\r\nC:\\\r\n");
    int lock = dos::dir_lock("C:\\SUB\\TAVO.DAT", dos::lock_exclusive);
    ASSERT_GE(lock, 0);
    EXPECT_EQ(dos::access("C:\\SUB\\TAVO.TMP", 0), 0);
    EXPECT_EQ(dos::access("C:\\SUB\\tavo.tmp", 0), 0);
    dos::dir_unlock(lock);
}

// A listing in the clock tick of the directory's last change is not kept past a lock: a
// change right after it could leave the change times as they were. The tick is as coarse
// as the stamps look: a stamp of whole seconds may be one of a file system that keeps
// seconds (or FAT's two), so it is trusted only two seconds on. Each row sets the
// directory's modification time, lets its change time's tick pass, lists, locks and looks.
TEST_F(Tree, AListingInTheTickOfAChangeIsTakenAfreshAtTheLock)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const struct {
        const char* what;
        timespec modified;
        bool afresh;  // listed again after the lock
    } cases[] = {
        {"a stamp ahead of this clock's coarse reading", {now.tv_sec + 1, now.tv_nsec}, true},
        {"whole seconds, this second", {now.tv_sec, 0}, true},
        {"whole seconds, the second before (FAT's two)", {now.tv_sec - 1, 0}, true},
        {"whole seconds, three seconds ago", {now.tv_sec - 3, 0}, false},
        {"tenths of a second, a second ago", {now.tv_sec - 1, 500000000}, false},
        {"nanoseconds, a second ago", {now.tv_sec - 1, 123456789}, false},
    };
    tree.mkdir("c");
    tree.write("c/TAVO.DAT", "1 1\r\nC:\\\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(boot_here(tree.path("c")));  // no view yet
        const timespec times[2] = {c.modified, c.modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("c").c_str(), times, 0), 0);
        ::usleep(20000);  // past the tick of the change time the call set
        struct stat info;
        ASSERT_EQ(::stat(tree.path("c").c_str(), &info), 0);
        if (info.st_ctim.tv_nsec == 0)
            GTEST_SKIP() << "the change times here are whole seconds: the rows need finer ones";
        const int before = dos::directory_listings();
        EXPECT_NE(dos::access("C:\\TAVO.TMP", 0), 0);
        EXPECT_EQ(dos::directory_listings(), before + 1);
        int lock = dos::dir_lock("C:\\TAVO.DAT", dos::lock_exclusive);
        ASSERT_GE(lock, 0);
        EXPECT_NE(dos::access("C:\\TAVO.TMP", 0), 0);
        EXPECT_EQ(dos::access("C:\\TAVO.DAT", 0), 0);
        EXPECT_EQ(dos::directory_listings(), before + (c.afresh ? 2 : 1));
        dos::dir_unlock(lock);
    }
}

}  // namespace
