// TICKS.EXE, for bench/dos_select.sh: prints the BIOS tick count (0040:006C, about 18.2065
// ticks a second) as a decimal number.
#include "bda.h"
#include "dos.h"
#include "machine.h"

int main(int, char**)
{
    unsigned low = peek16(bda_segment, bda_tick_count);
    unsigned high = peek16(bda_segment, bda_tick_count + 2);
    dos::printf("%u\n", high << 16 | low);
    return 0;
}
