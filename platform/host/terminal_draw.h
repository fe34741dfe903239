// Drawing the emulated text screen with ncursesw: the shadow copy of video memory, the
// placement of the PC screen on the terminal, colour pairs and the cursor. Used by
// terminal.cpp once the screen is up.
#pragma once

#include <cstdint>

// What the terminal can show, learnt when the screen starts.
struct DrawCapabilities {
    bool utf8 = true;  // the locale's character set is UTF-8
    int colours = 16;  // 16, 8 (bright as bold) or 0 (attributes only)
};

// Sets up colour pairs and the glyph forms for the current ncurses screen.
DrawCapabilities draw_setup();
// Draws the cells that changed since the last call (every cell when `full` or when the
// terminal size, the video mode or the visible window changed), places the cursor, and
// updates the terminal.
void draw_screen(bool full);
// Forgets the terminal's state: the next draw_screen() repaints everything.
void draw_invalidate();
// One axis (rows or columns) of the visible window, in cells.
struct WindowAxis {
    int extent;       // the screen
    int size;         // the terminal
    int current;      // where the window starts now
    int first, last;  // the cells the latest update changed (none when last < first)
    int focus;        // the cell it wrote last
};
// The first screen line (row or column) the terminal shows along `axis`. Negative when the
// terminal is larger: the screen is centred.
// Otherwise the window moves as little as it must to show all the changed cells, and when
// they do not fit it starts at the first of them (their top, their left edge: where text
// starts), moved only as far as it must to show the cell written last; it never leaves
// the screen. Columns are given the first changed column as the cell written last.
int draw_window_start(const WindowAxis& axis);
// Resets the terminal's attributes through ncurses' output (vidattr() sends to standard
// output), so that ncurses knows them to be normal.
void draw_attributes_reset();
// The current terminal's terminfo string for a capability name, or null when it has none
// (tigetstr() gives null for a name it does not know, -1 for a cancelled capability).
const char* terminfo_string(const char* capability);
// Puts a terminfo string (by capability name) into ncurses' output, so that it goes out with
// the next update, in the same write().
void draw_send(const char* capability);
