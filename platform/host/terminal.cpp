// Placeholder until the terminal lands: no screen, nothing to restore.
#include "terminal.h"

void terminal_install() {}
bool terminal_available() { return false; }
void terminal_refresh() {}
void terminal_suspend() {}
void terminal_shutdown() {}
