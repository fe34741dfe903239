/* The small-model MZ .EXE: a 32-byte header, the code at CS:0, then the data segment
   (rodata, data, the constructor list, bss, the interrupt stack, the heap and, at its top,
   the stack), one 64 KiB segment at DS = SS = ES. The header's fields are computed here;
   the header itself is in mz_header.S. No relocations: the start-up code finds its data
   segment from CS. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

STACK_BYTES = 0x2000;
INTERRUPT_STACK_BYTES = 0xC00;

PHDRS
{
  header PT_LOAD;
  code PT_LOAD;
  data PT_LOAD;
}

SECTIONS
{
  .mz_header 0 : AT(0) { KEEP(*(.mz_header)) } :header
  ASSERT(SIZEOF(.mz_header) == 32, "the MZ header is 32 bytes")

  .text 0 : AT(32)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  } :code
  __text_bytes = ALIGN(SIZEOF(.text), 16);
  __data_paragraph = __text_bytes / 16;

  /* Offset 0 of the data segment is never an object's address: a null pointer does not
     point at anything. */
  .data 0 : AT(32 + __text_bytes)
  {
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
  } :data
  __data_file_bytes = SIZEOF(.data);

  .bss (NOLOAD) : AT(32 + __text_bytes + __data_file_bytes)
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
    . += INTERRUPT_STACK_BYTES;
    __interrupt_stack_top = .;
    __heap_start = .;
  } :data

  __stack_top = 0xFFF0;
  __heap_end = __stack_top - STACK_BYTES;
  ASSERT(__heap_start + 0x1000 <= __heap_end, "the data segment is full")
  ASSERT(__text_bytes <= 0x10000, "the code is more than 64 KiB")

  /* The header's fields. */
  __image_bytes = 32 + __text_bytes + __data_file_bytes;
  __mz_last_page = __image_bytes % 512;
  __mz_pages = (__image_bytes + 511) / 512;
  __mz_min_paragraphs = (0x10000 - __data_file_bytes) / 16;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}
