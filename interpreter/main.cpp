// The command interpreter of the Linux command line, which this program never had there:
// it starts the emulated DOS, then the program. Between the two, the host's command line is
// met where a command interpreter would build the command tail: the completion mode, the
// habits of a Linux shell, host paths, and the code page of what was typed; at every exit
// its hints put into words what DOS saw at the boundary.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bios.h"
#include "boundary.h"
#include "cmdline.h"
#include "completion.h"
#include "dos.h"
#include "hints.h"
#include "host_arguments.h"
#include "terminal.h"

namespace {

// TAVO_QUIET=1: console output is held back; a run that succeeds shows none of it, one that
// fails shows all of it on standard error, where a script's own output does not mix with it.
bool quiet()
{
    const char* value = std::getenv("TAVO_QUIET");
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (quiet())
        dos::hold_console_output();
    interpreter::install_reports();
    std::string error;
    if (!dos::boot(error)) {
        std::fprintf(stderr, "tavo: %s\n", error.c_str());
        return exit_bad_environment;
    }
    if (const char* shell = interpreter::completion_shell())
        return interpreter::complete_word(shell, argc, argv);
    interpreter::Arguments arguments = interpreter::take_host_arguments(argc, argv);
    // --version and --help are answered there; a damaged usage text is left to the program.
    if (interpreter::apply_shell_habits(arguments, banner, usage_intact() ? usage_text : nullptr) ==
        interpreter::HabitOutcome::answered)
        return exit_success;
    interpreter::name_host_directories(arguments);
    interpreter::typed_arguments_to_code_page(arguments);
    bios_reset();
    terminal_install();
    tavo_main(interpreter::argc(arguments), interpreter::argv(arguments));
}
