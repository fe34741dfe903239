// What the parts of the BIOS share among themselves: their reset steps, their interrupt
// handlers and the timer facts the keyboard needs for its idle wait.
#pragma once

#include "bda.h"
#include "bios.h"

// Text screens have 25 rows in every mode this BIOS offers.
constexpr Byte text_rows = 25;

void video_reset(const MachineConfig& config);
void video_bios();  // INT 10h
void keyboard_reset();
void keyboard_bios();       // INT 16h
void keyboard_interrupt();  // the default INT 9 handler
void timer_reset();

// Ticks since reset (wrapping at midnight) straight from the clock, and the monotonic time at
// which the next tick begins.
std::uint32_t ticks_now();
std::int64_t next_tick_ns();
// How many times the program has read the tick count since the reset.
std::uint64_t tick_count_reads();
