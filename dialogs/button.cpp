// The button bar: buttons drawn over the top window, the selection moved with Tab and the
// arrows, a button chosen with Enter, a hot letter or Esc (the last "Cancel" button).
#include "button.h"

#include <cstring>

#include "ascii.h"
#include "keyboard.h"
#include "region.h"
#include "video.h"

namespace {

// Bar colours: white on cyan, white on red (the bright backgrounds show as cyan and red).
constexpr std::int16_t bar_fg = colour_white;
constexpr std::int16_t bar_bg_plain = colour_light_cyan;
constexpr std::int16_t bar_bg_selected = colour_light_red;
constexpr std::int16_t no_button = -1;

// The terminator is compared too, so only the whole word matches in any letter case: "Cancelled"
// fails at index 6, where 'L' meets '\0'. A shorter label fails at its own terminator, before
// anything past it is read.
bool is_cancel(const char* label)
{
    static const char cancel[] = "CANCEL";
    for (int i = 0;; ++i) {
        if (ascii_upper(label[i]) != cancel[i])
            return false;
        if (cancel[i] == '\0')
            return true;
    }
}

void prepare_hot_keys(char* hot_keys, std::int16_t count)
{
    // Cutting to `count` keeps every index that button_hot_key returns a valid button. The
    // caller's array is changed, so it must be writable.
    if (std::strlen(hot_keys) > std::size_t(count))
        hot_keys[count] = '\0';
    for (char* p = hot_keys; *p != '\0'; ++p)
        *p = ascii_upper(*p);
}

// The button that a movement key selects from `current`, or no_button for other keys.
std::int16_t move_target(const Button* buttons, std::int16_t count, std::int16_t current,
                         KeyCode key)
{
    // A neighbour index past the end becomes the last button: 5 with two buttons gives 1.
    auto clamp = [count](std::int16_t target) { return target >= count - 1 ? count - 1 : target; };
    switch (key) {
    case ui::KEY_TAB:
    case ui::KEY_RIGHT: return std::int16_t((current + 1) % count);
    case ui::KEY_SHIFT_TAB:
    // Adding `count` first keeps the dividend from going negative: from button 0 of 2, (0 - 1 + 2)
    // % 2 is 1, whereas -1 % 2 would be -1, the value of no_button.
    case ui::KEY_LEFT: return std::int16_t((current - 1 + count) % count);
    case ui::KEY_UP: return clamp(buttons[current].up_to);
    case ui::KEY_DOWN: return clamp(buttons[current].down_to);
    default: return no_button;
    }
}

}  // namespace

std::int16_t button_hot_key(const char* hot_keys, KeyCode key)
{
    key = ascii_upper(key);
    // The first match wins when a letter occurs twice, and an empty string gives no_button.
    for (std::int16_t i = 0; hot_keys[i] != '\0'; ++i)
        if (key == static_cast<unsigned char>(hot_keys[i]))
            return i;
    return no_button;
}

void button_paint(Window* window, Button* buttons, std::int16_t index, std::int16_t selected,
                  std::int16_t origin_row, std::int16_t origin_col)
{
    const Button& b = buttons[index];
    std::int16_t r = origin_row + b.row, c = origin_col + b.col;
    // With column 23 and width 12 the frame spans columns 22 to 37 and the bar 23 to 36. The label
    // is not written here, so it must already be on the screen.
    draw_frame(r, c - 1, r + 2, c + b.width + 2, window->frame_fg, window->bg, selected);
    fill_region_attr(r + 1, c, r + 1, c + b.width + 1, bar_fg,
                     selected ? bar_bg_selected : bar_bg_plain);
}

void button_draw(Window* window, Button* buttons, std::int16_t index, std::int16_t origin_row,
                 std::int16_t origin_col)
{
    const Button& b = buttons[index];
    // The position counts from the top window's interior, so `window` must be that window. "Retry"
    // in width 12 at column 5 starts at 5 + (12 - 5) / 2 = 8.
    win_set_pos(b.row, std::int16_t(b.col + (b.width - std::int16_t(std::strlen(b.label))) / 2));
    win_print(window, b.label);
    button_paint(window, buttons, index, 0, origin_row, origin_col);
}

std::int16_t button_bar(Window* window, Button* buttons, std::int16_t count, char* hot_keys,
                        std::int16_t origin_row, std::int16_t origin_col)
{
    std::int16_t esc_button = no_button;
    for (std::int16_t i = 0; i < count; ++i) {
        button_draw(window, buttons, i, origin_row, origin_col);
        if (is_cancel(buttons[i].label))
            esc_button = i;
    }
    prepare_hot_keys(hot_keys, count);

    std::int16_t current = 0;
    button_paint(window, buttons, current, 1, origin_row, origin_col);
    for (;;) {
        KeyCode key = get_key_code();
        std::int16_t target = move_target(buttons, count, current, key);
        if (target != no_button) {
            // The old button is cleared before the new one is marked, so a lone button, being its
            // own target, ends up selected.
            button_paint(window, buttons, current, 0, origin_row, origin_col);
            button_paint(window, buttons, target, 1, origin_row, origin_col);
            current = target;
        } else if (key == ui::KEY_ENTER) {
            return current;
        } else if (key == ui::KEY_ESC) {
            // Without a "Cancel" button Esc is ignored, with no beep.
            if (esc_button != no_button)
                return esc_button;
        } else if (key != ui::KEY_CTRL_C) {
            std::int16_t hot = button_hot_key(hot_keys, key);
            if (hot != no_button)
                return hot;
            ui::beep();
        }
    }
}
