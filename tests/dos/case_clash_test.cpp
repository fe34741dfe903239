// The real binary where another local user plants a name beside one of ours that differs
// only in case, in a shared folder with the sticky bit (as /tmp). A PC cannot hold both, so
// DOS names each by an alias: a host path reaches the very folder it names, the history
// records the alias, and a plain DOS name (typed, or an entry recorded before the planting)
// reaches neither, with a hint naming the names. Blocked, never redirected: nor when the
// other user then swaps their name for one spelt like our recorded alias.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "../support/dos_fixture.h"
#include "names.h"

namespace {

using namespace std::chrono_literals;

const std::string banner =
    std::string("TAVO ") + TAVO_VERSION + " - change drive and directory, and back again";

// A throwaway local user, made for one test and removed after it, even when the test fails.
class OtherUser {
public:
    OtherUser() : name_("tavoclash" + std::to_string(::getpid()))
    {
        // useradd fails while another one holds the password file's lock: tried again.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!made_ && std::chrono::steady_clock::now() < deadline) {
            made_ = command({"/usr/sbin/useradd", "-M", "-N", "-r", "-s", "/usr/sbin/nologin",
                             name_}) == 0;
            if (!made_)
                std::this_thread::sleep_for(50ms);
        }
        if (const passwd* entry = made_ ? ::getpwnam(name_.c_str()) : nullptr) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
        } else {
            made_ = false;
        }
    }
    ~OtherUser()
    {
        // Tried again, like useradd, while another holds the password file's lock.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (made_ && command({"/usr/sbin/userdel", name_}) != 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    bool made() const { return made_; }
    // Makes the folder (or, with `file`, an empty file) `path` as this user.
    bool plant(const std::string& path, bool file) const
    {
        return as_user([&] {
            return file ? ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644)
                        : ::mkdir(path.c_str(), 0755);
        });
    }
    // Removes what `plant` made.
    bool take_away(const std::string& path, bool file) const
    {
        return as_user([&] { return file ? ::unlink(path.c_str()) : ::rmdir(path.c_str()); });
    }

