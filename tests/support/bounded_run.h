// Running a program to its end with a deadline, catching every byte it writes: on a
// pseudo-terminal of its own (both streams, as a user sees them) or through two pipes. A
// program still running at the deadline is killed and the test fails. Also the check that
// no control character reaches a terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exec_line.h"

struct BoundedRun {
    int status = -1;  // exit status, -1 for a signal or a run killed at the deadline
    std::string out;  // on a terminal: all it received; through pipes: standard output
    std::string err;  // through pipes: standard error
};

namespace bounded {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds deadline_s{10};

inline int left_ms(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Reads every open descriptor of `fds` into its string until all are at their end; false
// when the deadline passed first.
inline bool drain(std::vector<int> fds, std::vector<std::string*> into, Clock::time_point deadline)
{
    while (!fds.empty()) {
        std::vector<pollfd> polled;
        for (int fd : fds)
            polled.push_back({fd, POLLIN, 0});
        const int ready = ::poll(polled.data(), polled.size(), left_ms(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        for (std::size_t i = polled.size(); i-- > 0;) {
            if (polled[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, std::size_t(n));
            } else if (n == 0 || errno != EINTR) {  // the end; EIO on a terminal left alone
                fds.erase(fds.begin() + long(i));
                into.erase(into.begin() + long(i));
            }
        }
    }
    return true;
}

// Waits for the child until the deadline, then kills it; its exit status or -1.
inline int reap(pid_t child, Clock::time_point deadline)
{
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (left_ms(deadline) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the program did not end within the deadline";
            return -1;
        }
        ::usleep(1000);
    }
}

}  // namespace bounded

// `program` with exactly `environment`, in `directory`, on a pseudo-terminal of its own.
inline BoundedRun run_on_terminal(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment,
                                  const std::string& directory)
{
    const ExecLine line(program, arguments, environment);
    const auto deadline = bounded::Clock::now() + bounded::deadline_s;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (::chdir(directory.c_str()) != 0)
            ::_exit(120);
        ::execve(line.program(), line.argv(), line.envp());
        ::_exit(121);
    }
    BoundedRun run;
    if (!bounded::drain({master}, {&run.out}, deadline))
        ::kill(child, SIGKILL);
    run.status = bounded::reap(child, deadline);
    ::close(master);
    return run;
}

// `program` with exactly `environment`, in `directory`, standard input /dev/null, each
// output stream through a pipe of its own.
inline BoundedRun run_with_pipes(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment,
                                 const std::string& directory)
{
    const ExecLine line(program, arguments, environment);
    const auto deadline = bounded::Clock::now() + bounded::deadline_s;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        if (::chdir(directory.c_str()) != 0)
            ::_exit(120);
        ::execve(line.program(), line.argv(), line.envp());
        ::_exit(121);
    }
    ::close(out[1]);
    ::close(err[1]);
    BoundedRun run;
    if (!bounded::drain({out[0], err[0]}, {&run.out, &run.err}, deadline))
        ::kill(child, SIGKILL);
    run.status = bounded::reap(child, deadline);
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

// What a terminal must never get from a name: a C0 control other than CR, LF and TAB (BEL
// too unless `bell_allowed`), DEL, and a C1 control, as a character of UTF-8 text or, for
// `utf8` false (a Latin-1 terminal), as a byte 80h-9Fh; in UTF-8 also a stray byte. An
// empty string when there is none.
inline std::string controls_in(const std::string& bytes, bool bell_allowed, bool utf8 = true)
{
    std::string found;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = std::uint8_t(bytes[i]);
        std::size_t length = !utf8 || b < 0x80 ? 1
                             : b >= 0xF0       ? 4
                             : b >= 0xE0       ? 3
                             : b >= 0xC2       ? 2
                                               : 0;
        if (length == 0 || i + length > bytes.size())
            return found + " stray byte " + std::to_string(b);
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (std::uint8_t(bytes[i + k]) & 0x3F);
        const bool allowed = c == '\r' || c == '\n' || c == '\t' || (c == '\a' && bell_allowed);
        if ((c < 0x20 && !allowed) || (c >= 0x7F && c < 0xA0))
            found += " U+" + std::to_string(std::uint32_t(c));
        i += length;
    }
    return found;
}
