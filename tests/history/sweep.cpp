// Process-level sweeps of the history file against the real program on a scratch drive:
//   concurrency TAVO [SHIM]  8 copies released at once by a gate, 200 rounds, each copy
//                            adding one directory; with SHIM the lock is defeated, to show
//                            what it prevents (that run is expected to lose entries)
//   concurrency-lock-file TAVO SHIM  the same where directories cannot be locked (as on
//                            NFS), so that the lock file is used
//   (COPIESxROUNDS after either, such as 32x50, gives another shape)
//   change-while-waiting TAVO [SHIM] [--unmoved]  a run waits for the lock after listing
//                            C:\, another is killed mid-rewrite meanwhile, or finishes or
//                            is killed in a rewrite of a history spelt tavo.dat (below)
//   crash TAVO SHIM          SIGKILL at every file call of a rewrite in turn, then a clean run
//   eio TAVO SHIM            EIO at every file call, once and from that call on (a device
//                            fault: the critical-error handler may end the run at once)
//   errors TAVO SHIM         the same with ENOSPC, an ordinary error the program reports
//   end-to-end TAVO          the change, /A and /B through the program's command line
//   real-faults TAVO         a full 16 KiB tmpfs and a read-only bind mount, in a user and
//                            mount namespace (skipped, exit 77, where there is none)
// Each prints its figures and exits 0 when no history was lost, 1 otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/scratch_drive.h"
#include "dos.h"

using history_test::dos_lines;
using history_test::ScratchDrive;
using namespace std::string_literals;

namespace {

const char* const dat = "C:\\TAVO.DAT";
constexpr int hardware_error_status = exit_hardware_error;  // "Exit program"
const char* const tmp = "C:\\TAVO.TMP";

struct Run {
    int exit_code = -1;  // -1 when killed by a signal
    int signal = 0;
    std::string output;
};

struct Invocation {
    std::string directory;  // DOS directory current at start
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;  // added to the child's
};

[[noreturn]] void exec_tavo(const std::string& tavo, const ScratchDrive& drive,
                            const Invocation& how)
{
    ::setsid();  // no controlling terminal: a critical error cannot wait for a key
    std::string host = drive.host(how.directory);
    if (::chdir(host.c_str()) != 0)
        ::_exit(120);
    ::setenv("TAVO_DRIVES", drive.drive_map().c_str(), 1);
    ::setenv("PWD", host.c_str(), 1);
    ::unsetenv("TAVO_DIRS");
    ::unsetenv("TAVO_CD_FILE");
    for (const auto& [name, value] : how.environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    if (how.environment.count("LD_PRELOAD"))  // in a sanitizer build the shim loads before ASan
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(tavo.c_str())};
    for (const std::string& a : how.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(tavo.c_str(), argv.data());
    ::_exit(121);
}

Run finish(pid_t child, int output_fd)
{
    Run run;
    if (output_fd >= 0) {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(output_fd, chunk, sizeof chunk)) > 0)
            run.output.append(chunk, static_cast<std::size_t>(n));
        ::close(output_fd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status))
        run.exit_code = WEXITSTATUS(status);
    else
        run.signal = WTERMSIG(status);
    return run;
}

Run run_tavo(const std::string& tavo, const ScratchDrive& drive, const Invocation& how)
{
    int out[2];
    if (::pipe(out) != 0)
        std::abort();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        exec_tavo(tavo, drive, how);
    }
    ::close(out[1]);
    return finish(child, out[0]);
}

std::vector<std::string> split_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string::size_type at = 0;
    while (at < bytes.size()) {
        std::string::size_type end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at));
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The messages a failing rewrite may end with.
bool ends_with_failure_message(const std::string& output)
{
    static const char* const messages[] = {
        "\n\n*** Error reading file C:\\TAVO.DAT ***\n",
        "\n\n*** Error writing file C:\\TAVO.DAT ***\n",
        "\n\n*** Error reading file C:\\TAVO.TMP ***\n",
        "\n\n*** Error writing file C:\\TAVO.TMP ***\n",
        "\n*** Could not rename old data file: C:\\TAVO.DAT ***\n",
        "\n*** Error in header of C:\\TAVO.DAT.  See TAVO.TXT ***\n",
        "\n*** Error in first path line of C:\\TAVO.DAT ***\n",
    };
    // When the old content cannot be put back either, a second line says where it is.
    const std::string kept = "*** Old data file kept as C:\\TAVO.TMP ***\n";
    return std::any_of(std::begin(messages), std::end(messages), [&](const char* m) {
        return ends_with(output, m) || ends_with(output, m + kept);
    });
}

// ---- Concurrency --------------------------------------------------------------------------
// linked: two homes whose C:\TAVO.DAT links to one file in a third folder (mapped as D:),
// half of the copies in each home; the one lock beside the file must serialise them all.
enum class Locking { directory, lock_file, defeated, linked };

