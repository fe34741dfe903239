// Fuzz target for the readers of the history file: the input is taken as C:\TAVO.DAT and
// run through the text-mode reader (in 129-byte pieces), the completeness test and both
// rewrites, whose output is read back and checked against the format the writers promise.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dos.h"
#include "history.h"

namespace {
std::string root;

void remove_scratch()
{
    for (const char* name : {"/IN.DAT", "/OUT.DAT"})
        ::unlink((root + name).c_str());
    ::rmdir(root.c_str());
}

void put_input(const std::uint8_t* data, std::size_t size)
{
    int fd = ::open((root + "/IN.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    ::close(fd);
}

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "history reader: %s\n", what);
    std::abort();
}

// Reads the whole stream in 129-byte pieces; each piece must fit with its terminator.
int read_pieces(dos::File* file)
{
    auto line = std::make_unique<char[]>(history_line_size);  // exact size: overruns are caught
    int pieces = 0;
    while (dos::fgets(line.get(), history_line_size, file)) {
        if (std::memchr(line.get(), '\0', history_line_size) == nullptr)
            broken("a piece without its terminator");
        ++pieces;
    }
    if (dos::ferror(file))
        broken("a read error on a plain file");
    return pieces;
}

dos::File* open(const char* name, const char* mode)
{
    dos::File* file = dos::fopen(name, mode);
    if (!file)
        broken("cannot open a scratch file");
    return file;
}

// The new file a rewrite wrote: a header "n p" with 1 <= p <= n <= 23, then at most n
// pieces (at most 23).
void check_written(int expected_position)
{
    dos::File* file = open("C:\\OUT.DAT", "r");
    char header[history_line_size];
    if (!dos::fgets(header, sizeof header, file))
        broken("no header written");
    int count = 0, position = 0;
    const char* p = header;
    if (!parse_history_number(p, count) || !parse_history_number(p, position) ||
        std::strcmp(p, "\n") != 0)
        broken("a malformed header written");
    if (count < 1 || count > history_max_entries || position < 1 || position > count)
        broken("header numbers out of range");
    if (expected_position && position != expected_position)
        broken("a recording did not reset the position");
    if (read_pieces(file) > history_max_entries)
        broken("more than 23 lines written");
    dos::fclose(file);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavo-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    root = pattern;
    std::atexit(remove_scratch);
    // Z: holds the working directory, which stays where it is, so corpus paths given
    // relative to it still work.
    ::setenv("TAVO_DRIVES", ("C:=" + root + ";Z:=/").c_str(), 1);
    std::string error;
    if (!dos::boot(error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    put_input(data, size);

    dos::File* in = open("C:\\IN.DAT", "r");
    read_pieces(in);
    dos::fclose(in);

    in = open("C:\\IN.DAT", "r");
    int complete = history_complete(in);
    dos::fclose(in);
    if (complete != 0 && complete != 1)
        broken("a plain file reported unreadable");

    in = open("C:\\IN.DAT", "r");
    dos::File* out = open("C:\\OUT.DAT", "w");
    RewriteOutcome recorded = rewrite_record(in, out, "C:\\Q\n", "C:\\W\n");
    dos::fclose(in);
    if (dos::fclose(out) != 0)
        broken("the new file could not be written");
    if (recorded == rewrite_done)
        check_written(1);
    else if (recorded != rewrite_unchanged && recorded != rewrite_no_header &&
             recorded != rewrite_no_first_line)
        broken("an unexpected outcome of a recording");

    in = open("C:\\IN.DAT", "r");
    out = open("C:\\OUT.DAT", "w");
    auto target = std::make_unique<char[]>(130);
    RewriteOutcome back = rewrite_back(in, out, target.get());
    dos::fclose(in);
    if (dos::fclose(out) != 0)
        broken("the new file could not be written");
    if (std::memchr(target.get(), '\0', 130) == nullptr)
        broken("a target without its terminator");
    if (back == rewrite_done || back == rewrite_short)
        check_written(0);
    else if (back != rewrite_no_header)
        broken("an unexpected outcome of /B");
    return 0;
}
