// The screen and keyboard of a real PC are always there: nothing to install.
#pragma once

inline void terminal_install() {}
