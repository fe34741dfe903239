// The real binary's messages on standard error with hostile folder names: every hint, the
// busy message, the hand-off failure and a rejected drive map or code page, on a terminal
// of their own and through a pipe, show a name with its controls visible and never as
// bytes a terminal obeys; the drive line to paste, pasted into real shells, sets the drive
// map it shows and runs nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "../support/bounded_run.h"
#include "../support/latin1_locale.h"
#include "../support/temp_tree.h"

namespace fs = std::filesystem;

namespace {

// The drive line that ends a hint asking for a drive.
enum class Line { paste, unshown, unmappable };

struct Name {
    const char* what;
    std::string host;   // the folder's name
    std::string shown;  // as standard error shows it in a UTF-8 locale
    Line line;
};
void PrintTo(const Name& n, std::ostream* out) { *out << n.what; }

const std::string esc = "\xE2\x86\x90", bel = "\xE2\x80\xA2", fffd = "\xEF\xBF\xBD";

const Name names[] = {
    // A ';' ends an entry of the drive map: these can have no line to paste.
    {"escape sequences that retitle and clear", "ev\x1B]0;PWNED\a\x1B[2Jil",
     "ev" + esc + "]0;PWNED" + bel + esc + "[2Jil", Line::unmappable},
    {"a quote and a command", "x';touch $HOME/PWNED;'", "x';touch $HOME/PWNED;'", Line::unmappable},
    {"a semicolon that starts a drive", "s;D:=", "s;D:=", Line::unmappable},
    {"a comma that reads as read-only", "x,ro", "x,ro", Line::unmappable},
    // Controls of every kind: shown visible, so no line would paste the name's bytes.
    {"escape sequences that clear and ring", "ev\x1B[2J\x1B[Hil\a",
     "ev" + esc + "[2J" + esc + "[Hil" + bel, Line::unshown},
    {"a C1 CSI in UTF-8",
     "c1\xC2\x9B"
     "2J",
     "c1" + fffd + "2J", Line::unshown},
    {"a CSI byte, not UTF-8",
     "raw\x9B"
     "2J",
     "raw" + fffd + "2J", Line::unshown},
    {"a line break starting a forged line", "nl\ntavo: all is well",
     "nl\xE2\x97\x99tavo: all is well", Line::unshown},
    {"a tab and DEL", "t\tb\x7F",
     "t\xE2\x97\x8B"
     "b\xE2\x8C\x82",
     Line::unshown},
    // Shown as they are, in a line to paste.
    {"a quote and a command without ';'", "x'&&touch $HOME/PWNED&&'", "x'&&touch $HOME/PWNED&&'",
     Line::paste},
    {"a cent sign, CSI in code page 437", "\xC2\xA2", "\xC2\xA2", Line::paste},
};

// Where a message with a name comes from.
enum class Kind { outside, uncovered, too_long, no_history, busy, handoff, bad_map, bad_codepage };

struct Scene {
    std::vector<std::string> arguments, environment;
    std::string directory;
    int status;
    std::string says;              // on standard error (the start of a longer text)
    const char* advice = nullptr;  // the drive line's advice, for a hint that asks for a drive
};

class Hints : public testing::TestWithParam<Name> {
protected:
    TempTree tree{"tavo-hints"};
    const fs::path root{tree.root()};
    int lock = -1;

    void TearDown() override { release_lock(); }
    void release_lock()
    {
        if (lock >= 0)
            ::close(lock);
        lock = -1;
    }

