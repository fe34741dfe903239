// The entry of tavo.exe: the console's DOS started, the command line split as the C run
// time splits it and taken in the console's code page, the BIOS and the console set up,
// then the program.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "bios.h"
#include "cmdline.h"
#include "dos.h"
#include "win_internal.h"

int main()
{
    // Device errors come to the program's own critical-error handler, never to a pop-up of
    // Windows.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::string error;
    dos::boot(error);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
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
