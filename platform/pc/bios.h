// The BIOS of a real PC is in its ROM: there is nothing to set up.
#pragma once

inline void bios_reset() {}