// The homes of the linked run; the shared file is C:\S\TAVO.DAT of the scratch drive.
const char* const homes[] = {"C:\\H1", "C:\\H2"};
const char* const shared_dat = "C:\\S\\TAVO.DAT";

void link_homes(const ScratchDrive& drive)
{
    for (const char* d : {"C:\\H1", "C:\\H2", "C:\\S"})
        drive.make_directory(d);
    // One link absolute, one relative to its folder.
    if (::symlink(drive.host(shared_dat).c_str(), drive.host("C:\\H1\\TAVO.DAT").c_str()) != 0 ||
        ::symlink("../S/TAVO.DAT", drive.host("C:\\H2\\TAVO.DAT").c_str()) != 0)
        std::abort();
}

bool links_intact(const ScratchDrive& drive)
{
    char text[4096];
    ssize_t a = ::readlink(drive.host("C:\\H1\\TAVO.DAT").c_str(), text, sizeof text);
    bool first = a > 0 && std::string(text, static_cast<std::size_t>(a)) == drive.host(shared_dat);
    ssize_t b = ::readlink(drive.host("C:\\H2\\TAVO.DAT").c_str(), text, sizeof text);
    return first && b > 0 && std::string(text, static_cast<std::size_t>(b)) == "../S/TAVO.DAT";
}

// How many copies run at once, and how many rounds: 8 x 200 unless told.
struct Shape {
    int processes = 8;
    int rounds = 200;
};

int concurrency(const std::string& tavo, const std::string& shim, Locking locking, Shape shape = {})
{
    const int processes = shape.processes, rounds = shape.rounds;
    constexpr std::size_t most_entries = 23;
    // More copies than the history holds: only the last 23 to finish stay, which ones is
    // not known; every entry must still be one of this round's.
    const std::size_t from_round = std::min<std::size_t>(std::size_t(processes), most_entries);
    ScratchDrive drive;
    bool defeated = locking == Locking::defeated;
    bool linked = locking == Locking::linked;
    std::vector<std::string> previous;  // directory lines after the last round
    if (linked) {
        link_homes(drive);  // a link to nothing is refused: the history is there to begin with
        drive.put(shared_dat, dos_lines({"1 1", "C:\\"}));
        previous = {"C:\\"};
    }
    long lost = 0, expected_total = 0, failed_runs = 0, wrong_rounds = 0, temp_left = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> added;
        for (int p = 0; p < processes; ++p) {
            added.push_back("C:\\R" + std::to_string(round) + "P" + std::to_string(p));
            if (linked)
                for (const char* home : homes)
                    drive.make_directory(home + added.back().substr(2));
            else
                drive.make_directory(added.back());
        }
        int gate[2];
        if (::pipe(gate) != 0)
            std::abort();
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            pid_t child = ::fork();
            if (child == 0) {
                ::close(gate[1]);
                char byte;
                while (::read(gate[0], &byte, 1) < 0) {
                }
                int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                Invocation how{added[p], {"/A"}, {}};
                if (linked) {
                    const char* home = homes[p % 2];
                    how.directory = home + added[p].substr(2);
                    how.environment = {
                        {"TAVO_DRIVES", "C:=" + drive.host(home) + ";D:=" + drive.host("C:\\S")}};
                }
                if (defeated)
                    how.environment = {{"LD_PRELOAD", shim}, {"TAVO_FAULT_NOFLOCK", "1"}};
                if (locking == Locking::lock_file)
                    how.environment = {{"LD_PRELOAD", shim}, {"TAVO_FAULT_NO_DIRECTORY_LOCK", "1"}};
                exec_tavo(tavo, drive, how);
            }
            children.push_back(child);
        }
        ::close(gate[0]);
        ::close(gate[1]);  // opens the gate: every child's read returns at once
        for (pid_t child : children) {
            Run run = finish(child, -1);
            if (run.exit_code != 0)
                ++failed_runs;
        }
        std::vector<std::string> lines = split_lines(drive.read(linked ? shared_dat : dat));
        std::vector<std::string> entries(lines.empty() ? lines.begin() : lines.begin() + 1,
                                         lines.end());
        std::size_t keep = std::min<std::size_t>(previous.size(), most_entries - from_round);
        const std::set<std::string> of_round(added.begin(), added.end());
        std::multiset<std::string> found(entries.begin(), entries.end());
        std::size_t found_of_round = 0;
        for (const std::string& e : of_round)
            found_of_round += found.count(e) > 0;
        lost += static_cast<long>(from_round - std::min(from_round, found_of_round));
        for (std::size_t i = 0; i < keep; ++i)
            if (found.count(previous[i]) == 0)
                ++lost;
        const std::size_t expected_size = from_round + keep;
        expected_total += static_cast<long>(expected_size);
        std::set<std::string> top(entries.begin(),
                                  entries.begin() +
                                      static_cast<long>(std::min(from_round, entries.size())));
        bool right = top.size() == from_round &&
                     std::includes(of_round.begin(), of_round.end(), top.begin(), top.end()) &&
                     entries.size() == expected_size &&
                     std::equal(previous.begin(), previous.begin() + static_cast<long>(keep),
                                entries.begin() + static_cast<long>(from_round)) &&
                     !lines.empty() && lines[0] == std::to_string(expected_size) + " 1";
        if (!right)
            ++wrong_rounds;
        for (const char* left :
             {"C:\\TAVO.TMP", "C:\\S\\TAVO.TMP", "C:\\H1\\TAVO.TMP", "C:\\H2\\TAVO.TMP"})
            if (drive.exists(left)) {
                ++temp_left;
                drive.put(left, "", false);
            }
        if (linked && !links_intact(drive))
            ++wrong_rounds;
        previous = entries;
    }
    std::printf("concurrency%s: %d processes x %d rounds: %ld of %ld entries lost, %ld rounds with "
                "a wrong file, "
                "%ld runs failed, C:\\TAVO.TMP left after %ld rounds\n",
                defeated                        ? " (lock defeated)"
                : locking == Locking::lock_file ? " (lock file)"
                : linked                        ? " (two homes linked to one file)"
                                                : "",
                processes, rounds, lost, expected_total, wrong_rounds, failed_runs, temp_left);
    bool sound = lost == 0 && wrong_rounds == 0 && failed_runs == 0 && temp_left == 0;
    bool lock_file = ::access((drive.root() + "/.tavo.lock").c_str(), F_OK) == 0;
    if (lock_file != (locking == Locking::lock_file)) {
        std::printf("  the lock file is %s\n",
                    lock_file ? "there, although directories can be locked" : "missing");
        sound = false;
    }
    return defeated ? (sound ? 1 : 0) : (sound ? 0 : 1);
}

