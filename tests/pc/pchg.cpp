// PCHG.EXE: a path-changer for TAVO /C:PCHG. Changes to the directory its argument names
// ("D:NAME", a drive and a name, as TAVO hands them on; or any DOS path) and, when the
// argument has a drive, makes that drive current. Exit code 1 when that fails, 2 without
// an argument.
#include "dos.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* target = argv[1];
    bool has_drive = target[0] != '\0' && target[1] == ':';
    if (!(has_drive && target[2] == '\0') && dos::chdir(target) != 0)
        return 1;
    if (has_drive) {
        int drive = (target[0] & ~0x20) - 'A' + 1;
        if (dos::_chdrive(drive) != 0)
            return 1;
    }
    return 0;
}
