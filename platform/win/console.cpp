// The Windows console as the emulated machine's display and keyboard. The screen is a
// console screen buffer of its own, made active while the program shows its text screen
// (as a terminal's alternate screen), drawn from video memory; key events become the scan
// codes a PC keyboard sends. The console's input mode and active buffer are given back
// before output, at a child program and on every way out. Ctrl+C is an ordinary key
// while the screen is shown; Ctrl-Break is silenced.
#include <atomic>
#include <cstring>
#include <string>

#include "bda.h"
#include "bios.h"
#include "codepage.h"
#include "dos.h"
#include "machine.h"
#include "win_internal.h"

namespace dos {
namespace {

constexpr int columns = 80, rows = 25;
constexpr Byte scan_c = 0x2E;

HANDLE input = INVALID_HANDLE_VALUE;     // CONIN$: the console even when stdin is redirected
HANDLE original = INVALID_HANDLE_VALUE;  // the screen buffer active before the program's
HANDLE screen = INVALID_HANDLE_VALUE;    // the program's own screen buffer
HANDLE wake = nullptr;                   // set by the control handler
bool probed = false, present = false;
DWORD saved_input_mode = 0;
std::atomic<bool> shown{false};
std::atomic<bool> ctrl_c_pending{false};
Word shadow[rows * columns];
bool shadow_valid = false;
Word shadow_cursor = 0xFFFF, shadow_shape = 0xFFFF;
bool line_open = false;

bool probe()
{
    if (probed)
        return present;
    probed = true;
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    original = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    present = input != INVALID_HANDLE_VALUE && original != INVALID_HANDLE_VALUE &&
              GetConsoleMode(input, &mode) && GetConsoleScreenBufferInfo(original, &info);
    return present;
}

// The screen as video memory holds it: the active page of the text mode.
void read_screen(Word (&cells)[rows * columns])
{
    Word page_bytes = peek16(bda_segment, bda_video_page_size);
    Word start = Word(peek8(bda_segment, bda_active_page) * page_bytes);
    memory_read(display_segment(), start, cells, sizeof cells);
}

void draw()
{
    Word cells[rows * columns];
    read_screen(cells);
    if (!shadow_valid || std::memcmp(cells, shadow, sizeof cells) != 0) {
        CHAR_INFO out[rows * columns];
        for (int i = 0; i < rows * columns; ++i) {
            out[i].Char.UnicodeChar = wchar_t(codepage::glyph(Byte(cells[i])));
            // The console's attributes are the PC's: blue 1, green 2, red 4, bright 8, the
            // background above. Bit 7 (blink) has no console form and is left out.
            out[i].Attributes = WORD(cells[i] >> 8 & 0x7F);
        }
        SMALL_RECT area{0, 0, columns - 1, rows - 1};
        WriteConsoleOutputW(screen, out, COORD{columns, rows}, COORD{0, 0}, &area);
        std::memcpy(shadow, cells, sizeof cells);
        shadow_valid = true;
    }
    Byte page = peek8(bda_segment, bda_active_page);
    Word cursor = peek16(bda_segment, Word(bda_cursor_positions + 2 * page));
    Word shape = peek16(bda_segment, bda_cursor_shape);
    if (cursor != shadow_cursor || shape != shadow_shape) {
        SetConsoleCursorPosition(screen, COORD{SHORT(low_byte(cursor)), SHORT(high_byte(cursor))});
        Byte top = high_byte(shape), bottom = low_byte(shape) & 0x1F;
        bool hidden = (top & 0x20) || (top & 0x1F) > bottom;
        CONSOLE_CURSOR_INFO info{hidden ? 25u : DWORD(25), !hidden};
        SetConsoleCursorInfo(screen, &info);
        shadow_cursor = cursor;
        shadow_shape = shape;
    }
}

void show()
{
    if (shown || !probe())
        return;
    if (screen == INVALID_HANDLE_VALUE) {
        screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (screen == INVALID_HANDLE_VALUE)
            return;
        GetConsoleMode(input, &saved_input_mode);
    }
    SetConsoleActiveScreenBuffer(screen);
    // Keys as they are: no Ctrl+C processing, no line editing, no echo, no quick edit.
    SetConsoleMode(input, ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT);
    shadow_valid = false;
    shadow_cursor = shadow_shape = 0xFFFF;
    shown = true;
}

void refresh()
{
    if (shown)
        draw();
}

// The grey keys, which a PC keyboard sends with the E0h prefix (Windows marks them
// ENHANCED_KEY, which Wine's terminal console leaves out).
bool grey_key(WORD virtual_key)
{
    switch (virtual_key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE: return true;
    default: return false;
    }
}

// One key press as the PC keyboard would send it: ASCII keys and the keys without a
// character by their scan code, with the modifiers held; another character straight into
// the ring as its code-page byte.
void deliver(const KEY_EVENT_RECORD& key)
{
    WORD vk = key.wVirtualKeyCode;
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL)
        return;
    DWORD state = key.dwControlKeyState;
    unsigned modifiers = 0;
    if (state & SHIFT_PRESSED)
        modifiers |= key_shift;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED))
        modifiers |= key_ctrl;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
        modifiers |= key_alt;
    if ((state & ENHANCED_KEY) || grey_key(vk))
        modifiers |= key_extended;
    wchar_t c = key.uChar.UnicodeChar;
    Byte scan = Byte(key.wVirtualScanCode);
    for (WORD n = 0; n < (key.wRepeatCount ? key.wRepeatCount : 1); ++n) {
        if (scan != 0 && c < 0x80) {
            keyboard_press(scan, modifiers);
        } else if (c >= 0x80) {
            int code = codepage::byte_for(char32_t(c));
            if (code >= 0)
                keyboard_store_word(Word(code));
        }
    }
}

