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
#include "sha256.h"

namespace {

std::string cwd()
{
    char buffer[128];
    return dos::_getcwd(buffer, sizeof buffer) ? buffer : "(unreadable)";
}

std::string lower_case(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return char(std::tolower(c)); });
    return s;
}

bool alias_alphabet(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '~' || c == '_' || c == '-';
    });
}

// ---- One name ------------------------------------------------------------------------

// The hash of the aliases: the test vectors of FIPS 180 (one block, the empty message, a
// message whose padding takes a second block, and many blocks).
TEST(Sha256, FipsTestVectors)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        std::string hex;
        for (std::uint8_t byte : dos::sha256(c.message)) {
            hex += "0123456789abcdef"[byte >> 4];
            hex += "0123456789abcdef"[byte & 15];
        }
        EXPECT_EQ(hex, c.digest) << c.message.size() << " bytes";
    }
}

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
        {"a lead byte where a continuation belongs", "caf\xC3\xE9", 437, ""},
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
        // The hash part is the first 40 bits of the name's SHA-256 digest, in base 32.
        {"\xE6\x97\xA5\xE6\x9C\xAC", "_~SWNBY32V"},
        {"evil\x1B]0;PWNED\a\x1B[2J", "EVIL_0_PWNED_2J~3JGX6SWV"},
        {"line\nbreak", "LINE_BREAK~D5XFZJK0"},
        {"notes 2024 \xE2\x98\xBA", "NOTES_2024~N97XFX6Z"},
        // 15 readable characters and no room for a '_' and one more.
        {"abcdefghijklmno p\xE2\x98\xBA", "ABCDEFGHIJKLMNO~YTGJVZ1K"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::alias_of(c.host), c.alias);
    // At most 16 readable characters, '~' and 8 of the hash: room in a 127-character path.
    const std::string long_name = std::string(200, 'x') + "\x01";
    EXPECT_EQ(dos::alias_of(long_name).size(), 25u);
    EXPECT_EQ(dos::alias_of(long_name).substr(0, 17), std::string(16, 'X') + "~");
    // Every alias has the form the look-ups take for one, whatever the runs and gaps of the
    // name: one length rule for both.
    std::mt19937 random(7);
    const std::string pieces[] = {"a", "B", "7", " ", "-", "_", "..", "\xE2\x98\xBA", "\x01"};
    for (int n = 0; n < 2000; ++n) {
        std::string host;
        for (std::size_t k = random() % 40; k > 0; --k)
            host += pieces[random() % std::size(pieces)];
        host += "\x01";  // a name only an alias names
        const std::string alias = dos::alias_of(host);
        ASSERT_TRUE(dos::alias_shaped(alias)) << alias;
        ASSERT_LE(alias.size(), 25u) << alias;
    }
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
        {"ABCDEFGHIJKLMNO_P~5KAD0SWD", false},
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

