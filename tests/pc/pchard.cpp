// PCHARD.EXE: the critical-error handler's plain-text question, on DOS. With the library
// started (its INT 24h handler in force) and the heap used up, so that no window can be
// opened, it creates C:\PCHARD.TMP; FAULT.EXE makes DOS raise INT 24h there. Prints
// "created" and ends with 0 when the question was answered Retry; "Exit program" ends it
// with status 7 before that.
#include "dos.h"
#include "ui_start.h"

int main(int, char**)
{
    if (ui_init() != 0)
        return 1;
    int blocks = 0;
    while (dos::malloc(64))
        ++blocks;
    dos::printf("heap used up in %d blocks\n", blocks);
    dos::File* file = dos::fopen("C:\\PCHARD.TMP", "w");
    if (!file)
        return 2;
    dos::fclose(file);
    dos::remove("C:\\PCHARD.TMP");
    dos::printf("created\n");
    return 0;
}
