// /S: reads the directories of the history file, shows them in a framed pick list in the
// middle of the screen and changes to the one chosen. The history file is only read.
#include "select.h"

#include <algorithm>
#include <cstring>

#include "change.h"
#include "dos.h"
#include "history.h"
#include "outcome.h"
#include "picklist.h"
#include "video.h"

bool (*select_screen_available)() = dos::console_available;

namespace {

constexpr int max_entries = history_max_entries;
constexpr int screen_rows = 25, screen_columns = 80;  // the screen the list is centred on
constexpr int frame_lines = 2;                        // a frame line on each side
constexpr int shown_length = screen_columns - frame_lines;
constexpr std::int16_t min_width = 35;
constexpr const char* title = " Select a Directory or Press <Esc> ";
static_assert(std::char_traits<char>::length(title) == min_width);

// Lines as read (cut at their line end): what a choice changes to. The list shows them cut
// to 78 characters, but changing to a cut path would go to the wrong place, so the change
// takes the whole line.
char lines[max_entries][history_line_size];
char entries[max_entries][shown_length + 2];
const char* items[max_entries];

void cut_at_line_end(char* line)
{
    if (char* end = std::strchr(line, '\n'))
        *end = '\0';
}

// Reads up to max_entries directory lines after the header; returns how many, widening
// `width`.
int read_entries(std::int16_t& width)
{
    dos::File* file = open_or_exit(history_file, "r");
    char line[history_line_size];
    int count = 0;
    if (dos::fgets(line, sizeof line, file) != nullptr) {
        while (count < max_entries && dos::fgets(lines[count], sizeof lines[count], file)) {
            cut_at_line_end(lines[count]);
            const std::size_t whole = std::strlen(lines[count]);
            const auto length = std::int16_t(std::min(whole, std::size_t(shown_length)));
            std::memcpy(entries[count], lines[count], std::size_t(length));
            entries[count][length] = '\0';
            if (length > width)
                width = length;
            items[count] = entries[count];
            ++count;
        }
    }
    dos::fclose(file);
    return count;
}

}  // namespace

std::int16_t select_directory(char* changer)
{
    history_begin_read();
    if (dos::access(history_file, 0) != 0 && dos::last_error == dos::error_file_not_found)
        fail(exit_bad_input, "\n*** The data file %s does not exist ***", history_file);
    std::int16_t width = min_width;
    const int count = read_entries(width);
    history_end_read();
    if (count == 0)
        fail(exit_bad_input, "\n*** The data file %s is empty ***", history_file);
    if (!select_screen_available())
        fail(exit_cannot_open, "\n\n*** /S needs a terminal to show the list on ***\n");

    const auto n = std::int16_t(count);
    const auto top = std::int16_t((screen_rows - frame_lines - n) / 2);
    const auto left = std::int16_t((screen_columns - frame_lines - width) / 2);
    const std::int16_t chosen = pick_list(top, left, items, n, n, colour_light_grey, colour_blue,
                                          box_double, title, pick_list_title_above, nullptr);
    if (chosen < 0)
        return chosen;
    return change_directory(changer, lines[chosen]);
}
