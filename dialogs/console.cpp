// Formatted coloured output at the cursor, the key read with echo, and the cursor shapes
// used around dialogs. Only the video and keyboard BIOS are used.
#include "console.h"

#include <cstdarg>
#include <cstdio>

#include "video.h"

namespace {

constexpr int buffer_size = 150;  // the formatted text is at most 149 characters
// The teletype colour counts in graphics modes only; in text the cell keeps its attribute.
constexpr std::int16_t tty_colour = colour_blue;

}  // namespace

std::int16_t screen_printf(std::int16_t mode, std::int16_t fg, std::int16_t bg, const char* format,
                           ...)
{
    char buffer[buffer_size];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);

    if (mode == print_glyphs) {
        put_string_color(buffer, fg, bg);
        return 0;
    }
    for (const char* p = buffer; *p != '\0'; ++p) {
        auto byte = static_cast<unsigned char>(*p);
        if (byte >= 32 && byte <= 127) {
            put_char_color_advance(byte, fg, bg);
        } else if (byte == '\t') {
            std::int16_t row, col;
            get_cursor(&row, &col);
            for (int n = 8 - col % 8; n > 0; --n)
                put_char_color_advance(' ', fg, bg);
        } else {
            put_char_tty(byte, tty_colour);
            if (byte == '\n')
                put_char_tty('\r', tty_colour);
        }
    }
    return 0;
}

std::int16_t read_key_echo(KeyCode* key)
{
    *key = get_key_code();
    if (*key < 0)
        return 1;
    put_char_tty(*key, colour_black);
    return 0;
}

std::int16_t hide_cursor()
{
    set_cursor_shape(cursor_hidden, 0, 0);
    return 0;
}

std::int16_t show_cursor()
{
    if (is_mono())
        set_cursor_shape(cursor_shown, cursor_mono_start, cursor_mono_end);
    else
        set_cursor_shape(cursor_shown, cursor_colour_start, cursor_colour_end);
    return 0;
}
