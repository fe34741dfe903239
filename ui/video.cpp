// The video state and character output through INT 10h: cursor, mode, cursor shape, the
// colour rule, the monochrome test and the general software-interrupt call.
#include "video.h"

#include "bda.h"
#include "machine.h"

namespace {

Byte active_page() { return peek8(bda_segment, bda_active_page); }

void video_call(Byte function, Byte al, Word bx, Word cx, Word dx)
{
    cpu.ax = make_word(function, al);
    cpu.bx = bx;
    cpu.cx = cx;
    cpu.dx = dx;
    software_interrupt(0x10);
}

// Function 09h at the cursor of the active page; the cursor stays.
void write_cells(Byte ch, Byte attr, Word count)
{
    video_call(0x09, ch, make_word(active_page(), attr), count, 0);
}

// One column right as an 8-bit value, on the same row: no wrap, no clipping.
void advance_cursor()
{
    std::int16_t row, col;
    get_cursor(&row, &col);
    set_cursor(row, Byte(col + 1));
}

Word register_pair(std::uint16_t high, std::uint16_t low)
{
    return make_word(Byte(high), Byte(low));
}

}  // namespace

std::uint8_t make_attribute(std::int16_t fg, std::int16_t bg)
{
    Byte background = Byte(bg << 4) & 0x70;
    auto foreground = std::int8_t(low_byte(Word(fg)));
    if (foreground > 15)
        return background | 0x80 | (foreground & 0x0F);
    return background | Byte(foreground);
}

void set_cursor(std::int16_t row, std::int16_t col)
{
    video_call(0x02, 0, make_word(active_page(), 0), 0, make_word(Byte(row), Byte(col)));
}

void get_cursor(std::int16_t* row, std::int16_t* col)
{
    video_call(0x03, 0, make_word(active_page(), 0), 0, 0);
    *row = high_byte(cpu.dx);
    *col = low_byte(cpu.dx);
}

void get_video_mode(std::int16_t* mode, std::int16_t* columns, std::int16_t* page)
{
    video_call(0x0F, 0, 0, 0, 0);
    *mode = low_byte(cpu.ax);
    *columns = high_byte(cpu.ax);
    *page = high_byte(cpu.bx);
}

// The bound is 13, the last scan line of the monochrome character cell, and is checked
// before the hide flag is looked at.
std::int16_t set_cursor_shape(std::int16_t hide, std::int16_t start, std::int16_t end)
{
    if (start < 0 || start > 13 || end < 0 || end > 13)
        return -1;
    RegisterSet regs{};
    regs.ah = 0x01;
    regs.ch = hide ? 32 : start;
    regs.cl = end;
    return call_interrupt(0x10, &regs, &regs);
}

// Bits 4-5 of the equipment word: 11 is monochrome. 00 (an EGA or VGA, whose own BIOS keeps
// the mode) counts as colour: those adapters show their text modes at B800h, where the
// region copies then also go, and take the colour cursor shape.
std::int16_t is_mono()
{
    RegisterSet regs{};
    call_interrupt(0x11, &regs, &regs);
    return (regs.al & 0x30) == 0x30 ? 1 : 0;
}

std::int16_t call_interrupt(std::int16_t number, const RegisterSet* in, RegisterSet* out)
{
    cpu.si = in->si;
    cpu.di = in->di;
    cpu.ax = register_pair(in->ah, in->al);
    cpu.bx = register_pair(in->bh, in->bl);
    cpu.cx = register_pair(in->ch, in->cl);
    cpu.dx = register_pair(in->dh, in->dl);
    if (in->es)
        cpu.es = in->es;
    if (in->ds)
        cpu.ds = in->ds;
    cpu.carry = false;
    software_interrupt(Byte(number));
    Registers result = cpu;
    cpu.ds = program_data_segment;
    *out = {program_data_segment,
            result.es,
            result.si,
            result.di,
            high_byte(result.ax),
            low_byte(result.ax),
            high_byte(result.bx),
            low_byte(result.bx),
            high_byte(result.cx),
            low_byte(result.cx),
            high_byte(result.dx),
            low_byte(result.dx)};
    if (!result.carry)
        return 0;
    return result.ax ? std::int16_t(result.ax) : 99;
}

void put_char_attr(std::int16_t count, std::int16_t ch, std::int16_t fg, std::int16_t bg)
{
    write_cells(Byte(ch), make_attribute(fg, bg), Word(count));
}

void put_char_tty(std::int16_t ch, std::int16_t colour)
{
    video_call(0x0E, Byte(ch), make_word(active_page(), Byte(colour)), 0, 0);
}

void put_char_color_advance(std::int16_t ch, std::int16_t fg, std::int16_t bg)
{
    write_cells(Byte(ch), make_attribute(fg, bg), 1);
    advance_cursor();
}

void put_string_color(const char* text, std::int16_t fg, std::int16_t bg)
{
    Byte attr = make_attribute(fg, bg);
    for (; *text; ++text) {
        write_cells(Byte(*text), attr, 1);
        advance_cursor();
    }
}
