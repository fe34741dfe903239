// Where the few large tables that start zeroed go (the emulated memory, the port space, the
// table of streams, the saved signal actions): after every other variable of the program. A run touches only a page
// or two of each, and the small variables it touches then lie together in a few pages
// instead of being spread around them, each page costing a fault at start.
#pragma once

#if defined(__GNUC__) && defined(__ELF__) && defined(__x86_64__)
// The large-data section of the x86-64 ELF linker scripts, placed after .bss.
#define TAVO_LARGE_TABLE [[gnu::section(".lbss")]]
#else
#define TAVO_LARGE_TABLE
#endif
