// Buffered text-mode streams as the DOS C run time has them, one implementation for every
// back end: on reading CR LF becomes one line end and a 0x1A byte ends the file; on
// writing a line end becomes CR LF ("b" in the mode turns both off). The back end's File
// is a Stream with its own handle, and the back end supplies the three primitives below;
// this code calls nothing of the host and needs no heap but dos::malloc.
#pragma once

#include <cstddef>

#include "dos.h"

namespace dos {

struct File;

struct Stream {
    char* buffer = nullptr;  // the back end's storage, capacity bytes
    std::size_t capacity = 0;
    std::size_t next = 0;    // reading: the next byte; writing: the bytes held
    std::size_t filled = 0;  // reading: the bytes held
    bool writing = false;
    bool binary = false;  // no CR LF or ^Z translation
    bool at_end = false;  // the file is read to its end
    bool ctrl_z = false;  // a 0x1A byte was met: the text ends there
    bool failed = false;  // a read or a write failed
};

// Supplied by the back end. stream_read: the count read, 0 at the end of the file, -1 on a
// failure (last_error set). stream_write: the count written, some of them at least; 0 when
// nothing could be written (a full disk), -1 on a failure (last_error set).
Stream* stream_of(File* file);
int stream_read(Stream& stream, char* buffer, std::size_t bytes);
int stream_write(Stream& stream, const char* data, std::size_t bytes);

// fopen's first step: the slot of `table` for a stream opened with `mode` ("r", "w" or
// "a", with "b" for binary). Null, with last_error set, for a mode or a path of null or
// another mode (invalid parameter), or when every slot is in use (too many open files).
bool stream_mode_valid(const char* path, const char* mode);
template <class Slot, std::size_t count>
Slot* stream_slot(Slot (&table)[count], const char* path, const char* mode)
{
    if (!stream_mode_valid(path, mode))
        return nullptr;
    for (Slot& slot : table)
        if (!slot.in_use)
            return &slot;
    last_error = error_too_many_open_files;
    return nullptr;
}

// Sets `stream` up to start reading or writing over `buffer`.
void stream_start(Stream& stream, char* buffer, std::size_t capacity, bool writing, bool binary);
// Writes out what is held; false once the stream has failed.
bool stream_flush(Stream& stream);

}  // namespace dos