// ---- A change made while a run waits for the lock ---------------------------------------
// A run that has listed C:\ waits for the lock; meanwhile another run is killed in the
// middle of its rewrite, just after it opened the new file (C:\TAVO.TMP holds the history,
// C:\TAVO.DAT is empty); then the lock is let go. The waiting run must put the history back
// and record its change on top: what it listed before the lock must decide nothing. Each
// try starts early in a second, so that on a file system of whole-second time stamps the
// leftovers fall in the second of the listing and leave the directory's times as they were
// (counted; `--unmoved` fails a sweep where no try managed it). With SHIM, the directory's
// times are frozen for the waiting run, as on a file system whose stamps never move.
// A second kind of try has the history spelt "tavo.dat" on the disk: the waiting run lists
// C:\ while another's rewrite is between its rename to "tavo.TMP" and the new "tavo.dat";
// that rewrite ends while it waits. The waiting run must record on top of "tavo.dat", and
// leave no second history beside it. In a third kind that rewrite is killed while it waits,
// with "tavo.dat" begun and "tavo.TMP" still there: where the directory's times do not move
// the waiting run's listing says nothing of "tavo.dat", yet it must put "tavo.TMP" back on
// top of it, not beside it as "TAVO.DAT".

bool blocked_in_flock(pid_t child)
{
    std::ifstream syscall("/proc/" + std::to_string(child) + "/syscall");
    long number = -1;
    return syscall >> number && number == SYS_flock;
}

bool same_times(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Sleeps until the wall clock is at most 100 ms into a second.
void start_of_second()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_nsec > 100000000) {
        timespec rest{0, 1000000000 - now.tv_nsec + 1000000};
        ::nanosleep(&rest, nullptr);
    }
}

struct Try {
    bool unmoved = false;  // the leftovers left the directory's times as they were
    bool sound = false;
    std::string what;  // when not sound
};

enum class Meanwhile { killed_rewrite, finished_respelt_rewrite, killed_respelt_rewrite };

