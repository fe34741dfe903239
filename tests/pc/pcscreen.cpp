// PCSCREEN.EXE: the text-mode library on real video memory, run in DOSBox: a double frame
// and a string land in the cells they should, with their attributes; a saved rectangle
// comes back cell for cell; a window and a pick list (keys put in the BIOS buffer first)
// give the screen and the cursor back as they were; the pick list returns the entry
// chosen. Prints "ok NAME" or "FAIL NAME: what" lines.
#include <cstring>

#include "bda.h"
#include "dos.h"
#include "keyboard.h"
#include "machine.h"
#include "pc_check.h"
#include "picklist.h"
#include "region.h"
#include "video.h"
#include "window.h"

namespace {

constexpr Word screen_bytes = 80 * 25 * 2;
Byte pattern[screen_bytes];
Byte now[screen_bytes];
using pc_check::check;
using pc_check::failures;

Word cell_offset(int row, int col) { return Word((row * 80 + col) * 2); }
Byte char_at(int row, int col) { return peek8(video_segment_colour, cell_offset(row, col)); }
Byte attr_at(int row, int col) { return peek8(video_segment_colour, cell_offset(row, col) + 1); }

// Every cell a letter on its own colour, so that a cell put back in the wrong place shows.
void fill_pattern()
{
    for (Word i = 0; i < screen_bytes / 2; ++i) {
        pattern[2 * i] = Byte('a' + i % 26);
        pattern[2 * i + 1] = Byte(0x10 + i % 7);
    }
    memory_write(video_segment_colour, 0, pattern, screen_bytes);
}

bool screen_is_pattern()
{
    memory_read(video_segment_colour, 0, now, screen_bytes);
    return std::memcmp(now, pattern, screen_bytes) == 0;
}

void stuff_key(Word key)
{
    cpu.ax = 0x0500;
    cpu.cx = key;
    software_interrupt(0x16);
}

void check_frame_and_text()
{
    fill_pattern();
    const Byte inside = char_at(7, 20), inside_attr = attr_at(7, 20);
    draw_box(5, 10, 9, 30, colour_white, colour_blue, box_double);
    const Byte attr = make_attribute(colour_white, colour_blue);
    bool corners = char_at(5, 10) == 0xC9 && char_at(5, 30) == 0xBB && char_at(9, 10) == 0xC8 &&
                   char_at(9, 30) == 0xBC && attr_at(5, 10) == attr && attr_at(9, 30) == attr;
    bool edges = true;
    for (int col = 11; col < 30; ++col)
        edges = edges && char_at(5, col) == 0xCD && char_at(9, col) == 0xCD;
    for (int row = 6; row < 9; ++row)
        edges = edges && char_at(row, 10) == 0xBA && char_at(row, 30) == 0xBA;
    bool kept = char_at(7, 20) == inside && attr_at(7, 20) == inside_attr;
    check(corners && edges && kept, "double frame");
    put_string_at(12, 3, colour_yellow, colour_red, "TAVO");
    const Byte text_attr = make_attribute(colour_yellow, colour_red);
    bool text = char_at(12, 3) == 'T' && char_at(12, 6) == 'O' && attr_at(12, 4) == text_attr &&
                char_at(12, 7) == pattern[cell_offset(12, 7)];
    check(text, "string at a place");
}

void check_save_restore()
{
    fill_pattern();
    static Byte saved[25 * 80 * 2];
    bool saved_ok = save_region(2, 5, 20, 70, saved) == 0;
    scroll_region(0, colour_light_grey, colour_black, 2, 5, 20, 70, 0);
    bool blanked = char_at(10, 40) == ' ' && char_at(2, 5) == ' ' && char_at(1, 5) != ' ';
    bool restored = restore_region(2, 5, 20, 70, saved) == 0 && screen_is_pattern();
    check(saved_ok && blanked && restored, "save, blank and restore a rectangle");
}

void check_window()
{
    fill_pattern();
    set_cursor(3, 4);
    Window* w = win_open(8, 18, 6, 41, colour_light_grey, colour_blue, 2, colour_light_grey,
                         colour_blue, " Title ", colour_yellow, colour_blue, "", 0, 0);
    bool drawn = w && char_at(8, 18) == 0xC9 && !screen_is_pattern();
    if (w)
        win_print_centred(w, "inside", 41, 1);
    bool closed = w && win_close(w) == 0 && screen_is_pattern();
    check(drawn && closed, "window opened and closed");
}

void check_pick_list()
{
    const char* items[] = {"C:\\WORK\\ALPHA", "C:\\WORK\\BETA", "C:\\WORK\\GAMMA"};
    fill_pattern();
    set_cursor(3, 4);
    stuff_key(0x5000);  // Down
    stuff_key(0x1C0D);  // Enter
    std::int16_t chosen = pick_list(10, 20, items, 3, 3, colour_light_grey, colour_blue, box_double,
                                    " Select ", pick_list_title_above, nullptr);
    std::int16_t row, col;
    get_cursor(&row, &col);
    check(chosen == 1, "pick list: Down, Enter chooses the second entry");
    check(screen_is_pattern() && row == 3 && col == 4, "pick list: screen and cursor back");
    stuff_key(0x011B);  // Esc
    chosen = pick_list(10, 20, items, 3, 3, colour_light_grey, colour_blue, box_double, " Select ",
                       pick_list_title_above, nullptr);
    check(chosen == -1 && screen_is_pattern(), "pick list: Esc chooses nothing");
}

// Keyboard interrupts from the hardware: the keyboard answers the echo command (EEh written
// to port 60h; a keyboard answers EEh, DOSBox's acknowledges with FAh) and raises IRQ 1.
// A counting routine in front of the library's hook (which chains to the BIOS, which
// acknowledges the interrupt) sees each one; the second coming shows the first was
// acknowledged. The BIOS ignores both codes.
volatile int keyboard_interrupts = 0;
InterruptHandler library_hook;
void count_keyboard_interrupt()
{
    keyboard_interrupts = keyboard_interrupts + 1;
    chain_interrupt(library_hook);
}

bool keyboard_echo()
{
    int before = keyboard_interrupts;
    for (int i = 0; i < 100000 && (inp(0x64) & 0x02); ++i) {
    }
    outp(0x60, 0xEE);
    Word start = peek16(bda_segment, bda_tick_count);
    while (keyboard_interrupts == before &&
           Word(peek16(bda_segment, bda_tick_count) - start) < 10) {
    }
    return keyboard_interrupts == before + 1;
}

void check_keyboard_interrupts()
{
    hook_interrupts();
    library_hook = get_vector(0x09);
    set_vector(0x09, count_keyboard_interrupt);
    bool first = keyboard_echo();
    bool second = keyboard_echo();
    set_vector(0x09, library_hook);
    unhook_interrupts();
    InterruptHandler now = get_vector(0x09);
    bool restored =
        now.segment == old_keyboard_vector.segment && now.offset == old_keyboard_vector.offset;
    check(first && second && restored, "keyboard interrupts through the hook",
          first ? "the second interrupt did not come" : "no interrupt came");
}

}  // namespace

int main(int, char**)
{
    std::int16_t mode, columns, page;
    get_video_mode(&mode, &columns, &page);
    check(!is_mono() && mode == 3 && columns == 80 && page == 0, "colour text mode 3");
    check_frame_and_text();
    check_save_restore();
    check_window();
    check_pick_list();
    check_keyboard_interrupts();
    pc_check::report_failures();
    return failures ? 1 : 0;
}
