// Whether the console can ask the user: the one place above the host that knows whether a
// terminal is there.
#include "dos.h"
#include "terminal.h"

namespace dos {

bool console_available() { return terminal_available(); }

}  // namespace dos
