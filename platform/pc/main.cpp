// TAVO.EXE's entry, which the start-up (start.S, start.cpp) calls: DOS, then the program.
// DOS's command interpreter has built the command tail, so the arguments go to the program
// as they are; the BIOS is in ROM, and the screen and keyboard are always there.
#include <cstdio>
#include <string>

#include "cmdline.h"
#include "dos.h"

int main(int argc, char** argv)
{
    std::string error;
    if (!dos::boot(error)) {
        std::fprintf(stderr, "tavo: %s\n", error.c_str());
        return exit_bad_environment;
    }
    tavo_main(argc, argv);
}
