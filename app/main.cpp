// Starts the emulated DOS, then the program.
#include <cstdio>
#include <string>

#include "bios.h"
#include "cmdline.h"
#include "codepage.h"
#include "dos.h"
#include "terminal.h"

int main(int argc, char** argv)
{
    std::string error;
    if (!dos::boot(error)) {
        std::fprintf(stderr, "tavo: %s\n", error.c_str());
        return exit_bad_environment;
    }
    codepage::arguments_from_host(argc, argv);
    bios_reset();
    terminal_install();
    tavo_main(argc, argv);
}
