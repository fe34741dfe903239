// Console output and the end of the ways out of the program (exit_routines.cpp has the
// exit routines): the terminal given back, and the hand-off of the final directories to
// the shell function.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codepage.h"
#include "dos.h"
#include "drives.h"
#include "handoff.h"
#include "notes.h"
#include "over_host.h"
#include "terminal.h"

namespace dos {
namespace {

bool line_open = false;  // standard output ends in the middle of a line

// Console output held back (hold_console_output): a run that succeeds shows none of it, one
// that fails shows all of it on standard error, where a script's own output does not mix
// with it.
bool holding = false;
bool quiet() { return holding; }
std::string held;  // console output held back in quiet mode, code-page text

bool stdout_is_terminal()
{
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
}

// Console output goes to standard output with the host's write, whole, as soon as it is
// printed (so it never waits in a stream buffer that costs a look at the file first).
void write_out(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        data += done;
        size -= std::size_t(done);
    }
}

// The banner and most messages end without a line break, as they did under a command
// interpreter that started its prompt on a line of its own. A shell prompt follows the
// output wherever it stopped, so on a terminal the last line is ended here.
void end_open_line()
{
    if (line_open && stdout_is_terminal())
        write_out("\n", 1);
}

// Quiet mode at the exit: the output held back goes to standard error when the run failed,
// made safe for a terminal wherever standard error goes, as everything else written there.
void release_held(int code)
{
    if (code == 0 || held.empty())
        return;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::string text = codepage::to_host(held, true);
    if (terminal && text.back() != '\n')
        text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

// A run that could not hand its directory to the shell has not done what it said: the
// history may record a move the shell never makes. It is reported and, unless the run
// already failed, ends with the status of a file that cannot be written.

[[noreturn]] void finish(int code)
{
    terminal_shutdown();
    end_open_line();
    std::fflush(nullptr);  // standard output and any stream still open
    std::string reason;
    if (!handoff_write(handoff_host_directory(), drive_directories(), reason)) {
        const char* name = std::getenv("TAVO_CD_FILE");
        if (boundary_reports().handoff_not_written)
            boundary_reports().handoff_not_written(name ? name : "", reason);
        if (code == 0)
            code = exit_cannot_open;
    }
    release_held(code);
    if (boundary_reports().at_exit)
        boundary_reports().at_exit(code);
    ::_exit(code);
}

void hold_console_output() { holding = true; }

int printf(const char* format, ...)
{
    terminal_suspend();
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::string text(std::size_t(length), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        if (quiet()) {
            held += text;
            va_end(again);
            return length;
        }
        // Console output reaches the host in its charset; a terminal never gets a raw control
        // byte of a name or of the history (shown as the screen would show it).
        const std::string host = codepage::to_host(text, stdout_is_terminal());
        write_out(host.data(), host.size());
        line_open = text.back() != '\n';
    }
    va_end(again);
    return length;
}

}  // namespace dos
