// The translation and buffering of text-mode streams over the back end's read and write
// (text_stream.h). fgets, fputs, fwrite, fprintf and ferror of dos.h.
#include "text_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos.h"

namespace dos {

namespace {

// Replaces the buffer's contents, so it may be called only when every byte in it has been
// consumed. End of input and failure both stick: after either, no further read is tried.
bool fill(Stream& stream)
{
    if (stream.at_end || stream.failed)
        return false;
    int count = stream_read(stream, stream.buffer, stream.capacity);
    if (count < 0) {
        stream.failed = true;
        return false;
    }
    stream.next = 0;
    stream.filled = static_cast<std::size_t>(count);
    if (count == 0)
        stream.at_end = true;
    return count > 0;
}

// Looks at the next byte without consuming it, refilling if needed. The cast keeps byte 0xFF at
// 255, apart from EOF.
int peek_byte(Stream& stream)
{
    if (stream.next == stream.filled && !fill(stream))
        return EOF;
    return static_cast<unsigned char>(stream.buffer[stream.next]);
}

int get_char(Stream& stream)
{
    if (stream.ctrl_z)
        return EOF;
    int c = peek_byte(stream);
    if (c == EOF)
        return EOF;
    ++stream.next;
    if (stream.binary)
        return c;
    // Ctrl+Z ends a text stream for good: the flag makes later calls return EOF even with bytes
    // left in the buffer.
    if (c == 0x1A) {
        stream.ctrl_z = true;
        return EOF;
    }
    // The '\r' is already held in `c`, so the peek may refill the buffer when the pair straddles
    // two reads. A '\r' before anything else, or at the end of input, is returned as it is.
    if (c == '\r' && peek_byte(stream) == '\n') {
        ++stream.next;
        return '\n';
    }
    return c;
}

// Flushes only when the buffer is full and another byte comes, so the last bytes written stay in
// it until stream_flush is called.
bool put_byte(Stream& stream, char c)
{
    if (stream.next == stream.capacity && !stream_flush(stream))
        return false;
    stream.buffer[stream.next++] = c;
    return true;
}

bool put_text(File* file, const char* text, std::size_t length)
{
    Stream* stream = file ? stream_of(file) : nullptr;
    if (!stream || !stream->writing || stream->failed)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        // In text mode "ok\n" goes out as the four bytes 'o', 'k', '\r', '\n'.
        if (!stream->binary && text[i] == '\n' && !put_byte(*stream, '\r'))
            return false;
        if (!put_byte(*stream, text[i]))
            return false;
    }
    return true;
}

}  // namespace

bool stream_mode_valid(const char* path, const char* mode)
{
    // "r" and "wb" pass; a '+' anywhere is refused, since a stream either reads or writes its one
    // buffer.
    if (path && mode && (mode[0] == 'r' || mode[0] == 'w' || mode[0] == 'a') &&
        !std::strchr(mode, '+'))
        return true;
    last_error = error_invalid_parameter;
    return false;
}

// The stream keeps the pointer, so `buffer` must outlive its use, and `capacity` must be at least
// 1 because put_byte stores a byte after flushing.
void stream_start(Stream& stream, char* buffer, std::size_t capacity, bool writing, bool binary)
{
    stream = Stream{};
    stream.buffer = buffer;
    stream.capacity = capacity;
    stream.writing = writing;
    stream.binary = binary;
}

bool stream_flush(Stream& stream)
{
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (done < stream.next && !stream.failed) {
        int count = stream_write(stream, stream.buffer + done, stream.next - done);
        if (count <= 0) {
            if (count == 0)
                last_error = error_disk_full;
            stream.failed = true;
        } else {
            done += static_cast<std::size_t>(count);
        }
    }
    // Emptied after a failure too: the unwritten bytes are dropped and the stream stays failed.
    stream.next = 0;
    return !stream.failed;
}

char* fgets(char* buffer, int size, File* file)
{
    Stream* stream = file ? stream_of(file) : nullptr;
    if (!buffer || size <= 0 || !stream || stream->writing)
        return nullptr;
    int length = 0;
    while (length < size - 1) {
        int c = get_char(*stream);
        if (c == EOF)
            break;
        buffer[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // A read error discards the part of the line already read. With size 1 there is no room for a
    // character, so the result is an empty string rather than the end of the file.
    if (stream->failed || (length == 0 && size > 1))
        return nullptr;
    buffer[length] = '\0';
    return buffer;
}

int fputs(const char* text, File* file)
{
    if (!text)
        return EOF;
    return put_text(file, text, std::strlen(text)) ? 0 : EOF;
}

// The count of whole items written.
std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file)
{
    if (!data || size == 0)
        return 0;
    const char* bytes = static_cast<const char*>(data);
    // An item counts once it is in the buffer, which may be before it reaches the file.
    for (std::size_t i = 0; i < count; ++i)
        if (!put_text(file, bytes + i * size, size))
            return i;
    return count;
}

// A text longer than the buffer on the stack is formatted again into the heap.
int fprintf(File* file, const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up `args`, so the second pass needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool written = false;
    // A length of 511 still fits with its terminator; 512 goes to the heap.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        written = put_text(file, small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        std::size_t bytes = static_cast<std::size_t>(length) + 1;
        char* large = static_cast<char*>(dos::malloc(bytes));
        if (large) {
            std::vsnprintf(large, bytes, format, again);
            written = put_text(file, large, static_cast<std::size_t>(length));
            dos::free(large);
        }
    }
    va_end(again);
    // The length is that of the formatted text, without any '\r' added on the way out.
    return written ? length : -1;
}

int ferror(File* file)
{
    Stream* stream = file ? stream_of(file) : nullptr;
    return stream && stream->failed ? 1 : 0;
}

}  // namespace dos