Try change_while_waiting(const std::string& tavo, const std::string& shim, Meanwhile meanwhile)
{
    using clock = std::chrono::steady_clock;
    Try result;
    ScratchDrive drive;
    for (const char* d : {"C:\\X", "C:\\Y", "C:\\Z", "C:\\d01"})  // C:\D01 needs the listing
        drive.make_directory(d);
    start_of_second();
    const std::string history_lines = dos_lines({"3 1", "C:\\Z", "C:\\Y", "C:\\X"});
    const std::string respelt = drive.root() + "/tavo.dat", respelt_copy = drive.root() + "/tavo.TMP";
    const bool killed = meanwhile == Meanwhile::killed_rewrite;
    if (killed)
        drive.put(dat, history_lines);
    else if (!(std::ofstream(respelt_copy, std::ios::binary) << history_lines))
        std::abort();
    const int lock = ::open(drive.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        std::abort();
    Invocation how{"C:\\Z", {"C:\\D01"}, {{"TAVO_LOCK_WAIT", "20000"}}};
    if (!shim.empty())
        how.environment.insert({{"LD_PRELOAD", shim}, {"TAVO_FAULT_FROZEN_DIRECTORY_TIMES", "1"}});
    const pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        exec_tavo(tavo, drive, how);
    }
    const auto deadline = clock::now() + std::chrono::seconds(10);
    while (!blocked_in_flock(child) && clock::now() < deadline)
        ::usleep(200);
    bool waiting = blocked_in_flock(child);
    struct stat before {
    }, after{};
    ::stat(drive.root().c_str(), &before);
    if (waiting && killed) {  // what the killed run leaves
        ::rename(drive.host(dat).c_str(), drive.host(tmp).c_str());
        drive.put(dat, "");
    } else if (waiting && meanwhile == Meanwhile::killed_respelt_rewrite) {
        // Killed after the new file's first lines: fewer than its header says.
        if (!(std::ofstream(respelt, std::ios::binary) << dos_lines({"3 1", "C:\\Z"})))
            std::abort();
    } else if (waiting) {  // the other rewrite ends: its new file, its old copy removed
        if (!(std::ofstream(respelt, std::ios::binary) << history_lines))
            std::abort();
        ::unlink(respelt_copy.c_str());
    }
    ::stat(drive.root().c_str(), &after);
    result.unmoved = same_times(before, after);
    ::close(lock);
    // The run waits 20 s at most for the lock, which is free now: past 30 s it is stuck.
    int status = 0;
    const auto stuck = clock::now() + std::chrono::seconds(30);
    pid_t reaped = 0;
    while ((reaped = ::waitpid(child, &status, WNOHANG)) == 0 && clock::now() < stuck)
        ::usleep(1000);
    if (reaped == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    const std::string expected = dos_lines({"4 1", "C:\\d01", "C:\\Z", "C:\\Y", "C:\\X"});
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(drive.root().c_str())) {
        while (const dirent* e = ::readdir(listing))
            if (strcasecmp(e->d_name, "tavo.dat") == 0 || strcasecmp(e->d_name, "tavo.tmp") == 0)
                names.push_back(e->d_name);
        ::closedir(listing);
    }
    // One history, by either spelling: a run that named it before the lock while only
    // "tavo.TMP" was there writes it as "TAVO.DAT".
    const bool one = names.size() == 1 && strcasecmp(names[0].c_str(), "tavo.dat") == 0 &&
                     (!killed || names[0] == "TAVO.DAT");
    std::ifstream in(drive.root() + "/" + (one ? names[0] : "TAVO.DAT"), std::ios::binary);
    const std::string history{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!waiting)
        result.what = "the run never waited for the lock";
    else if (reaped == 0)
        result.what = "the run did not end";
    else if (!WIFEXITED(status))
        result.what = "the run was killed by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        result.what = "the run ended with status " + std::to_string(WEXITSTATUS(status));
    else if (!one) {
        result.what = "files named C:\\TAVO.DAT or C:\\TAVO.TMP ignoring case:";
        for (const std::string& n : names)
            result.what += " " + n;
        result.what += ", not one history";
    }
    else if (history != expected)
        result.what = "the history holds " + std::to_string(history.size()) + " bytes, not " +
                      std::to_string(expected.size());
    result.sound = result.what.empty();
    return result;
}

int change_while_waiting_sweep(const std::string& tavo, const std::string& shim, bool unmoved)
{
    constexpr int wanted = 3, most_tries = 10;
    int tries = 0, unmoved_tries = 0, unsound = 0;
    // Without SHIM, tries go on until three left the times unmoved (at most ten).
    while (tries < most_tries && (tries < wanted || (unmoved && unmoved_tries < wanted))) {
        const Try t = change_while_waiting(tavo, shim, Meanwhile::killed_rewrite);
        ++tries;
        unmoved_tries += t.unmoved;
        if (!t.sound) {
            ++unsound;
            std::printf("  try %d%s: %s\n", tries, t.unmoved ? " (times unmoved)" : "",
                        t.what.c_str());
        }
    }
    std::printf("change while waiting for the lock%s: %d tries, %d with the directory's times "
                "unmoved, %d histories not put back\n",
                shim.empty() ? "" : " (directory times frozen)", tries, unmoved_tries, unsound);
    const struct {
        Meanwhile meanwhile;
        const char* what;
    } respelt[] = {{Meanwhile::finished_respelt_rewrite, "ended"},
                   {Meanwhile::killed_respelt_rewrite, "was killed"}};
    for (const auto& r : respelt) {
        int split = 0;
        for (int k = 1; k <= wanted; ++k) {
            const Try t = change_while_waiting(tavo, shim, r.meanwhile);
            if (!t.sound) {
                ++split;
                std::printf("  try %d with tavo.dat: %s\n", k, t.what.c_str());
            }
        }
        std::printf("a rewrite of tavo.dat %s while waiting for the lock%s: %d tries, %d "
                    "histories wrong or split\n",
                    r.what, shim.empty() ? "" : " (directory times frozen)", wanted, split);
        unsound += split;
    }
    if (unmoved && unmoved_tries == 0) {
        std::printf("  no try left the times unmoved: this file system's stamps are fine\n");
        return 1;
    }
    return unsound == 0 ? 0 : 1;
}

