// The BIOS data area at segment 0040h: every field the program uses, named once.
#pragma once

#include "machine.h"

constexpr Word bda_segment = 0x0040;

constexpr Word bda_equipment = 0x0010;    // word: bits 4-5 initial video mode
constexpr Word bda_shift_state = 0x0017;  // byte: bit 2 Ctrl, bit 3 Alt, bits 0-1 Shift
constexpr Word bda_kbd_head = 0x001A;     // word: offset of the next key to take
constexpr Word bda_kbd_tail = 0x001C;     // word: offset where the next key is stored
constexpr Word bda_kbd_buffer = 0x001E;   // 16 words, up to 003Dh
constexpr Word bda_kbd_buffer_end = 0x003E;
constexpr Word bda_video_mode = 0x0049;        // byte
constexpr Word bda_video_columns = 0x004A;     // word
constexpr Word bda_video_page_size = 0x004C;   // word
constexpr Word bda_cursor_positions = 0x0050;  // 8 words, one per page: high row, low column
constexpr Word bda_cursor_shape = 0x0060;      // word: high start line, low end line
constexpr Word bda_active_page = 0x0062;       // byte
constexpr Word bda_crt_base_port = 0x0063;     // word: 3D4h colour, 3B4h monochrome
constexpr Word bda_tick_count = 0x006C;        // dword, about 18.2065 ticks a second
constexpr Word bda_break_flag = 0x0071;        // byte: bit 7 set by Ctrl+Break
constexpr Word bda_ega_info = 0x0087;          // byte: non-zero with bit 3 clear = EGA/VGA active
constexpr Word bda_kbd_status = 0x0096;        // byte: bit 0 inside an E1h sequence,
                                               // bit 1 the last scan code was E0h
constexpr Byte kbd_status_e1 = 0x01, kbd_status_e0 = 0x02;

// Bits of the shift state at 0040:0017.
constexpr Byte shift_right = 0x01, shift_left = 0x02, shift_ctrl = 0x04, shift_alt = 0x08;
constexpr Byte shift_scroll_lock = 0x10, shift_num_lock = 0x20, shift_caps_lock = 0x40;
constexpr Byte shift_insert = 0x80;

constexpr Word video_segment_colour = 0xB800;
constexpr Word video_segment_mono = 0xB000;
