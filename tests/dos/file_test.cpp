// The text-mode streams and file services of the DOS layer, on a scratch drive: what a
// reader gets from given bytes on disk, what a writer leaves on disk, and the DOS errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../support/scratch_drive.h"
#include "dos.h"
#include "emulated.h"
#include "lock.h"
#include "names.h"

using history_test::ScratchDrive;

namespace {

class DosFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TAVO_DRIVES", (drive.drive_map() + ";Z:=/").c_str(), 1);
        std::string error;
        ASSERT_TRUE(dos::boot(error)) << error;
    }

    // Every piece fgets returns with a buffer of `size` bytes, until it returns null.
    std::vector<std::string> pieces(const std::string& bytes, int size)
    {
        drive.put("C:\\F.TXT", bytes);
        dos::File* file = dos::fopen("C:\\F.TXT", "r");
        EXPECT_NE(file, nullptr);
        std::vector<std::string> got;
        std::vector<char> buffer(static_cast<std::size_t>(size));
        while (file && dos::fgets(buffer.data(), size, file))
            got.push_back(buffer.data());
        EXPECT_EQ(dos::ferror(file), 0);
        dos::fclose(file);
        return got;
    }

    ScratchDrive drive;
};

using Pieces = std::vector<std::string>;

TEST_F(DosFiles, ReadingInTextMode)
{
    struct Row {
        const char* what;
        std::string bytes;
        int size;
        Pieces expected;
    };
    const Row rows[] = {
        {"CR LF is one line end", "A\r\nB\r\n", 129, {"A\n", "B\n"}},
        {"a bare LF is a line end", "A\nB", 129, {"A\n", "B"}},
        {"a CR without LF is kept", "A\rB\r\r\nC\r", 129, {"A\rB\r\n", "C\r"}},
        {"0x1A ends the file",
         "A\r\nB\x1A"
         "C\r\n",
         129,
         {"A\n", "B"}},
        {"0x1A between CR and LF", "A\r\x1A\n", 129, {"A\r"}},
        {"empty file", "", 129, {}},
        {"a long line comes in pieces of size - 1",
         std::string(300, 'x') + "\r\n",
         129,
         {std::string(128, 'x'), std::string(128, 'x'), std::string(44, 'x') + "\n"}},
        {"the line end after a full piece is a piece of its own",
         std::string(128, 'y') + "\r\nZ",
         129,
         {std::string(128, 'y'), "\n", "Z"}},
        {"CR LF split across the host buffer",
         std::string(8191, 'b') + "\r\nE",
         10000,
         {std::string(8191, 'b') + "\n", "E"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pieces(row.bytes, row.size), row.expected) << row.what;
}

TEST_F(DosFiles, WritingInTextMode)
{
    dos::File* file = dos::fopen("C:\\OUT.TXT", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(dos::fprintf(file, "%d %d\n", 12, -3), 0);
    EXPECT_GE(dos::fputs("C:\\100%\rX\n", file), 0);
    std::string long_line(9000, 'q');  // more than the stream's buffer
    EXPECT_GE(dos::fputs((long_line + "\n").c_str(), file), 0);
    EXPECT_EQ(dos::_commit(file), 0);
    EXPECT_EQ(dos::fclose(file), 0);
    EXPECT_EQ(drive.read("C:\\OUT.TXT"), "12 -3\r\nC:\\100%\rX\r\n" + long_line + "\r\n");

    file = dos::fopen("C:\\OUT.TXT", "w");  // "w" empties the file
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos::fclose(file), 0);
    EXPECT_EQ(drive.read("C:\\OUT.TXT"), "");
}

// A formatted text longer than the stack buffer is formatted into the heap; where the heap
// has no room, nothing of it is written and the call fails.
TEST_F(DosFiles, LongFormattedTextGoesThroughTheHeap)
{
    std::string long_line(600, 'f');
    dos::File* file = dos::fopen("C:\\OUT.TXT", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos::fprintf(file, "%s|%d\n", long_line.c_str(), 7), 603);
    dos::heap_fail_at(1);
    EXPECT_EQ(dos::fprintf(file, "%s\n", long_line.c_str()), -1);
    dos::heap_fail_at(0);
    EXPECT_EQ(dos::fprintf(file, "%s\n", "short"), 6);  // a short text needs no heap
    EXPECT_EQ(dos::fclose(file), 0);
    EXPECT_EQ(drive.read("C:\\OUT.TXT"), long_line + "|7\r\nshort\r\n");
}

TEST_F(DosFiles, ErrorsAsDosReportsThem)
{
    EXPECT_EQ(dos::fopen("C:\\MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(dos::last_error, dos::error_file_not_found);
    EXPECT_EQ(dos::access("C:\\MISSING.TXT", 0), -1);
    EXPECT_EQ(dos::last_error, dos::error_file_not_found);
    EXPECT_EQ(dos::fopen("C:\\NO\\SUCH.TXT", "w"), nullptr);
    EXPECT_EQ(dos::last_error, dos::error_path_not_found);
    drive.make_directory("C:\\SUB");
    EXPECT_EQ(dos::fopen("C:\\SUB", "r"), nullptr);  // a directory is no file
    EXPECT_EQ(dos::last_error, dos::error_access_denied);
    EXPECT_EQ(dos::remove("C:\\MISSING.TXT"), -1);
    EXPECT_EQ(dos::last_error, dos::error_file_not_found);
    EXPECT_EQ(dos::rename("C:\\MISSING.TXT", "C:\\OTHER.TXT"), -1);
    EXPECT_EQ(dos::last_error, dos::error_file_not_found);
}

TEST_F(DosFiles, RenameReplacesTheTargetAndNamesResolveIgnoringCase)
{
    drive.put("C:\\old.dat", "old");
    drive.put("C:\\NEW.DAT", "new");
    EXPECT_EQ(dos::access("C:\\OLD.DAT", 0), 0);
    EXPECT_EQ(dos::rename("C:\\NEW.DAT", "C:\\OLD.DAT"), 0);
    EXPECT_EQ(drive.read("C:\\old.dat"), "new");
    EXPECT_FALSE(drive.exists("C:\\NEW.DAT"));
    EXPECT_EQ(dos::remove("C:\\OLD.DAT"), 0);
    EXPECT_FALSE(drive.exists("C:\\old.dat"));
}

TEST_F(DosFiles, TheStreamTableHoldsTwentyFiles)
{
    drive.put("C:\\F.TXT", "x");
    std::vector<dos::File*> open;
    for (dos::File* f; (f = dos::fopen("C:\\F.TXT", "r")) != nullptr && open.size() < 64;)
        open.push_back(f);
    EXPECT_EQ(open.size(), 20u);
    EXPECT_EQ(dos::last_error, 4);  // too many open files
    for (dos::File* f : open)
        EXPECT_EQ(dos::fclose(f), 0);
    dos::File* again = dos::fopen("C:\\F.TXT", "r");
    EXPECT_NE(again, nullptr);
    dos::fclose(again);
}

// Two locks on the same directory exclude each other; shared ones do not.
TEST_F(DosFiles, DirectoryLocks)
{
    int first = dos::dir_lock("C:\\TAVO.DAT", dos::lock_shared);
    ASSERT_GE(first, 0);
    int second = dos::dir_lock("C:\\OTHER", dos::lock_shared);
    ASSERT_GE(second, 0);  // would block were either exclusive
    dos::dir_unlock(second);
    EXPECT_EQ(dos::dir_relock(first, dos::lock_exclusive), 0);
    pid_t child = ::fork();
    if (child == 0) {
        int fd = ::open(drive.root().c_str(), O_RDONLY | O_DIRECTORY);
        ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);  // must find it taken
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    dos::dir_unlock(first);
    EXPECT_EQ(dos::dir_lock("C:\\NO\\SUCH\\FILE", dos::lock_shared), -1);
    EXPECT_EQ(dos::last_error, dos::error_path_not_found);
}

// TAVO_LOCK_WAIT: decimal digits from 0 to 999999999, leading zeros counting for nothing;
// anything else is not understood and gives the default wait, never no wait at all.
TEST(DosLockWait, ValuesAndWhatEachGives)
{
    constexpr long fallback = dos::lock_wait_default_ms;
    const struct {
        const char* text;
        long ms;
        bool understood;
    } cases[] = {
        {nullptr, fallback, true},  // unset
        {"", fallback, true},       // set but empty
        {"0", 0, true},
        {"300", 300, true},
        {"0000000300", 300, true},
        {"000000000000000000000300", 300, true},
        {"999999999", 999999999, true},
        {"1000000000", fallback, false},  // over the largest
        {"99999999999999999999999", fallback, false},
        {"-1", fallback, false},
        {"+300", fallback, false},
        {"abc", fallback, false},
        {"1e3", fallback, false},
        {"300ms", fallback, false},
        {"3.5", fallback, false},
        {"0x10", fallback, false},
        {" 300", fallback, false},
        {"300 ", fallback, false},
        {"300\n", fallback, false},
        {"\x1B[2J", fallback, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        const dos::LockWait got = dos::lock_wait_from(c.text);
        EXPECT_EQ(got.ms, c.ms);
        EXPECT_EQ(got.understood, c.understood);
    }
}

// Only regular files open, without blocking on a FIFO; a link to nothing is no missing file.
TEST_F(DosFiles, OnlyRegularFilesOpen)
{
    ASSERT_EQ(::mkfifo(drive.host("C:\\PIPE").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", drive.host("C:\\DEVICE").c_str()), 0);
    ASSERT_EQ(::symlink("NOWHERE", drive.host("C:\\DANGLING").c_str()), 0);
    for (const char* name : {"C:\\PIPE", "C:\\DEVICE", "C:\\DANGLING"}) {
        for (const char* mode : {"r", "w", "a"}) {
            EXPECT_EQ(dos::fopen(name, mode), nullptr) << name << " " << mode;
            EXPECT_EQ(dos::last_error, dos::error_access_denied) << name << " " << mode;
        }
    }
    EXPECT_EQ(dos::access("C:\\PIPE", 0), 0);  // it is there, but no file
    EXPECT_EQ(dos::access("C:\\DANGLING", 0), -1);
    EXPECT_EQ(dos::last_error, dos::error_access_denied);
    EXPECT_FALSE(drive.exists("C:\\NOWHERE")) << "nothing created through the link";
    drive.put("C:\\REAL", "x");
    ASSERT_EQ(::symlink("REAL", drive.host("C:\\LINKED").c_str()), 0);
    dos::File* file = dos::fopen("C:\\LINKED", "r");  // a link to a file is that file
    ASSERT_NE(file, nullptr);
    char line[8];
    EXPECT_STREQ(dos::fgets(line, sizeof line, file), "x");
    dos::fclose(file);
}

TEST_F(DosFiles, FwriteWritesNulBytesInTextMode)
{
    dos::File* file = dos::fopen("C:\\OUT.TXT", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos::fwrite("A\0B\n", 1, 4, file), 4u);
    EXPECT_EQ(dos::fwrite("xy", 2, 1, file), 1u);
    EXPECT_EQ(dos::fclose(file), 0);
    EXPECT_EQ(drive.read("C:\\OUT.TXT"), std::string("A\0B\r\nxy", 7));
}

// The true name: the full path as on disk, or, behind a link, the file it points to, named
// by the deepest drive that holds it.
TEST_F(DosFiles, TrueNameFollowsLinks)
{
    drive.make_directory("C:\\Sync");
    drive.make_directory("C:\\Sync\\Deep");
    drive.put("C:\\Sync\\hist.dat", "x");
    const std::string sync = drive.host("C:\\Sync");
    struct Case {
        const char* name;
        std::string link;  // the link's text; empty: no link
        const char* true_name;
    };
    const Case cases[] = {
        {"C:\\SYNC\\HIST.DAT", "", "C:\\Sync\\hist.dat"},  // names as on disk
        {"C:\\ABSOLUTE", sync + "/hist.dat", "C:\\Sync\\hist.dat"},
        {"C:\\RELATIVE", "Sync/Deep/../hist.dat", "C:\\Sync\\hist.dat"},
        {"C:\\CHAIN", "RELATIVE", "C:\\Sync\\hist.dat"},
        {"C:\\DANGLING", "Sync/none.dat", "C:\\Sync\\none.dat"},
        {"C:\\SYSTEM", "/etc/hostname", "Z:\\etc\\hostname"},
    };
    for (const Case& c : cases) {
        if (!c.link.empty()) {
            ASSERT_EQ(::symlink(c.link.c_str(), drive.host(c.name).c_str()), 0) << c.name;
        }
        char name[128];
        EXPECT_STREQ(dos::_truename(c.name, name, sizeof name), c.true_name) << c.name;
    }
    // A loop, and a target on no drive (D: alone maps the scratch drive here).
    ASSERT_EQ(::symlink("LOOP", drive.host("C:\\LOOP").c_str()), 0);
    char name[128];
    EXPECT_EQ(dos::_truename("C:\\LOOP", name, sizeof name), nullptr);
    EXPECT_EQ(dos::last_error, dos::error_access_denied);
    ::setenv("TAVO_DRIVES", ("D:=" + drive.root()).c_str(), 1);
    std::string error;
    ASSERT_TRUE(dos::boot(error)) << error;
    EXPECT_EQ(dos::_truename("D:\\SYSTEM", name, sizeof name), nullptr);
    EXPECT_EQ(dos::last_error, dos::error_access_denied);
    EXPECT_EQ(dos::_truename("D:\\ABSOLUTE", name, 8), nullptr);  // too long for the buffer
}

// Behind a link, the target's folders cross into DOS as every host name does: code-page
// bytes (é is 82h in code page 437) or the alias. What DOS opens or creates by the true name
// is the target itself. A target whose own name only an alias gives is refused: a file
// created by that name would not be the target.
TEST_F(DosFiles, TrueNameNamesTheTargetAsDosNamesHostNames)
{
    const std::string cjk = dos::alias_of("同步");
    struct Case {
        const char* folder;
        const char* file;
        bool exists;
        std::string true_name;  // empty: refused
    };
    const Case cases[] = {
        {"café", "hist.dat", true, "C:\\caf\x82\\hist.dat"},
        {"同步", "hist.dat", true, "C:\\" + cjk + "\\hist.dat"},
        {"back\\slash", "hist.dat", true, "C:\\" + dos::alias_of("back\\slash") + "\\hist.dat"},
        {"同步", "café.dat", true, "C:\\" + cjk + "\\caf\x82.dat"},
        {"café", "历史.dat", true, ""},
        {"同步", "none.dat", false, "C:\\" + cjk + "\\none.dat"},
        {"café", "été.dat", false, "C:\\caf\x82\\\x82t\x82.dat"},
        {"同步", "日志.dat", false, ""},
    };
    auto target = [&](const Case& c) { return drive.root() + "/" + c.folder + "/" + c.file; };
    auto link = [&](const Case& c) { return "C:\\LINK" + std::to_string(&c - cases); };
    for (const Case& c : cases) {
        ::mkdir((drive.root() + "/" + c.folder).c_str(), 0755);
        if (c.exists)
            std::ofstream(target(c), std::ios::binary) << "x\r\n";
        ASSERT_EQ(::symlink(target(c).c_str(), drive.host(link(c)).c_str()), 0);
    }
    dos::views_drop();  // laid out behind the DOS layer's back
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.file);
        char name[128];
        const char* got = dos::_truename(link(c).c_str(), name, sizeof name);
        if (c.true_name.empty()) {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(dos::last_error, dos::error_access_denied);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), c.true_name);
        dos::File* file = dos::fopen(name, c.exists ? "r" : "w");
        EXPECT_NE(file, nullptr);
        if (!file)
            continue;
        char line[8] = "";
        if (c.exists) {
            EXPECT_STREQ(dos::fgets(line, sizeof line, file), "x\n");
        }
        EXPECT_EQ(dos::fclose(file), 0);
        EXPECT_EQ(::access(target(c).c_str(), F_OK), 0) << "the target itself";
    }
}

}  // namespace