// ---- Crash and I/O error sweeps --------------------------------------------------------------
const std::string h0 = dos_lines({"3 1", "C:\\Z", "C:\\Y", "C:\\X"});

struct Scenario {
    const char* name;
    Invocation command;                // the run that meets the fault
    std::string written;               // the history it writes when nothing fails
    Invocation clean;                  // a run afterwards that leaves the history at `settled`
    std::vector<std::string> settled;  // acceptable histories after the clean run
    bool interrupted = false;  // starts from a rewrite killed after the rename: the old in TMP
    bool linked = false;       // C:\TAVO.DAT links to C:\S\`target`, rewritten there
    const char* target = "TAVO.DAT";  // the linked file's name, and its old copy's
    const char* target_copy = "TAVO.TMP";
    // Where the history and its old copy lie.
    std::string history() const { return linked ? "C:\\S\\"s + target : dat; }
    std::string old_copy() const { return linked ? "C:\\S\\"s + target_copy : tmp; }
    // The link of a linked scenario, relative.
    std::string link_text() const { return "S/"s + target; }
};

bool link_in_place(const ScratchDrive& drive, const Scenario& s)
{
    char text[64];
    ssize_t n = ::readlink(drive.host(dat).c_str(), text, sizeof text);
    return n > 0 && std::string(text, static_cast<std::size_t>(n)) == s.link_text();
}

std::vector<Scenario> scenarios()
{
    std::string h1 = dos_lines({"4 1", "C:\\W", "C:\\Z", "C:\\Y", "C:\\X"});
    std::string h0_back = dos_lines({"3 2", "C:\\Z", "C:\\Y", "C:\\X"});
    // After a change from Z to W the history is h1; a later /A in W leaves h1 as it is and
    // turns h0 into h1 as well, so any history but a lost one settles at h1.
    return {
        {"change", {"C:\\Z", {"C:\\W"}, {}}, h1, {"C:\\W", {"/A"}, {}}, {h1}},
        {"/B", {"C:\\A", {"/B"}, {}}, h0_back, {"C:\\Z", {"/A"}, {}}, {h0, h0_back}},
        {"change after an interrupted rewrite",
         {"C:\\Z", {"C:\\W"}, {}},
         h1,
         {"C:\\W", {"/A"}, {}},
         {h1},
         true},
        {"change through a link",
         {"C:\\Z", {"C:\\W"}, {}},
         h1,
         {"C:\\W", {"/A"}, {}},
         {h1},
         false,
         true},
        {"change through a link after an interrupted rewrite",
         {"C:\\Z", {"C:\\W"}, {}},
         h1,
         {"C:\\W", {"/A"}, {}},
         {h1},
         true,
         true},
        // The old copy's name replaces the last extension only, and a name that already
        // ends in TMP gets one more: it is never the target's own name.
        {"change through a link to a name with two dots after an interrupted rewrite",
         {"C:\\Z", {"C:\\W"}, {}},
         h1,
         {"C:\\W", {"/A"}, {}},
         {h1},
         true,
         true,
         "tavo.hist.dat",
         "tavo.hist.TMP"},
        {"change through a link to a name ending in .tmp",
         {"C:\\Z", {"C:\\W"}, {}},
         h1,
         {"C:\\W", {"/A"}, {}},
         {h1},
         false,
         true,
         "history.tmp",
         "history.tmp.TMP"},
    };
}

void reset(const ScratchDrive& drive, const Scenario& s)
{
    if (s.linked && !link_in_place(drive, s)) {
        drive.put(dat, "", false);
        if (::symlink(s.link_text().c_str(), drive.host(dat).c_str()) != 0)
            std::abort();
    }
    drive.put(s.old_copy(), h0, s.interrupted);
    drive.put(s.history(), s.interrupted ? std::string() : h0, !s.interrupted || !s.linked);
}

ScratchDrive* make_drive()
{
    auto* drive = new ScratchDrive;
    for (const char* d : {"C:\\A", "C:\\S", "C:\\W", "C:\\X", "C:\\Y", "C:\\Z"})
        drive->make_directory(d);
    return drive;
}

// The file calls of one run without faults, as the shim logs them.
std::vector<std::string> file_calls(const std::string& tavo, const std::string& shim,
                                    const ScratchDrive& drive, const Scenario& s)
{
    reset(drive, s);
    std::string log = drive.root() + ".calls";
    ::unlink(log.c_str());
    Invocation how = s.command;
    how.environment = {
        {"LD_PRELOAD", shim}, {"TAVO_FAULT_DIR", drive.root()}, {"TAVO_FAULT_LOG", log}};
    Run run = run_tavo(tavo, drive, how);
    std::vector<std::string> calls;
    FILE* f = std::fopen(log.c_str(), "r");
    char line[128];
    while (f && std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\n")] = '\0';
        calls.push_back(std::strchr(line, ' ') ? std::strchr(line, ' ') + 1 : line);
    }
    if (f)
        std::fclose(f);
    ::unlink(log.c_str());
    if (run.exit_code != 0)
        std::printf("  clean run of the sweep failed with %d\n", run.exit_code);
    return calls;
}

