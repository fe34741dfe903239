// The code page of a real PC is DOS's own (the one CHCP selects): the arguments arrive as
// its bytes already, and the screen shows them as the display adapter's character set.
#pragma once

namespace codepage {

inline void arguments_from_host(int, char**) {}

}  // namespace codepage
