// The screen and keyboard of a real PC are always there.
#pragma once

inline void terminal_install() {}
inline bool terminal_available() { return true; }
