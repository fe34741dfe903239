// The critical-error handler: a double-framed window titled " Hardware Problem " naming the
// fault, with "Retry" and "Exit program"; a text question when no window can be had; and
// "Exit program" at once, its message on standard error, when no one can be asked.
#include "hard_error.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "dos.h"
#include "ui_start.h"
#include "video.h"
#include "window.h"

bool (*hard_error_can_ask)() = dos::console_available;

namespace {

constexpr char title[] = " Hardware Problem ";
constexpr int message_size = 30;  // the longest message has 27 characters

// Green on black for the text question.
constexpr std::int16_t prompt_fg = colour_green;
constexpr std::int16_t prompt_bg = colour_black;

// The window: 6 rows of 41 columns inside a double frame at row 8, column 18, light grey on
// blue with the title in yellow; the buttons are placed from its corner.
constexpr std::int16_t box_top = 8, box_left = 18, box_rows = 6, box_cols = 41;
constexpr std::int16_t box_fg = colour_light_grey, box_bg = colour_blue;
constexpr std::int16_t title_fg = colour_yellow;
constexpr std::int16_t message_row = 1;

// The buttons, by their place in the bar.
constexpr std::int16_t retry = 0;
constexpr std::int16_t exit_program = 1;

// The window dialog, or the text question when no window can be had: the chosen button.
std::int16_t ask_user(Button* buttons, const char* message)
{
    Window* w = win_open(box_top, box_left, box_rows, box_cols, box_fg, box_bg, window_double_frame,
                         box_fg, box_bg, title, title_fg, box_bg, "", colour_black, colour_black);
    if (w == nullptr) {
        char prompt_keys[] = "RE";
        return hard_error_prompt(buttons, 2, title, message, prompt_keys);
    }
    char window_keys[] = "RE";
    hide_cursor();
    win_print_centred(w, message, box_cols, message_row);
    std::int16_t choice = button_bar(w, buttons, 2, window_keys, box_top, box_left);
    win_close(w);
    show_cursor();
    return choice;
}

}  // namespace

void hard_error_message(unsigned device_status, unsigned error_code, char* buffer)
{
    const char* text;
    switch (error_code & 0xFF) {
    case dos::critical_write_protect: text = "Drive   is write-protected!"; break;
    case dos::critical_not_ready: text = "Drive   is not ready!"; break;
    case dos::critical_write_fault: std::strcpy(buffer, "Write error!"); return;
    case dos::critical_read_fault: std::strcpy(buffer, "Read error!"); return;
    default:
        std::snprintf(buffer, message_size, "Misc. %s problem!",
                      device_status & dos::critical_write_bit ? "writing" : "reading");
        return;
    }
    std::strcpy(buffer, text);
    buffer[6] = char('A' + (device_status & 0xFF));
}

std::int16_t hard_error_prompt(Button* buttons, std::int16_t count, const char* title_text,
                               const char* message, const char* hot_keys)
{
    screen_printf(print_controls, prompt_fg, prompt_bg, "\n\t\t%s\n%s\n\n", title_text, message);
    for (;;) {
        screen_printf(print_glyphs, prompt_fg, prompt_bg, "Select: ");
        for (std::int16_t i = 0; i < count - 1; ++i)
            screen_printf(print_glyphs, prompt_fg, prompt_bg, "%s, ", buttons[i].label);
        screen_printf(print_glyphs, prompt_fg, prompt_bg, "%s? ", buttons[count - 1].label);
        KeyCode key;
        read_key_echo(&key);
        screen_printf(print_controls, prompt_fg, prompt_bg, "\n");
        const std::int16_t chosen = button_hot_key(hot_keys, key);
        if (chosen >= 0)
            return chosen;
    }
}

void hard_error_handler(unsigned device_status, unsigned error_code, unsigned*)
{
    // Both on the frame line 4 rows down, 12 columns wide; Up and Down go to the other one.
    Button buttons[2] = {
        {.label = "Retry",
         .width = 12,
         .row = 4,
         .col = 5,
         .up_to = exit_program,
         .down_to = exit_program},
        {.label = "Exit program",
         .width = 12,
         .row = 4,
         .col = 24,
         .up_to = retry,
         .down_to = retry},
    };
    char message[message_size];
    hard_error_message(device_status, error_code, message);

    std::int16_t choice = exit_program;
    if (hard_error_can_ask())
        choice = ask_user(buttons, message);
    else
        std::fprintf(stderr, "Hardware Problem: %s\n", message);

    if (choice == retry)
        dos::_hardresume(dos::hard_retry);
    // DOS ends the program without running the exit routines, so the vectors go back here.
    ui_atexit();
    dos::_hardresume(dos::hard_end_program);
}