// A PC cannot hold two names equal ignoring case. Names of the code page equal ignoring case
// (through its case pairs, a file and a folder alike) are each named by their alias, and
// their own name reaches neither. A name that stands for more than one entry (an alias and
// a real name spelt like it, too) reaches none: a name whose DOS name is such is unreadable.
TEST_F(Tree, NamesThatClashAreUnreadableNeverConfused)
{
    const std::string cjk = "\xE6\x97\xA5";
    const std::string alias = dos::alias_of(cjk);
    const std::string lower = lower_case(alias);
    const std::string long_name = "abcdefghijklmno p\xE2\x98\xBA";
    tree.mkdir("c/" + cjk);
    tree.mkdir("c/" + lower);  // a real name equal to the alias ignoring case
    tree.mkdir("c/Mixed");
    tree.mkdir("c/mixed");
    tree.mkdir("c/\xE6\x9C\xAC");    // an alias of its own, clashing with nothing
    tree.mkdir("c/NOTES~0123ABCD");  // real names of the form of an alias, equal ignoring case
    tree.mkdir("c/notes~0123abcd");
    tree.mkdir("c/Website");
    tree.write("c/website", "a file beside the folder");
    tree.mkdir("c/\xC3\x89lan");  // Élan and élan: É (90h) and é (82h) are a case pair
    tree.mkdir("c/\xC3\xA9lan");
    tree.mkdir("c/" + long_name);
    tree.mkdir("c/" + dos::alias_of(long_name));  // named literally as the other's alias
    tree.mkdir("c/Plain");
    tree.mkdir("c/Solo");
    tree.mkdir("c/" + lower_case(dos::alias_of("Solo")));  // spelt like Solo's alias
    ASSERT_TRUE(boot_here(tree.path("c")));
    const struct {
        std::string path;
        int error;         // 0: found
        std::string host;  // below c/
    } cases[] = {
        {"C:\\" + alias, dos::error_access_denied, ""},
        {"C:\\" + lower, dos::error_access_denied, ""},
        {"C:\\" + alias + "\\X", dos::error_access_denied, ""},
        {"C:\\" + dos::alias_of("\xE6\x9C\xAC"), 0, "\xE6\x9C\xAC"},
        {"C:\\MIXED", dos::error_access_denied, ""},
        {"C:\\mixed", dos::error_access_denied, ""},
        {"C:\\Mixed\\X", dos::error_access_denied, ""},
        {"C:\\" + dos::alias_of("Mixed"), 0, "Mixed"},
        {"C:\\" + lower_case(dos::alias_of("mixed")), 0, "mixed"},
        {"C:\\NOTES~0123ABCD", dos::error_access_denied, ""},
        {"C:\\notes~0123abcd", dos::error_access_denied, ""},
        {"C:\\" + dos::alias_of("notes~0123abcd"), 0, "notes~0123abcd"},
        {"C:\\WEBSITE", dos::error_access_denied, ""},
        {"C:\\" + dos::alias_of("Website"), 0, "Website"},
        {"C:\\" + dos::alias_of("website"), 0, "website"},
        {"C:\\\x90LAN", dos::error_access_denied, ""},
        {"C:\\\x82lan", dos::error_access_denied, ""},
        {"C:\\" + dos::alias_of("\xC3\xA9lan"), 0, "\xC3\xA9lan"},
        {"C:\\" + dos::alias_of(long_name), dos::error_access_denied, ""},
        {"C:\\PLAIN", 0, "Plain"},
        // Every name keeps its alias (an entry recorded while it had a sibling equal to it).
        {"C:\\" + dos::alias_of("Plain"), 0, "Plain"},
        // A real name spelt like another's alias reaches neither by it; that other keeps its name.
        {"C:\\" + dos::alias_of("Solo"), dos::error_access_denied, ""},
        {"C:\\SOLO", 0, "Solo"},
    };
    for (const auto& c : cases) {
        dos::Resolved place;
        dos::last_error = 0;
        EXPECT_EQ(dos::resolve(c.path.c_str(), place), c.error == 0) << c.path;
        if (c.error) {
            EXPECT_EQ(dos::last_error, c.error) << c.path;
        } else {
            EXPECT_EQ(place.host_path, tree.path("c/" + c.host)) << c.path;
        }
    }
    // What a refused name could stand for, by the names DOS would show.
    std::vector<std::string> rivals;
    for (const dos::DosName& n : dos::clashing_names(tree.path("c"), "MIXED"))
        rivals.push_back(n.text);
    std::sort(rivals.begin(), rivals.end());
    EXPECT_EQ(rivals, (std::vector<std::string>{"Mixed", "mixed"}));
    // Started in a name of a clash, the current directory cannot be named; in a name with an
    // alias, it is named by it.
    for (const std::string& host : {cjk, lower, long_name}) {
        ASSERT_TRUE(boot_here(tree.path("c/" + host)));
        EXPECT_EQ(cwd(), "(unreadable)") << host;
    }
    for (const std::string host : {"Mixed", "\xC3\x89lan"}) {
        ASSERT_TRUE(boot_here(tree.path("c/" + host)));
        EXPECT_EQ(cwd(), "C:\\" + dos::alias_of(host)) << host;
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

// The rule for ASCII names that are not of the form of an alias, by a fresh look at the
// disk: the one name equal to it ignoring case; none when there are two or more (a PC could
// not hold them side by side, so the name reaches neither).
std::string fresh_look_up(const std::string& directory, const std::string& name)
{
    std::vector<std::string> equal;
    DIR* d = ::opendir(directory.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr) {
        std::string candidate = e->d_name;
        if (candidate == "." || candidate == ".." || candidate.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(candidate[i]) == std::tolower(name[i]);
        if (same)
            equal.push_back(candidate);
    }
    if (d)
        ::closedir(d);
    return equal.size() == 1 ? equal[0] : "";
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
            // By a name outside the pool, which two names of it may leave unreadable.
            lock = dos::dir_lock("C:\\HELD.DAT", dos::lock_exclusive);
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

// A view kept across the lock sees no change its directory's times do not show, such as a
// file another spelling of a name meets; the disk reset forgets every view, and the next
// look-up lists the directory again, once.
TEST_F(Tree, TheDiskResetHasTheNextLookUpListAgain)
{
    tree.mkdir("c");
    tree.write("c/tavo.TMP", "1 1\r\nC:\\\r\n");
    ::usleep(20000);  // past the clock tick of the last change
    ASSERT_TRUE(boot_here(tree.path("c")));
    const int before = dos::directory_listings();
    EXPECT_EQ(dos::access("C:\\TAVO.TMP", 0), 0);
    int lock = dos::dir_lock("C:\\TAVO.DAT", dos::lock_exclusive);
    ASSERT_GE(lock, 0);
    EXPECT_NE(dos::access("C:\\TAVO.DAT", 0), 0);
    EXPECT_EQ(dos::directory_listings(), before + 1);  // the view was kept
    tree.write("c/tavo.dat", "");  // behind DOS's back, under no name it has looked at
    EXPECT_NE(dos::access("C:\\TAVO.DAT", 0), 0);
    dos::disk_reset();
    EXPECT_EQ(dos::access("C:\\TAVO.DAT", 0), 0);
    EXPECT_EQ(dos::access("C:\\TAVO.TMP", 0), 0);
    EXPECT_EQ(dos::directory_listings(), before + 2);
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
    constexpr long now_ns = -1;  // the clock's own nanoseconds
    const struct {
        const char* what;
        long seconds_from_now, nanoseconds;
        bool afresh;  // listed again after the lock
    } cases[] = {
        {"a stamp ahead of this clock's coarse reading", 1, now_ns, true},
        {"whole seconds, this second", 0, 0, true},
        {"whole seconds, the second before (FAT's two)", -1, 0, true},
        {"whole seconds, three seconds ago", -3, 0, false},
        {"tenths of a second, a second ago", -1, 500000000, false},
        {"nanoseconds, a second ago", -1, 123456789, false},
    };
    tree.mkdir("c");
    tree.write("c/TAVO.DAT", "1 1\r\nC:\\\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(boot_here(tree.path("c")));  // no view yet
        // Early in a second, so that a row of whole seconds keeps its tick past the wait
        // below (the second before, with FAT's two, ends at the next second).
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_nsec > 500000000) {
            ::usleep(useconds_t((1000000000 - now.tv_nsec) / 1000 + 1000));
            ::clock_gettime(CLOCK_REALTIME, &now);
        }
        const timespec stamp{now.tv_sec + c.seconds_from_now,
                             c.nanoseconds == now_ns ? now.tv_nsec : c.nanoseconds};
        const timespec times[2] = {stamp, stamp};
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("c").c_str(), times, 0), 0);
        // Past the tick of the change time the call set: a stamp that is not whole seconds
        // ticks at most in tenths.
        ::usleep(110000);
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
