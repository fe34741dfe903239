// The PC BIOS of the emulated machine: INT 10h video over video memory, INT 11h, INT 16h
// and the default INT 9 handler over the keyboard ring, the tick count, the PIT channel 2
// and speaker gate, and the CRT status port.
#pragma once

#include "machine.h"

// Resets the machine and sets up the BIOS for `config`: data area, vectors 09h, 10h, 11h,
// 16h (1Bh and 23h do nothing), blank video memory, cursor at (0, 0) with shape 6-7 (11-12
// in mode 7), the tick count at 0 from the first read of the clock on. machine_host is left
// as it is.
void bios_reset(const MachineConfig& config = {});

// The keyboard controller: puts a set-1 scan code on port 60h and raises INT 9 through the
// vector table, so hooks see exactly what they would see on a PC.
void keyboard_controller_send(Byte scan_code);
// One key press and release as a keyboard sends it: the make codes of the held modifiers,
// the key's make code (with the E0h prefix for the grey keys), its break code, then the
// modifiers' break codes, each through keyboard_controller_send().
constexpr unsigned key_shift = 1, key_ctrl = 2, key_alt = 4, key_extended = 8;
void keyboard_press(Byte make_code, unsigned modifiers = 0);
// A character that has no scan code goes straight into the keyboard ring (high byte 0).
// Returns false when the ring is full.
bool keyboard_store_word(Word key);
// Whether the keyboard ring can take one more key (the host stops reading keys when not).
bool keyboard_ring_has_room();

// Segment of the text screen the display shows: B000h in mode 7 (an MDA), else B800h.
Word display_segment();

// What the hardware did, for tests: reads of the CRT status port since the reset, and the
// speaker (sounding, and the PIT channel 2 divisor last loaded).
std::uint64_t crt_status_reads();
bool speaker_on();
Word speaker_divisor();