void pump_input()
{
    refresh();
    if (!shown)
        return;
    if (ctrl_c_pending.exchange(false))
        keyboard_press(scan_c, key_ctrl);
    while (keyboard_ring_has_room()) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0)
            return;
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0)
            return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            deliver(record.Event.KeyEvent);
        else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT)
            shadow_valid = false;
    }
}

bool wait_input()
{
    refresh();
    if (!shown)
        return false;
    HANDLE handles[] = {input, wake};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    return true;
}

void idle_until(std::int64_t deadline_ns)
{
    refresh();
    std::int64_t left_ns = deadline_ns - machine_host.clock_ns();
    if (left_ns <= 0)
        return;
    DWORD ms = DWORD((left_ns + 999'999) / 1'000'000);
    if (shown) {
        HANDLE handles[] = {input, wake};
        WaitForMultipleObjects(2, handles, FALSE, ms);
    } else {
        Sleep(ms);
    }
}

// The beep is the console's bell, written to the screen buffer shown (a character the
// console sounds, not draws).
void speaker(bool on, Word)
{
    DWORD done = 0;
    if (on && shown)
        WriteConsoleW(screen, L"\a", 1, &done, nullptr);
}

BOOL WINAPI on_control(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        // Where the console sends Ctrl+C as a signal whatever the mode (Wine's terminal
        // console), it is taken as the key it was.
        if (!shown)
            return FALSE;
        ctrl_c_pending = true;
        SetEvent(wake);
        return TRUE;
    case CTRL_BREAK_EVENT: return TRUE;
    default: console_shutdown(); return FALSE;
    }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*)
{
    console_shutdown();
    return EXCEPTION_CONTINUE_SEARCH;
}

HANDLE standard_output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool output_is_console()
{
    DWORD mode;
    return GetConsoleMode(standard_output(), &mode) != 0;
}

void write_all(const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD done = 0;
        if (!WriteFile(standard_output(), data, DWORD(left), &done, nullptr) || done == 0)
            return;
        data += done;
        left -= done;
    }
}

}  // namespace

void console_install()
{
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    machine_host.pump_input = pump_input;
    machine_host.idle_until = idle_until;
    machine_host.speaker = speaker;
    machine_host.video_touched = show;
    machine_host.wait_input = wait_input;
    SetConsoleCtrlHandler(on_control, TRUE);
    SetUnhandledExceptionFilter(on_crash);
}

bool console_present() { return probe(); }

void console_suspend()
{
    if (!shown)
        return;
    shown = false;
    SetConsoleActiveScreenBuffer(original);
    SetConsoleMode(input, saved_input_mode);
}

void console_shutdown()
{
    console_suspend();
    if (screen != INVALID_HANDLE_VALUE) {
        CloseHandle(screen);
        screen = INVALID_HANDLE_VALUE;
    }
}

// On the console, the code page's glyphs for its control bytes (but CR, LF, TAB and BEL):
// a control byte of a name is shown, never acted on. To a file or a pipe, the bytes.
void console_write(const std::string& bytes)
{
    if (bytes.empty())
        return;
    line_open = bytes.back() != '\n';
    if (!output_is_console()) {
        std::string out;
        for (char c : bytes) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        write_all(out);
        return;
    }
    std::wstring out;
    for (char b : bytes) {
        Byte code = Byte(b);
        if (code == '\n')
            out += L"\r\n";
        else if (code == '\r' || code == '\t' || code == '\a' || (code >= 0x20 && code < 0x7F))
            out += wchar_t(code);
        else
            out += wchar_t(codepage::glyph(code));
    }
    DWORD done = 0;
    WriteConsoleW(standard_output(), out.data(), DWORD(out.size()), &done, nullptr);
}

void console_end_line()
{
    if (line_open && output_is_console()) {
        DWORD done = 0;
        WriteConsoleW(standard_output(), L"\r\n", 2, &done, nullptr);
    }
    line_open = false;
}

}  // namespace dos

namespace codepage {

// Host text (a setting's value) as the console may show it: control characters, which the
// console would act on, as '?'.
std::string shown(std::string_view host_text)
{
    std::string out(host_text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

}  // namespace codepage
