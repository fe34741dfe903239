// Runs a program in a pseudo-terminal with keys typed into it, for the host half of the
// DOSBox comparisons: pc_pty_run OUTPUT KEY... -- PROGRAM ARGUMENT...
// The program's standard output goes to OUTPUT (the screen stays on the terminal); each
// key (down, up, enter, escape) is pressed once the program waits for input. TAVO_DRIVES,
// TAVO_CD_FILE and PATH are passed on. Prints the program's exit status; exit status 1
// when the program does not end in time or dies of a signal.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

int main(int argc, char** argv)
{
    const std::map<std::string, harness::Key> keys = {{"down", harness::Key::down},
                                                      {"up", harness::Key::up},
                                                      {"enter", harness::Key::enter},
                                                      {"escape", harness::Key::escape}};
    if (argc < 4) {
        std::fprintf(stderr, "usage: pc_pty_run OUTPUT KEY... -- PROGRAM ARGUMENT...\n");
        return 2;
    }
    int i = 2;
    std::vector<harness::Key> pressed;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        auto key = keys.find(argv[i]);
        if (key == keys.end()) {
            std::fprintf(stderr, "pc_pty_run: unknown key %s\n", argv[i]);
            return 2;
        }
        pressed.push_back(key->second);
    }
    std::vector<std::string> command = {"/bin/sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\"",
                                        "sh", argv[1]};
    for (++i; i < argc; ++i)
        command.push_back(argv[i]);
    harness::Options options;
    for (const char* name : {"TAVO_DRIVES", "TAVO_CD_FILE", "PATH"})
        if (const char* value = std::getenv(name))
            options.environment.push_back(std::string(name) + "=" + value);
    harness::Session session(command, options);
    for (harness::Key key : pressed) {
        if (!session.wait_idle()) {
            std::fprintf(stderr, "pc_pty_run: the program did not wait for a key\n");
            return 1;
        }
        session.press(key);
    }
    auto status = session.wait_exit();
    if (!status || !WIFEXITED(*status)) {
        std::fprintf(stderr, "pc_pty_run: the program did not end\n");
        return 1;
    }
    std::printf("%d\n", WEXITSTATUS(*status));
    return 0;
}