std::string join(const std::vector<std::string>& words)
{
    std::string all;
    for (const std::string& w : words)
        all += (all.empty() ? "" : " ") + w;
    return all;
}

// kill: SIGKILL at call k; fail_once / fail_from: `error` at call k, or at k and every later call.
int fault_sweep(const std::string& tavo, const std::string& shim,
                const std::vector<std::string>& modes, const std::string& error = "EIO")
{
    int failures = 0;
    for (const Scenario& s : scenarios()) {
        ScratchDrive* drive = make_drive();
        std::vector<std::string> calls = file_calls(tavo, shim, *drive, s);
        std::printf("%s: %zu file calls: %s\n", s.name, calls.size(), join(calls).c_str());
        if (calls.size() < 5) {
            std::printf("  too few file calls seen: is the shim loaded?\n");
            ++failures;
        }
        // The new file reaches the disk before the old content is deleted: an fsync must be
        // there, and the last one before the last unlink (a call not made counts as absent,
        // never as coming first or last).
        auto last = [&](const char* call) {
            auto found = std::find(calls.rbegin(), calls.rend(), call);
            return found == calls.rend() ? -1L : static_cast<long>(calls.rend() - found) - 1;
        };
        if (last("fsync") < 0 || last("unlink") < 0 || last("fsync") > last("unlink")) {
            std::printf("  no fsync before the last unlink\n");
            ++failures;
        }
        for (const std::string& mode : modes) {
            int lost = 0, reported_success = 0, bad_message = 0, old_kept = 0, new_kept = 0,
                restored_next = 0, hardware_error = 0;
            for (std::size_t k = 1; k <= calls.size(); ++k) {
                reset(*drive, s);
                Invocation how = s.command;
                how.environment = {{"LD_PRELOAD", shim},
                                   {"TAVO_FAULT_DIR", drive->root()},
                                   {"TAVO_FAULT_AT", std::to_string(k)},
                                   {"TAVO_FAULT_MODE", mode},
                                   {"TAVO_FAULT_ERRNO", error}};
                Run run = run_tavo(tavo, *drive, how);
                std::string after = drive->read(s.history());
                bool temp = drive->exists(s.old_copy());
                if (mode == "kill") {
                    if (run.signal != SIGKILL)
                        ++bad_message;
                } else {
                    // EIO is a device fault: once the critical-error handler takes it, "Exit
                    // program" ends the run at once with its own status and the next run puts
                    // the old content back.
                    bool ended_by_handler = run.exit_code == hardware_error_status;
                    if (run.exit_code == 0)
                        ++reported_success;
                    else if (ended_by_handler)
                        ++hardware_error;
                    else if (run.signal != 0 || !ends_with_failure_message(run.output))
                        ++bad_message;
                    // Failing once, the old content must be back at once (or, from an
                    // interrupted rewrite, still where it was).
                    bool untouched =
                        s.interrupted && after.empty() && drive->read(s.old_copy()) == h0;
                    if (mode == "fail_once" && !ended_by_handler && (after != h0 || temp) &&
                        !untouched) {
                        std::printf("  %s at call %zu (%s): history not put back at once\n",
                                    mode.c_str(), k, calls[k - 1].c_str());
                        ++lost;
                    }
                }
                if (after == h0 && !temp)
                    ++old_kept;
                else if (after == s.written)  // a C:\\TAVO.TMP beside it is a leftover
                    ++new_kept;
                else
                    ++restored_next;
                Run clean = run_tavo(tavo, *drive, s.clean);
                std::string settled = drive->read(s.history());
                // Through a link, the link stays and nothing is left beside it either.
                bool link_kept = !s.linked || (link_in_place(*drive, s) && !drive->exists(tmp));
                if (clean.exit_code != 0 || drive->exists(s.old_copy()) || !link_kept ||
                    std::find(s.settled.begin(), s.settled.end(), settled) == s.settled.end()) {
                    std::printf("  %s at call %zu (%s): history lost (clean run exit %d)\n",
                                mode.c_str(), k, calls[k - 1].c_str(), clean.exit_code);
                    ++lost;
                }
            }
            std::printf("  %-9s %zu points: lost %d; left old %d, new %d, put back by the next run "
                        "%d; exit 0 %d, "
                        "wrong ending %d, hardware-error exit %d\n",
                        (mode == "kill" ? mode : error + " " + mode.substr(5)).c_str(),
                        calls.size(), lost, old_kept, new_kept, restored_next, reported_success,
                        bad_message, hardware_error);
            failures += lost + reported_success + bad_message;
        }
        delete drive;
    }
    return failures == 0 ? 0 : 1;
}

