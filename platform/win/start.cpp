// The entry of tavo.exe: the console's DOS started, the command line as the C run time
// splits it (wmain) taken in the console's code page, the BIOS and the console set up, then
// the program. Nothing but kernel32 and the C run time is loaded: every other DLL costs
// each start its own loading.
#include <windows.h>

#include <string>
#include <vector>

#include "bios.h"
#include "cmdline.h"
#include "dos.h"
#include "win_internal.h"

int wmain(int count, wchar_t** wide)
{
    // Device errors come to the program's own critical-error handler, never to a pop-up of
    // Windows.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::string error;
    dos::boot(error);
    static std::vector<std::string> texts;
    static std::vector<char*> arguments;
    for (int i = 0; wide && i < count; ++i)
        texts.push_back(dos::wide_to_text(wide[i]));
    for (std::string& text : texts)
        arguments.push_back(text.data());
    arguments.push_back(nullptr);
    bios_reset();
    dos::console_install();
    tavo_main(int(texts.size()), arguments.data());
}
