// The video BIOS (INT 10h) over text video memory, the video fields of the data area, the
// equipment bits of the adapter and the CRT status port.
#include "bios_internal.h"

#include <algorithm>

namespace {

std::uint64_t status_reads;

// The CRT status register: bit 0 (display in retrace) and bit 3 (vertical retrace) are set
// on every other read, so a "wait while set" and a "wait until set" loop each end after at
// most two reads, and a copy timed against them runs the same way on every run.
Byte crt_status_in(Word)
{
    ++status_reads;
    return (status_reads & 1) ? 0x09 : 0x00;
}

Byte columns_of(Byte mode) { return (mode <= 1 || mode == 4 || mode == 5) ? 40 : 80; }

Word page_bytes_of(Byte mode)
{
    if (mode <= 1)
        return 0x0800;
    if (mode >= 4 && mode <= 6)
        return 0x4000;
    return 0x1000;
}

// Bits 4-5 of the equipment word, the initial video mode: 11 monochrome, 10 80x25 colour,
// 01 40x25 colour, 00 an adapter with a BIOS of its own (EGA, VGA) in a colour mode. An
// EGA or VGA in mode 7 reports 11, as its BIOS does, since its text is then at B000h.
Word equipment_video_bits(Adapter adapter, Byte mode)
{
    if (mode == 7)
        return 0x30;
    switch (adapter) {
    case Adapter::mda: return 0x30;
    case Adapter::cga: return columns_of(mode) == 40 ? 0x10 : 0x20;
    case Adapter::ega:
    case Adapter::vga: return 0x00;
    }
    return 0x00;
}

// Both text segments, B000h and B800h, become blanks in light grey on black (on first use).
void blank_video_memory()
{
    Byte* cells = memory_pointer(video_segment_mono, 0);
    for (std::uint32_t offset = 0; offset < 0x10000; offset += 2) {
        cells[offset] = ' ';
        cells[offset + 1] = 0x07;
    }
}

// ---- The state the services work on, all of it in the data area ----------------------
Byte columns() { return Byte(peek16(bda_segment, bda_video_columns)); }
Byte active_page() { return peek8(bda_segment, bda_active_page); }
Word cursor_field(Byte page) { return Word(bda_cursor_positions + (page & 7) * 2); }

Word cell_offset(Byte page, Byte row, Byte col)
{
    return Word(page * peek16(bda_segment, bda_video_page_size) + (row * columns() + col) * 2);
}

Word cell_count() { return Word(text_rows * columns()); }

void put_cell(Byte page, unsigned index, Byte ch, Byte attr)
{
    Word offset = Word(page * peek16(bda_segment, bda_video_page_size) + index * 2);
    poke16(display_segment(), offset, make_word(attr, ch));
}

// ---- The services ---------------------------------------------------------------------
void video_set_cursor_shape(Byte start, Byte end)
{
    poke16(bda_segment, bda_cursor_shape, make_word(start, end));
}

void video_set_cursor(Byte page, Byte row, Byte col)
{
    poke16(bda_segment, cursor_field(page), make_word(row, col));
}

void video_get_cursor(Byte page)
{
    cpu.dx = peek16(bda_segment, cursor_field(page));
    cpu.cx = peek16(bda_segment, bda_cursor_shape);
}

void copy_row(Byte page, Byte from, Byte to, Byte left, Byte right)
{
    Word seg = display_segment();
    for (Byte col = left; col <= right; ++col)
        poke16(seg, cell_offset(page, to, col), peek16(seg, cell_offset(page, from, col)));
}

void blank_row(Byte page, Byte row, Byte left, Byte right, Byte attr)
{
    for (Byte col = left; col <= right; ++col)
        poke16(display_segment(), cell_offset(page, row, col), make_word(attr, ' '));
}

// Functions 06h and 07h: the window is clipped to the screen; 0 lines, or as many as the
// window is high, blank it.
void video_scroll(bool up, Byte lines, Byte attr, Byte top, Byte left, Byte bottom, Byte right)
{
    bottom = std::min<Byte>(bottom, text_rows - 1);
    right = std::min<Byte>(right, columns() - 1);
    if (top > bottom || left > right)
        return;
    Byte page = active_page();
    int height = bottom - top + 1;
    if (lines == 0 || lines > height)
        lines = Byte(height);
    for (int i = 0; i < height - lines; ++i) {
        if (up)
            copy_row(page, Byte(top + i + lines), Byte(top + i), left, right);
        else
            copy_row(page, Byte(bottom - i - lines), Byte(bottom - i), left, right);
    }
    for (int i = 0; i < lines; ++i)
        blank_row(page, up ? Byte(bottom - i) : Byte(top + i), left, right, attr);
}

// Function 09h: `count` cells from the cursor on, running on into the next rows and
// stopping at the end of the page; the cursor does not move.
void video_write_char_attr(Byte page, Byte ch, Byte attr, Word count)
{
    Word cursor = peek16(bda_segment, cursor_field(page));
    unsigned first = high_byte(cursor) * columns() + low_byte(cursor);
    unsigned last = std::min<unsigned>(first + count, cell_count());
    for (unsigned index = first; index < last; ++index)
        put_cell(page, index, ch, attr);
}

void teletype_line_feed(Byte page, Byte& row)
{
    if (row + 1 < text_rows) {
        ++row;
        return;
    }
    Word seg = display_segment();
    Byte attr = high_byte(peek16(seg, cell_offset(page, row, 0)));
    video_scroll(true, 1, attr, 0, 0, text_rows - 1, Byte(columns() - 1));
}

// The bell: a short tone on the speaker, which the host turns into its own bell.
void teletype_bell()
{
    machine_host.speaker(true, 1331);
    machine_host.speaker(false, 0);
}

// Function 0Eh on the active page: bell, backspace, carriage return and line feed are acted
// on; other characters are written keeping the cell's attribute, wrapping and scrolling.
void video_teletype(Byte ch)
{
    Byte page = active_page();
    Word cursor = peek16(bda_segment, cursor_field(page));
    Byte row = high_byte(cursor), col = low_byte(cursor);
    switch (ch) {
    case 0x07: teletype_bell(); return;
    case 0x08: col = col ? Byte(col - 1) : col; break;
    case 0x0D: col = 0; break;
    case 0x0A: teletype_line_feed(page, row); break;
    default: {
        Word offset = cell_offset(page, row, col);
        poke8(display_segment(), offset, ch);
        if (++col >= columns()) {
            col = 0;
            teletype_line_feed(page, row);
        }
    }
    }
    video_set_cursor(page, row, col);
}

void video_get_mode()
{
    cpu.ax = make_word(columns(), peek8(bda_segment, bda_video_mode));
    set_high(cpu.bx, active_page());
}

}  // namespace

