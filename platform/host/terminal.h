// The user's terminal as the emulated machine's display and keyboard. The controlling
// terminal (/dev/tty) is used, not standard output, and only once the program first touches
// the screen or the keyboard. Keys: Ctrl+\ is Ctrl-Break, Ctrl+Z is ignored on the screen.
#pragma once

// Installs the machine_host hooks (key pump, idle wait, speaker, screen use) and the signal
// handlers; call it once the BIOS is set up (the Ctrl+C signal follows the INT 23h vector).
void terminal_install();
// True when there is a controlling terminal to draw on. When false no key ever comes (the
// key pump delivers nothing and idle waits only sleep): a caller that would wait for a key
// must check this first.
bool terminal_available();
// Draws the cells of video memory that changed since the last refresh.
void terminal_refresh();
// Leaves the alternate screen and gives the terminal back as it was (before the program
// writes to standard output); the next screen access comes back to it.
void terminal_suspend();
// Restores the terminal for good (at exit and on fatal signals).
void terminal_shutdown();