private:
    // Runs `call` (a system call's result, negative on failure) in a child with this user's
    // identity.
    template <typename Call>
    bool as_user(Call call) const
    {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)
                ::_exit(1);
            ::_exit(call() < 0 ? 1 : 0);
        }
        const int status = wait_until(child, std::chrono::steady_clock::now() + 10s);
        return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static int command(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        std::vector<std::string> copies = arguments;
        for (auto& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        const int status = wait_until(child, std::chrono::steady_clock::now() + 10s);
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string name_;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

struct Planting {
    const char* what;
    std::string ours;      // our folder, below the shared drive D:
    std::string planted;   // what the other user makes, below D:
    bool file;             // a file rather than a folder
    std::string typed;     // the DOS path of our folder as typed (UTF-8)
    std::string recorded;  // a history entry of our folder before the planting (code page)
    std::vector<std::string> hinted;  // the names the hint must give, as UTF-8
    std::string sibling;              // our name beside the planted one
};

void PrintTo(const Planting& row, std::ostream* out) { *out << row.what; }

class Planted : public testing::TestWithParam<Planting> {
protected:
    std::string map() const { return "C:=" + tree.path("c") + ";D:=" + tree.path("d"); }
    std::vector<std::string> environment() const
    {
        return {"HOME=" + tree.path("c"), "TAVO_DRIVES=" + map(), "PATH=/usr/bin:/bin",
                "TAVO_CD_FILE=" + tree.path("handoff"), "LC_ALL=C"};
    }
    Finished tavo(const std::vector<std::string>& arguments, const std::string& cwd = "d")
    {
        ::unlink(tree.path("handoff").c_str());
        return run_program(TAVO_PROGRAM, arguments, tree.path(cwd), environment());
    }
    std::string goes_to() const
    {
        const std::string text = read_file(tree.path("handoff"));
        return text.substr(0, text.find('\n'));
    }
    void write_history(const std::string& entry) const
    {
        tree.write("c/TAVO.DAT", "1 1\r\n" + entry + "\r\n");
    }
    // The history's entries, in the file's order.
    std::vector<std::string> history() const
    {
        std::vector<std::string> entries;
        std::string text = read_file(tree.path("c/TAVO.DAT"));
        for (std::size_t at = text.find('\n'); at != std::string::npos;) {
            const std::size_t end = text.find('\n', at + 1);
            std::string entry = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            if (!entry.empty() && entry.back() == '\r')
                entry.pop_back();
            if (!entry.empty())
                entries.push_back(entry);
            at = end;
        }
        return entries;
    }
    TempTree tree{"tavo-clash"};
};

TEST_P(Planted, BlocksThePlainNameButNeverRedirects)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another local user needs root to be made";
    OtherUser other;
    ASSERT_TRUE(other.made()) << "useradd";
    const Planting& row = GetParam();
    tree.mkdir("c");
    tree.mkdir(row.ours);
    // Shared folders anyone may add to, as /tmp: the drive's root and the folder above ours.
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    for (const std::string shared : {"d", "d/share"})
        ASSERT_EQ(::chmod(tree.path(shared).c_str(), 01777), 0);
    ASSERT_TRUE(other.plant(tree.path(row.planted), row.file));
    const std::string ours = tree.path(row.ours), theirs = tree.path(row.planted);

    // A history entry recorded before the planting: blocked, with the hint.
    write_history(row.recorded);
    Finished back = tavo({"/B"});
    EXPECT_EQ(back.status, 3) << back.output;
    EXPECT_NE(goes_to(), theirs);
    EXPECT_EQ(goes_to(), tree.path("d"));
    for (const std::string& name : row.hinted)
        EXPECT_NE(back.errors.find(name), std::string::npos) << name << " in " << back.errors;

    // The DOS path as typed: the same.
    Finished typed = tavo({row.typed});
    EXPECT_EQ(typed.output,
              banner + "\n\n*** Could not change to directory in '" + row.typed + "' ***\n");
    EXPECT_EQ(typed.status, 3);
    EXPECT_EQ(goes_to(), tree.path("d"));
    EXPECT_NE(typed.errors.find("tavo: "), std::string::npos);
    for (const std::string& name : row.hinted)
        EXPECT_NE(typed.errors.find(name), std::string::npos) << name << " in " << typed.errors;

    // Host paths reach our very folder, absolute or relative.
    for (const std::string& path : {ours, "./" + row.ours.substr(2)}) {
        ::unlink(tree.path("c/TAVO.DAT").c_str());
        Finished host = tavo({path});
        EXPECT_EQ(host.output, banner) << path;
        EXPECT_EQ(host.status, 0) << path;
        EXPECT_EQ(host.errors, "") << path;
        EXPECT_EQ(goes_to(), ours) << path;
    }
    // The history records an alias, which leads back to our folder and nowhere else.
    std::string alias;
    for (const std::string& entry : history())
        if (entry != "D:\\")
            alias = entry;
    ASSERT_FALSE(alias.empty());
    EXPECT_NE(alias, row.recorded);
    write_history(alias);
    Finished again = tavo({"/B"}, "c");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(goes_to(), ours);

    // The other user swaps the plant for a folder spelt like that alias: the entry is
    // refused, never taken there; with no plant at all, it reaches our folder again.
    const std::string above = theirs.substr(0, theirs.rfind('/') + 1);
    const std::string spelt_like = above + dos::alias_of(row.sibling);
    ASSERT_TRUE(other.take_away(theirs, row.file));
    ASSERT_TRUE(other.plant(spelt_like, false));
    Finished swapped = tavo({"/B"}, "c");
    EXPECT_EQ(swapped.status, 3) << swapped.output;
    EXPECT_NE(goes_to(), spelt_like);
    EXPECT_EQ(goes_to(), tree.path("c"));
    ASSERT_TRUE(other.take_away(spelt_like, false));
    Finished gone = tavo({"/B"}, "c");
    EXPECT_EQ(gone.status, 0) << gone.output;
    EXPECT_EQ(goes_to(), ours);
}

INSTANTIATE_TEST_SUITE_P(BesideOurs, Planted,
                         testing::Values(Planting{"folder PROJ beside proj",
                                                  "d/share/proj",
                                                  "d/share/PROJ",
                                                  false,
                                                  "D:\\SHARE\\PROJ",
                                                  "D:\\share\\proj",
                                                  {"PROJ", "proj"},
                                                  "proj"},
                                         Planting{"file PROJ beside folder proj",
                                                  "d/share/proj",
                                                  "d/share/PROJ",
                                                  true,
                                                  "D:\\SHARE\\PROJ",
                                                  "D:\\share\\proj",
                                                  {"PROJ", "proj"},
                                                  "proj"},
                                         Planting{"file SHARE one level up",
                                                  "d/share/proj",
                                                  "d/SHARE",
                                                  true,
                                                  "D:\\SHARE\\PROJ",
                                                  "D:\\share\\proj",
                                                  {"SHARE", "share"},
                                                  "share"},
                                         // É and é are a case pair of code page 437 (90h, 82h).
                                         Planting{"folder \xC3\x89lan beside \xC3\xA9lan",
                                                  "d/share/\xC3\xA9lan",
                                                  "d/share/\xC3\x89lan",
                                                  false,
                                                  "D:\\SHARE\\\xC3\x89LAN",
                                                  "D:\\share\\\x82lan",
                                                  {"\xC3\x89lan", "\xC3\xA9lan"},
                                                  "\xC3\xA9lan"}),
                         [](const testing::TestParamInfo<Planting>& info) {
                             return std::string("row") + std::to_string(info.index);
                         });

}  // namespace