Word display_segment()
{
    return peek8(bda_segment, bda_video_mode) == 7 ? video_segment_mono : video_segment_colour;
}

std::uint64_t crt_status_reads() { return status_reads; }

void video_reset(const MachineConfig& config)
{
    Byte mode = config.adapter == Adapter::mda ? 7 : config.video_mode;
    bool ega = config.adapter == Adapter::ega || config.adapter == Adapter::vga;
    poke16(bda_segment, bda_equipment, equipment_video_bits(config.adapter, mode));
    poke8(bda_segment, bda_video_mode, mode);
    poke16(bda_segment, bda_video_columns, columns_of(mode));
    poke16(bda_segment, bda_video_page_size, page_bytes_of(mode));
    poke8(bda_segment, bda_active_page, config.active_page & 7);
    poke16(bda_segment, bda_crt_base_port, mode == 7 ? 0x3B4 : 0x3D4);
    poke16(bda_segment, bda_cursor_shape, mode == 7 ? 0x0B0C : 0x0607);
    poke8(bda_segment, bda_ega_info, ega ? 0x60 : 0x00);
    memory_fill_on_first_use(linear_address(video_segment_mono, 0), 0x10000, blank_video_memory);
    status_reads = 0;
    port_bind(0x3DA, crt_status_in, nullptr);
    port_bind(0x3BA, crt_status_in, nullptr);
}

// INT 10h.
void video_bios()
{
    machine_host.video_touched();
    Byte bh = high_byte(cpu.bx), bl = low_byte(cpu.bx), al = low_byte(cpu.ax);
    Byte ch = high_byte(cpu.cx), cl = low_byte(cpu.cx);
    Byte dh = high_byte(cpu.dx), dl = low_byte(cpu.dx);
    switch (high_byte(cpu.ax)) {
    case 0x01: video_set_cursor_shape(ch, cl); break;
    case 0x02: video_set_cursor(bh, dh, dl); break;
    case 0x03: video_get_cursor(bh); break;
    case 0x06: video_scroll(true, al, bh, ch, cl, dh, dl); break;
    case 0x07: video_scroll(false, al, bh, ch, cl, dh, dl); break;
    case 0x09: video_write_char_attr(bh, al, bl, cpu.cx); break;
    case 0x0E: video_teletype(al); break;
    case 0x0F: video_get_mode(); break;
    default: break;
    }
}
