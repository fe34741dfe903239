// bios_reset: the data area, the vectors and the ports the BIOS owns; INT 11h.
#include "bios_internal.h"

namespace {

// INT 11h: the equipment word.
void equipment_bios() { cpu.ax = peek16(bda_segment, bda_equipment); }

}  // namespace

void bios_reset(const MachineConfig& config)
{
    machine_reset();
    video_reset(config);
    keyboard_reset();
    timer_reset();
    set_vector(0x10, video_bios);
    set_vector(0x11, equipment_bios);
    set_vector(0x16, keyboard_bios);
    set_vector(0x09, keyboard_interrupt);
}
