// The directory change: directly through the DOS directory and drive services, or by
// running the path-changer named with /C and leaving the change to it.
#include "change.h"

#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "cmdline.h"
#include "dos.h"
#include "outcome.h"

namespace {

void upper_case(char* text)
{
    for (; *text; ++text)
        *text = ascii_upper(*text);
}

// Drive numbers: 1 for A; the first character counts as the letter, colon or not.
int drive_number(const char* target) { return static_cast<unsigned char>(target[0]) - 64; }

void change_direct(char* target)
{
    if (dos::chdir(target) != 0) {
        // Kept: a target naming the current directory of its drive, such as a bare D:,
        // counts as reached although setting it fails.
        char current[directory_size], full[directory_size];
        bool reached = dos::_getdcwd(drive_number(target), current, directory_size) &&
                       dos::_fullpath(full, target, directory_size) &&
                       std::strcmp(current, full) == 0;
        if (!reached)
            fail(exit_cannot_change, "\n\n*** Could not change to directory in '%s' ***\n", target);
    }
    if (target[0] != '\0' && target[1] == ':') {
        int drive = drive_number(target);
        if (dos::_chdrive(drive) != 0 || dos::_getdrive() != drive)
            fail(exit_cannot_change, "\n\n*** Could not change to drive %c ***\n", target[0]);
    }
}

void change_through(char* changer, char* target)
{
    char argument[directory_size] = "";
    if (target[0] != '\0' && target[1] == ':') {
        argument[0] = target[0];
        argument[1] = ':';
        argument[2] = '\0';
    }
    // The drive and the last component; a target ending in '\' or ':' goes whole.
    const char* tail = path_tail(target);
    const char* rest = *tail ? tail : target;
    if (!*tail)
        argument[0] = '\0';
    bool fits = std::strlen(argument) + std::strlen(rest) < sizeof argument;
    if (fits)
        std::strcat(argument, rest);
    upper_case(changer);
    dos::printf("\nCalling path-changer %s ...\n", changer);
    // An argument longer than a DOS command line can carry: the program cannot be started.
    int result = fits ? dos::spawnlp(dos::P_WAIT, changer, changer, argument, nullptr) : -1;
    if (result == 0)
        return;
    dos::printf("\n*** Could not run path-changer program '%s' ***\n", changer);
    if (result != -1)
        dos::printf("*** Program's return code = %d ***\n", result);
    dos::exit(exit_cannot_change);
}

}  // namespace

std::int16_t change_directory(char* changer, char* target)
{
    upper_case(target);
    if (changer)
        change_through(changer, target);
    else
        change_direct(target);
    return 0;
}

const char* path_tail(const char* path)
{
    std::size_t length = std::strlen(path);
    // The first character is never tested.
    for (std::size_t i = length; i > 1; --i)
        if (path[i - 1] == '\\' || path[i - 1] == ':')
            return path + i;
    return path;
}