// A write that returns fewer bytes than asked (POSIX allows it; a full pipe or a signal
// makes one) at each write in turn: the rest must follow from where the short one ended,
// so the run ends with 0 and the history is the one a run without it writes, byte for byte.
int short_write_sweep(const std::string& tavo, const std::string& shim)
{
    int failures = 0;
    for (const Scenario& s : scenarios()) {
        ScratchDrive* drive = make_drive();
        std::vector<std::string> calls = file_calls(tavo, shim, *drive, s);
        int writes = 0, wrong = 0;
        for (std::size_t k = 1; k <= calls.size(); ++k) {
            if (calls[k - 1] != "write")
                continue;
            ++writes;
            reset(*drive, s);
            Invocation how = s.command;
            how.environment = {{"LD_PRELOAD", shim},
                               {"TAVO_FAULT_DIR", drive->root()},
                               {"TAVO_FAULT_AT", std::to_string(k)},
                               {"TAVO_FAULT_MODE", "short"}};
            Run run = run_tavo(tavo, *drive, how);
            std::string after = drive->read(s.history());
            if (run.exit_code != 0 || after != s.written || drive->exists(s.old_copy())) {
                std::printf("  short write at call %zu: exit %d, history %s\n", k, run.exit_code,
                            after == s.written ? "as written" : "wrong");
                ++wrong;
            }
        }
        std::printf("%s: %d writes made short, %d wrong\n", s.name, writes, wrong);
        if (writes == 0) {
            std::printf("  no write seen: is the shim loaded?\n");
            ++failures;
        }
        failures += wrong;
        delete drive;
    }
    return failures == 0 ? 0 : 1;
}

constexpr int skipped = 77;

bool check(bool ok, const char* what)
{
    std::printf("  %s: %s\n", ok ? "ok  " : "FAIL", what);
    return ok;
}

// ---- End to end: the command line reaches the history ------------------------------------
int end_to_end(const std::string& tavo)
{
    ScratchDrive drive;
    for (const char* d : {"C:\\A", "C:\\B"})
        drive.make_directory(d);
    std::string hand_off = drive.root() + ".cd";
    bool good = true;
    auto landed = [&] {  // the host directory the run handed to the shell
        std::FILE* f = std::fopen(hand_off.c_str(), "r");
        char line[4096] = "";
        if (f && std::fgets(line, sizeof line, f))
            line[std::strcspn(line, "\n")] = '\0';
        if (f)
            std::fclose(f);
        ::unlink(hand_off.c_str());
        return std::string(line);
    };
    Invocation change{"C:\\A", {"c:\\b"}, {{"TAVO_CD_FILE", hand_off}}};
    Run run = run_tavo(tavo, drive, change);
    good &= check(run.exit_code == 0 && drive.read(dat) == dos_lines({"2 1", "C:\\B", "C:\\A"}) &&
                      landed() == drive.host("C:\\B"),
                  "a change records the new and the start directory");
    Invocation add{"C:\\B", {"/A"}, {{"TAVO_CD_FILE", hand_off}}};
    run = run_tavo(tavo, drive, add);
    good &= check(run.exit_code == 0 &&
                      ends_with(run.output, "\nAdded directory C:\\B to C:\\TAVO.DAT") &&
                      drive.read(dat) == dos_lines({"2 1", "C:\\B", "C:\\A"}),
                  "/A on the top entry prints its message and leaves the file");
    landed();
    Invocation back{"C:\\B", {"/B"}, {{"TAVO_CD_FILE", hand_off}}};
    run = run_tavo(tavo, drive, back);
    good &= check(run.exit_code == 0 && drive.read(dat) == dos_lines({"2 2", "C:\\B", "C:\\A"}) &&
                      landed() == drive.host("C:\\A"),
                  "/B goes to entry 2 and advances the position");
    drive.put(dat, "", false);
    run = run_tavo(tavo, drive, back);
    good &= check(run.exit_code == 2 &&
                      ends_with(run.output, "\n*** The data file C:\\TAVO.DAT does not exist ***"),
                  "/B without a history");
    landed();
    return good ? 0 : 1;
}

