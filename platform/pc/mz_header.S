// The 32-byte MZ header of the small-model .EXE; the linker script computes its fields.
    .section .mz_header,"a",@progbits
    .ascii "MZ"
    .word __mz_last_page
    .word __mz_pages
    .word 0                     // relocations
    .word 2                     // header paragraphs
    .word __mz_min_paragraphs   // memory beyond the image: the rest of the data segment
    .word 0xFFFF                // as much as there is (the start-up code gives it back)
    .word __data_paragraph      // SS, relative to the image
    .word __stack_top           // SP
    .word 0                     // checksum
    .word 0                     // IP: _start
    .word 0                     // CS, relative to the image
    .word 0x1C                  // relocation table offset
    .word 0                     // overlay
    .long 0                     // to 32 bytes