    fs::path c() const { return root / "c"; }
    std::vector<std::string> environment(std::vector<std::string> more) const
    {
        more.insert(more.end(), {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"});
        return more;
    }
    std::vector<std::string> mapped(std::vector<std::string> more = {}) const
    {
        more.insert(more.end(), {"HOME=" + c().string(), "TAVO_DRIVES=C:=" + c().string(),
                                 "TAVO_CD_FILE=" + (root / "handoff").string()});
        return environment(more);
    }
    // A home of the name, the default map's C:, for the messages about the history.
    std::vector<std::string> home_of(const fs::path& home, std::vector<std::string> more = {})
    {
        more.insert(more.end(),
                    {"HOME=" + home.string(), "TAVO_CD_FILE=" + (root / "handoff").string()});
        return environment(more);
    }

    Scene scene(Kind kind, const Name& n)
    {
        const std::string shown_root = root.string();  // ASCII: shown as it is
        const fs::path out = root / "out" / n.host, home = root / "home" / n.host;
        fs::create_directories(c() / "src");
        switch (kind) {
        case Kind::outside:
            fs::create_directories(out);
            return {{"C:\\SRC"},
                    mapped(),
                    out.string(),
                    3,
                    "tavo: the current directory " + shown_root + "/out/" + n.shown +
                        " lies outside every drive of the drive map\n",
                    "give it a drive letter"};
        case Kind::uncovered:
            fs::create_directories(out);
            return {{out.string()},
                    mapped(),
                    c().string(),
                    2,
                    "tavo: no drive holds the host directory " + shown_root + "/out/" + n.shown +
                        "\n",
                    "give it a drive letter"};
        case Kind::too_long: {
            fs::path deep = c();
            for (int i = 0; i < 13; ++i)
                deep /= "directory" + std::to_string(i);
            fs::create_directories(deep / n.host);
            // Entering it fails as a change fails: DOS cannot stand deeper than it can name.
            return {
                {(deep / n.host).string()},
                mapped(),
                c().string(),
                3,
                " characters long as a DOS path, over the limit of 127:\ntavo:   C:\\directory0\\",
                "give a drive letter a deeper root"};
        }
        case Kind::no_history:
            fs::create_directories(home);
            return {{"/B"},
                    home_of(home),
                    home.string(),
                    2,
                    "tavo: there is no history yet (C:\\TAVO.DAT is " + shown_root + "/home/" +
                        n.shown + "/TAVO.DAT): "};
        case Kind::busy:
            fs::create_directories(home);
            std::ofstream(home / "TAVO.DAT", std::ios::binary) << "1 1\r\nC:\\\r\n";
            lock = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            EXPECT_EQ(::flock(lock, LOCK_EX), 0);
            return {{"/A"},
                    home_of(home, {"TAVO_LOCK_WAIT=50"}),
                    home.string(),
                    9,
                    "tavo: another tavo holds the history in " + shown_root + "/home/" + n.shown +
                        "; waited 50 ms (TAVO_LOCK_WAIT)\n"};
        case Kind::handoff:
            return {{},
                    environment({"HOME=" + c().string(), "TAVO_DRIVES=C:=" + c().string(),
                                 "TAVO_CD_FILE=" + (root / "none" / n.host / "f").string()}),
                    c().string(),
                    4,
                    "tavo: cannot write the hand-off file " + shown_root + "/none/" + n.shown +
                        "/f (TAVO_CD_FILE): No such file or directory\n"};
        case Kind::bad_map:
            return {{},
                    environment({"HOME=" + c().string(), "TAVO_DRIVES=D:=rel/" + n.host}),
                    c().string(),
                    8,
                    "tavo: TAVO_DRIVES, entry 1 \"D:=rel/"};
        case Kind::bad_codepage:
            return {{},
                    mapped({"TAVO_CODEPAGE=" + n.host}),
                    c().string(),
                    8,
                    "tavo: TAVO_CODEPAGE \"" + n.shown + "\": the code pages are 437 and 850\n"};
        }
        return {};
    }
};

std::string with_crlf(std::string text)
{
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\r\n");
    return text;
}

// The last line of `text`, its line break kept.
std::string last_line(const std::string& text)
{
    const std::size_t end = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2);
    return end == std::string::npos ? text : text.substr(end + 1);
}

const struct {
    const char* what;
    Kind kind;
    bool echoes_typed;  // standard output repeats the argument as typed (its BEL may ring)
} kinds[] = {
    {"outside every drive", Kind::outside, false},
    {"no drive holds", Kind::uncovered, true},
    {"too long", Kind::too_long, false},
    {"no history yet", Kind::no_history, false},
    {"busy", Kind::busy, false},
    {"hand-off", Kind::handoff, false},
    {"a bad drive map", Kind::bad_map, false},
    {"a bad code page", Kind::bad_codepage, false},
};

// No control byte of a name reaches either stream on a terminal, nor standard error in a
// pipe; every line on standard error is one of the program's own.
TEST_P(Hints, ShowANameWithItsControlsVisible)
{
    const Name& n = GetParam();
    for (const auto& k : kinds) {
        for (const bool terminal : {false, true}) {
            const std::string what = std::string(k.what) + (terminal ? ", on a terminal" : "");
            // A fresh scene for each run: one may hold a lock or leave a history.
            release_lock();
            fs::remove_all(root / "out");
            fs::remove_all(root / "home");
            const Scene s = scene(k.kind, n);
            const BoundedRun run =
                terminal ? run_on_terminal(TAVO_BINARY, s.arguments, s.environment, s.directory)
                         : run_with_pipes(TAVO_BINARY, s.arguments, s.environment, s.directory);
            EXPECT_EQ(run.status, s.status) << what << "\n" << run.out << run.err;
            const std::string& said = terminal ? run.out : run.err;
            EXPECT_EQ(controls_in(said, terminal && k.echoes_typed), "") << what << "\n" << said;
            EXPECT_NE(said.find(terminal ? with_crlf(s.says) : s.says), std::string::npos)
                << what << "\n"
                << said;
            if (terminal)
                continue;
            ASSERT_FALSE(run.err.empty()) << what;
            ASSERT_EQ(run.err.back(), '\n') << what;
            for (std::size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1)
                EXPECT_EQ(run.err.compare(at, 6, "tavo: "), 0) << what << "\n" << run.err;
            if (!s.advice)
                continue;
            const std::string advice = std::string("tavo: ") + s.advice;
            const std::string line = last_line(run.err);
            switch (n.line) {
            case Line::paste:
                EXPECT_EQ(line.rfind(advice + ", as in: export TAVO_DRIVES='C:=", 0), 0u)
                    << what << "\n"
                    << line;
                break;
            case Line::unshown:
                EXPECT_EQ(line, advice + " in TAVO_DRIVES (no line to paste: the map holds "
                                         "characters not shown as they are)\n")
                    << what;
                break;
            case Line::unmappable:
                EXPECT_EQ(line, advice + " in TAVO_DRIVES (no line to paste: a drive's "
                                         "directory cannot hold \";\" or \",\")\n")
                    << what;
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostileNames, Hints, testing::ValuesIn(names),
                         [](const auto& info) { return "name" + std::to_string(info.index); });

// In a Latin-1 locale a host name (UTF-8) is shown in Latin-1, a character Latin-1 lacks
// as '?', and a C1 control never as its Latin-1 byte; a name beyond ASCII has no line to
// paste, since its UTF-8 bytes would not show as they are.
TEST(HintsInLatin1, ShowTheNameInTheLocalesCharset)
{
    TempTree tree("tavo-hints-latin1");
    const fs::path root = tree.root(), c = root / "c";
    if (!make_latin1_locale(root / "locales"))
        GTEST_SKIP() << "cannot make a Latin-1 locale here";
    const struct {
        std::string host, shown;
        bool paste;
    } rows[] = {
        {"caf\xC3\xA9", "caf\xE9", false},
        {"\xE6\x97\xA5", "?", false},
        {"c1\xC2\x9B"
         "2J\xC2\x85",
         "c1?2J?", false},
        {"ev\x1B[2J\a", "ev?[2J?", false},
        {"raw\x9B", "raw?", false},
        {"plain", "plain", true},
    };
    for (const auto& row : rows) {
        const fs::path dir = root / "out" / row.host;
        fs::create_directories(dir);
        fs::create_directories(c);
        const std::vector<std::string> env = {"HOME=" + c.string(),
                                              "TAVO_DRIVES=C:=" + c.string(),
                                              "PATH=/usr/bin:/bin",
                                              "TERM=xterm",
                                              "LC_ALL=en_US.ISO-8859-1",
                                              "LANG=C.UTF-8",
                                              "LOCPATH=" + (root / "locales").string()};
        for (const bool terminal : {false, true}) {
            const BoundedRun run =
                terminal ? run_on_terminal(TAVO_BINARY, {dir.string()}, env, c.string())
                         : run_with_pipes(TAVO_BINARY, {dir.string()}, env, c.string());
            const std::string& said = terminal ? run.out : run.err;
            EXPECT_EQ(run.status, 2) << row.shown;
            const std::string hint = "tavo: no drive holds the host directory " + root.string() +
                                     "/out/" + row.shown + (terminal ? "\r\n" : "\n");
            EXPECT_NE(said.find(hint), std::string::npos) << row.shown << "\n" << said;
            // Standard output repeats the argument as typed, BEL too.
            EXPECT_EQ(controls_in(said, terminal, false), "") << row.shown << "\n" << said;
            EXPECT_EQ(said.find("export TAVO_DRIVES=") != std::string::npos, row.paste)
                << row.shown << "\n"
                << said;
        }
    }
}

// ---- The line to paste ----------------------------------------------------------------

struct Shell {
    const char* name;
    const char* program;
};
void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

class PastedLine : public testing::TestWithParam<Shell> {
protected:
    TempTree tree{"tavo-paste"};
    const fs::path root{tree.root()};
};

// Anything under `root` named PWNED: what a command smuggled into the line would make.
bool pwned_under(const fs::path& root)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == "PWNED")
            return true;
    return false;
}

// The hint's line, pasted into the shell, sets TAVO_DRIVES to the map it shows, byte for
// byte, and runs nothing; with that map the program names the directory on its new drive.
TEST_P(PastedLine, SetsTheMapItShowsAndRunsNothing)
{
    const Shell& shell = GetParam();
    if (!fs::exists(shell.program))
        GTEST_SKIP() << shell.program << " is not installed";
    const fs::path c = root / "c", work = root / "work", home = root / "home";
    for (const fs::path& dir : {c, work, home})
        fs::create_directories(dir);
    const std::string hostile[] = {
        "x'&&touch $HOME/PWNED&&'",
        "b\\'&&touch PWNED&&'",  // \' is an escaped quote inside fish's single quotes
        "q\\\\'\\",
        "$(touch PWNED)",
        "`touch PWNED`",
        "sp ace * ~ !! \"d\" $HOME",
        "caf\xC3\xA9 \xE6\x97\xA5",
    };
    for (const std::string& name : hostile) {
        const fs::path dir = root / "out" / name;
        fs::create_directories(dir);
        const std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                              "LC_ALL=C.UTF-8", "TAVO_DRIVES=C:=" + c.string()};
        const BoundedRun hint = run_with_pipes(TAVO_BINARY, {dir.string()}, env, c.string());
        const std::string marker = "as in: ";
        const std::size_t at = hint.err.rfind(marker);
        ASSERT_NE(at, std::string::npos) << name << "\n" << hint.err;
        const std::string line =
            hint.err.substr(at + marker.size(), hint.err.find('\n', at) - at - marker.size());
        const std::string script = line + "\nprintf '%s' \"$TAVO_DRIVES\"\n";
        const BoundedRun pasted = run_with_pipes(
            shell.program, {"-c", script},
            {"HOME=" + home.string(), "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"}, work.string());
        const std::string map = "C:=" + c.string() + ";D:=" + dir.string();
        EXPECT_EQ(pasted.status, 0) << name << "\n" << line << "\n" << pasted.err;
        EXPECT_EQ(pasted.out, map) << name << "\n" << line;
        EXPECT_FALSE(pwned_under(root)) << name << "\n" << line;
        const BoundedRun named = run_with_pipes(
            TAVO_BINARY, {}, {"HOME=" + home.string(), "TAVO_DRIVES=" + pasted.out}, dir.string());
        EXPECT_EQ(named.status, 0) << name;
        EXPECT_NE(named.out.find("Current directory is D:\\"), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, PastedLine,
                         testing::Values(Shell{"sh", "/bin/sh"}, Shell{"bash", "/bin/bash"},
                                         Shell{"zsh", "/bin/zsh"}, Shell{"ksh", "/bin/ksh"},
                                         Shell{"fish", "/usr/bin/fish"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