// ---- Real faults: a full disk and a read-only drive ----------------------------------------
// Inside the namespaces: runs the change from Z to W on a full tmpfs and on a read-only
// bind mount; the history must stay as it was, with the failure reported.
int real_faults_inside(const std::string& tavo)
{
    bool good = true;
    {
        ScratchDrive drive;
        if (::mount("tavo", drive.root().c_str(), "tmpfs", 0, "size=16k") != 0) {
            std::perror("mount tmpfs");
            return skipped;
        }
        for (const char* d : {"C:\\W", "C:\\Z"})
            drive.make_directory(d);
        drive.put(dat, h0);
        std::string filler = drive.host("C:\\FILLER");
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
        char block[1024] = {};
        while (::write(fd, block, sizeof block) > 0) {
        }
        ::close(fd);
        Run run = run_tavo(tavo, drive, {"C:\\Z", {"C:\\W"}, {}});
        std::printf("full disk: exit %d\n", run.exit_code);
        good &= check(run.exit_code == 4, "exit code 4");
        good &= check(ends_with(run.output, "\n\n*** Error writing file C:\\TAVO.DAT ***\n"),
                      "the writing error for C:\\TAVO.DAT");
        good &= check(drive.read(dat) == h0 && !drive.exists(tmp),
                      "history unchanged, no C:\\TAVO.TMP");
        ::umount(drive.root().c_str());
    }
    {
        ScratchDrive drive;
        for (const char* d : {"C:\\W", "C:\\Z"})
            drive.make_directory(d);
        drive.put(dat, h0);
        if (::mount(drive.root().c_str(), drive.root().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, drive.root().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                    nullptr) != 0) {
            std::perror("read-only bind mount");
            return skipped;
        }
        Run run = run_tavo(tavo, drive, {"C:\\Z", {"C:\\W"}, {}});
        std::printf("read-only drive: exit %d\n", run.exit_code);
        // The rename is the first write: it fails with its own message, or, once device faults
        // reach the critical-error handler, the handler ends the program with its own status.
        std::string rename_message = "\n*** Could not rename old data file: C:\\TAVO.DAT ***\n";
        bool renamed = run.exit_code == 3 && ends_with(run.output, rename_message);
        good &= check(renamed || run.exit_code == hardware_error_status,
                      "the rename error (exit 3) or the hardware-error exit");
        good &= check(drive.read(dat) == h0 && !drive.exists(tmp),
                      "history unchanged, no C:\\TAVO.TMP");
        ::umount(drive.root().c_str());
    }
    return good ? 0 : 1;
}

// Runs `unshare -rm` with the arguments; its exit status, or `skipped` when it cannot start.
int in_namespaces(const std::vector<std::string>& arguments)
{
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>("unshare"), const_cast<char*>("-rm")};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp("unshare", argv.data());
        ::_exit(skipped);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int real_faults(const std::string& tavo)
{
    if (in_namespaces({"true"}) != 0) {
        std::printf("real faults: no user and mount namespaces here, skipped\n");
        return skipped;
    }
    char self[4096] = "";
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    return in_namespaces({self, "real-faults-inside", tavo});
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string what = argc > 1 ? argv[1] : "";
    // Absolute, since the runs start in directories of the scratch drive.
    auto absolute = [](const char* path) {
        char* full = ::realpath(path, nullptr);
        std::string text = full ? full : path;
        std::free(full);
        return text;
    };
    // Options after the mode: a shape of the concurrency sweep ("32x50"), and --unmoved.
    Shape shape;
    bool unmoved = false;
    std::vector<const char*> words;
    for (int i = 2; i < argc; ++i) {
        char x = 0;
        int copies = 0, rounds = 0;
        if (std::strcmp(argv[i], "--unmoved") == 0)
            unmoved = true;
        else if (std::sscanf(argv[i], "%d%c%d", &copies, &x, &rounds) == 3 && x == 'x')
            shape = {copies, rounds};
        else
            words.push_back(argv[i]);
    }
    std::string tavo = words.size() > 0 ? absolute(words[0]) : "";
    std::string shim = words.size() > 1 ? absolute(words[1]) : "";
    if (what == "concurrency" && !tavo.empty())
        return concurrency(tavo, shim, shim.empty() ? Locking::directory : Locking::defeated,
                           shape);
    if (what == "change-while-waiting" && !tavo.empty())
        return change_while_waiting_sweep(tavo, shim, unmoved);
    if (what == "concurrency-lock-file" && !shim.empty())
        return concurrency(tavo, shim, Locking::lock_file);
    if (what == "concurrency-linked" && !tavo.empty())
        return concurrency(tavo, shim, Locking::linked);
    if (what == "crash" && !shim.empty())
        return fault_sweep(tavo, shim, {"kill"});
    if (what == "eio" && !shim.empty())
        return fault_sweep(tavo, shim, {"fail_once", "fail_from"}, "EIO");
    if (what == "errors" && !shim.empty())
        return fault_sweep(tavo, shim, {"fail_once", "fail_from"}, "ENOSPC");
    if (what == "short" && !shim.empty())
        return short_write_sweep(tavo, shim);
    if (what == "end-to-end" && !tavo.empty())
        return end_to_end(tavo);
    if (what == "real-faults" && !tavo.empty())
        return real_faults(tavo);
    if (what == "real-faults-inside" && !tavo.empty())
        return real_faults_inside(tavo);
    std::fprintf(stderr,
                 "usage: %s "
                 "concurrency|concurrency-linked|concurrency-lock-file|change-while-waiting|crash|"
                 "eio|errors|short|end-to-end|real-faults TAVO [SHIM] [COPIESxROUNDS] [--unmoved]\n",
                 argv[0]);
    return 2;
}
