// Starts the emulated DOS, then the program. Between the two, the host's command line is
// met where a command interpreter would build the command tail: the completion mode, the
// habits of a Linux shell, host paths, and the code page of what was typed.
#include <cstdio>
#include <string>

#include "bios.h"
#include "cmdline.h"
#include "completion.h"
#include "dos.h"
#include "host_arguments.h"
#include "terminal.h"

int main(int argc, char** argv)
{
    std::string error;
    if (!dos::boot(error)) {
        std::fprintf(stderr, "tavo: %s\n", error.c_str());
        return exit_bad_environment;
    }
    if (const char* shell = dos::completion_shell())
        return dos::complete_word(shell, argc, argv);
    dos::Arguments arguments = dos::take_host_arguments(argc, argv);
    // --version and --help are answered there; a damaged usage text is left to the program.
    if (dos::apply_shell_habits(arguments, banner, usage_intact() ? usage_text : nullptr))
        return exit_success;
    dos::name_host_directories(arguments);
    dos::typed_arguments_to_code_page(arguments);
    bios_reset();
    terminal_install();
    tavo_main(dos::argc(arguments), dos::argv(arguments));
}
