// A tiny program that draws with the text-mode library on the user's terminal, for the
// end-to-end tests and the benchmark: a double frame in light grey on blue with a white on
// red bar that Up and Down move, a blinking word, a name holding ESC and BEL bytes, an
// underlined and a reversed word, and a status line naming each key as it comes. Or, with
// --pick, the library's pick list in bright colours.
//
//   terminal_demo [--mono] [--hooks] [--cursor] [--quiet] [--pick]
//     --mono    an MDA (monochrome memory at B000h) instead of a VGA
//     --hooks   the library's keyboard and break hooks installed (Ctrl+C is 31)
//     --cursor  the cursor shown at row 20, column 10 instead of hidden
//     --quiet   no status line for keys (a bar move changes the bar alone)
//     --pick    instead: a pick list of three entries in white on blue, double framed and
//               titled " Pick ", each with a yellow on black status line at row 20, column
//               30; prints "picked N" (the pick list's result) once it closes
// Keys: Up/Down move the bar, 'h' toggles the cursor, 'b' beeps, 'u' shows the CPU time
// used so far, 's' prints a line on the main screen and comes back, 'q' ends.
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

#include "bios.h"
#include "keyboard.h"
#include "picklist.h"
#include "region.h"
#include "terminal.h"
#include "video.h"

namespace {

constexpr int top = 5, left = 20, bottom = 15, right = 59;
constexpr int first_item = top + 1, items = bottom - top - 1;
int bar = 0;
int keys_seen = 0;
bool cursor_on = false;
bool quiet = false;

void show_bar(int item, bool highlighted)
{
    fill_region_attr(std::int16_t(first_item + item), left + 1, std::int16_t(first_item + item),
                     right - 1, highlighted ? colour_white : colour_light_grey,
                     highlighted ? colour_red : colour_blue);
}

void show_cursor(bool shown)
{
    cursor_on = shown;
    if (shown) {
        set_cursor(20, 10);
        set_cursor_shape(cursor_shown, cursor_colour_start, cursor_colour_end);
    } else {
        set_cursor_shape(cursor_hidden, 0, 0);
    }
}

void draw()
{
    scroll_region(0, colour_light_grey, colour_black, 0, 0, 24, 79, 0);
    draw_box(top, left, bottom, right, colour_light_grey, colour_blue, box_double);
    scroll_region(0, colour_light_grey, colour_blue, top + 1, left + 1, bottom - 1, right - 1, 0);
    for (int i = 0; i < items; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "item %d", i + 1);
        put_string_at(std::int16_t(first_item + i), left + 2, colour_light_grey, colour_blue, text);
    }
    show_bar(bar, true);
    put_string_at(17, 34, colour_yellow + colour_blink, colour_black, "BLINK");
    put_string_at(18, 22, colour_light_grey, colour_black, "dir\x1b\x07name");
    put_string_at(19, 22, colour_blue, colour_black, "under");  // MDA: underlined
    put_string_at(19, 30, colour_black, colour_light_grey, "reverse");
    put_string_at(24, 0, colour_light_grey, colour_black, "key 0: none");
    show_cursor(cursor_on);
}

void show_status(int row, const char* text)
{
    scroll_region(0, colour_light_grey, colour_black, std::int16_t(row), 0, std::int16_t(row), 79,
                  0);
    put_string_at(std::int16_t(row), 0, colour_light_grey, colour_black, text);
    if (cursor_on)
        set_cursor(20, 10);
}

void show_key(KeyCode key)
{
    char text[40];
    std::snprintf(text, sizeof text, "key %d: %d", ++keys_seen, key);
    show_status(24, text);
}

void show_cpu_time()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long long us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                         usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    char text[40];
    std::snprintf(text, sizeof text, "cpu %lld us", us);
    show_status(23, text);
}

void move_bar(int step)
{
    const int next = bar + step;
    if (next < 0 || next >= items)
        return;
    show_bar(bar, false);
    bar = next;
    show_bar(bar, true);
}

int run_pick_list()
{
    scroll_region(0, colour_light_grey, colour_black, 0, 0, 24, 79, 0);
    static const char* const entries[] = {"first entry", "second entry", "third entry"};
    static const StatusText status[] = {
        {"status one", colour_yellow, colour_black, 20, 30},
        {"status two", colour_yellow, colour_black, 20, 30},
        {"status three", colour_yellow, colour_black, 20, 30},
    };
    return pick_list(5, 30, entries, 3, 3, colour_white, colour_blue, box_double, " Pick ",
                     pick_list_title_above, status);
}

// Returns false when the program should end.
bool act_on(KeyCode key)
{
    if (!quiet)
        show_key(key);
    switch (key) {
    case ui::KEY_UP: move_bar(-1); break;
    case ui::KEY_DOWN: move_bar(1); break;
    case 'h': show_cursor(!cursor_on); break;
    case 'b': ui::beep(); break;
    case 'u': show_cpu_time(); break;
    case 's':
        terminal_suspend();
        std::printf("printed on the main screen\n");
        std::fflush(stdout);
        show_status(22, "back");
        break;
    case 'q': return false;
    default: break;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    MachineConfig config;
    bool hooks = false, pick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mono") == 0)
            config = {Adapter::mda, 7, 0};
        if (std::strcmp(argv[i], "--hooks") == 0)
            hooks = true;
        if (std::strcmp(argv[i], "--cursor") == 0)
            cursor_on = true;
        if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
        if (std::strcmp(argv[i], "--pick") == 0)
            pick = true;
    }
    bios_reset(config);
    terminal_install();
    if (!terminal_available()) {
        std::fprintf(stderr, "terminal_demo: no terminal\n");
        return 2;
    }
    if (pick) {
        const int picked = run_pick_list();
        terminal_shutdown();
        std::printf("picked %d\n", picked);
        return 0;
    }
    if (hooks)
        hook_interrupts();
    draw();
    while (act_on(get_key_code())) {
    }
    if (hooks)
        unhook_interrupts();
    terminal_shutdown();
    std::printf("demo done\n");
    return 0;
}
