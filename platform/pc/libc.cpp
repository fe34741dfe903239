// The small C library the program uses: string and character functions, the printf
// family's formatting, and what the compiler and the C++ headers call (memory moves,
// new and delete, the library's throw functions, static destructors).
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "dos.h"

using std::size_t;

extern "C" {

// The string instruction advances `to` in its register, so the starting address is kept aside as
// the return value. The copy runs upwards, which relies on the direction flag being clear, and a
// count of zero copies nothing.
void* memcpy(void* to, const void* from, size_t bytes)
{
    void* result = to;
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(bytes) : : "memory");
    return result;
}

void* memmove(void* to, const void* from, size_t bytes)
{
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    // An upward copy only harms an overlap where the destination starts inside the source. With s
    // = 100 and 10 bytes, d = 105 must go backwards, while d = 95 or d = 110 can use memcpy. A
    // count of zero also leaves here, so the `bytes - 1` below cannot wrap.
    if (d <= s || d >= s + bytes)
        return memcpy(to, from, bytes);
    d += bytes - 1;
    s += bytes - 1;
    // With the direction flag set the copy runs down from the last byte. cld has to follow,
    // because memcpy, memset and compiled code count on the flag being clear.
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(bytes) : : "memory");
    return to;
}

// Only the low byte of `value` is stored, since stosb writes AL.
void* memset(void* to, int value, size_t bytes)
{
    void* result = to;
    asm volatile("rep stosb" : "+D"(to), "+c"(bytes) : "a"(value) : "memory");
    return result;
}

// Bytes compare as unsigned, so 0x80 sorts after 0x7F; the result is the difference at the first
// mismatch.
int memcmp(const void* a, const void* b, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    for (; bytes; --bytes, ++p, ++q)
        if (*p != *q)
            return *p - *q;
    return 0;
}

void* memchr(const void* data, int c, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (; bytes; --bytes, ++p)
        if (*p == static_cast<unsigned char>(c))
            return const_cast<unsigned char*>(p);
    return nullptr;
}

size_t strlen(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

int strcmp(const char* a, const char* b)
{
    for (; *a && *a == *b; ++a, ++b) {
    }
    // The loop stops at the first difference or at the end of `a`, so a shorter string sorts
    // first: "ab" against "abc" gives 0 - 'c', a negative number.
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

int strncmp(const char* a, const char* b, size_t n)
{
    for (; n && *a && *a == *b; --n, ++a, ++b) {
    }
    // When n has run out the compared parts were equal, and the characters now pointed at lie
    // beyond the limit, so they must not decide the result.
    return n ? static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b) : 0;
}

char* strcpy(char* to, const char* from)
{
    char* result = to;
    // The assignment is also the loop test, so the terminator is copied before the loop ends.
    // There is no bound: the caller must provide the room.
    while ((*to++ = *from++)) {
    }
    return result;
}

char* strcat(char* to, const char* from)
{
    strcpy(to + strlen(to), from);
    return to;
}

char* strchr(const char* text, int c)
{
    for (;; ++text) {
        // The match is tested before the end, so searching for '\0' returns the terminator's
        // address rather than null.
        if (*text == char(c))
            return const_cast<char*>(text);
        if (!*text)
            return nullptr;
    }
}

char* strrchr(const char* text, int c)
{
    const char* found = nullptr;
    for (;; ++text) {
        if (*text == char(c))
            found = text;
        if (!*text)
            return const_cast<char*>(found);
    }
}

// Returns the full length when nothing from `reject` occurs, so text + result always points at a
// delimiter or at the terminator. The PATH search depends on this for its last entry.
size_t strcspn(const char* text, const char* reject)
{
    size_t n = 0;
    for (; text[n]; ++n)
        if (strchr(reject, text[n]))
            break;
    return n;
}

// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
int isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int isdigit(int c) { return c >= '0' && c <= '9'; }
int isalpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int isupper(int c) { return c >= 'A' && c <= 'Z'; }
int islower(int c) { return c >= 'a' && c <= 'z'; }
int toupper(int c) { return islower(c) ? c - 'a' + 'A' : c; }
int tolower(int c) { return isupper(c) ? c - 'A' + 'a' : c; }

// ---- Formatting ----------------------------------------------------------------------
namespace {

// `length` counts every character the full text needs, stored or not, so that vsnprintf can return
// the untruncated length.
struct Output {
    char* buffer;
    size_t size;
    size_t length = 0;
    void put(char c)
    {
        // Keeps one place for the terminator: a size of 4 stores at 0, 1 and 2. Adding to `length`
        // instead of subtracting from `size` keeps a size of 0 from wrapping.
        if (length + 1 < size)
            buffer[length] = c;
        ++length;
    }
};

struct Conversion {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: a zero printed with precision 0 has
    // no digits.
    int precision = -1;
};

// A zero or negative count writes nothing, so callers can pass width minus length unchecked.
void pad(Output& out, int count, char c)
{
    for (; count > 0; --count)
        out.put(c);
}

void put_text(Output& out, const Conversion& conv, const char* text, int length)
{
    if (!conv.left)
        pad(out, conv.width - length, ' ');
    for (int i = 0; i < length; ++i)
        out.put(text[i]);
    if (conv.left)
        pad(out, conv.width - length, ' ');
}

// 32-bit numbers only: the compiler's 64-bit division helpers are 32-bit code.
void put_number(Output& out, Conversion conv, std::uint32_t magnitude, bool negative, unsigned base,
                bool upper)
{
    // Digits are collected lowest first and written out in reverse. The longest 32-bit number
    // takes 10 decimal or 8 hexadecimal digits.
    char digits[12];
    int count = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[count++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    if (conv.precision == 0 && count == 1 && digits[0] == '0')
        count = 0;
    char sign = negative ? '-' : conv.plus ? '+' : conv.space ? ' ' : 0;
    int zeros = conv.precision > count ? conv.precision - count : 0;
    int length = count + zeros + (sign ? 1 : 0);
    // Zero fill applies only without '-' and without a precision. It turns the missing width into
    // zeros after the sign: "%05d" with -42 has length 3, gains 2 zeros and gives "-0042".
    // `length` then equals the width, so no blanks are added.
    if (conv.zero && !conv.left && conv.precision < 0 && conv.width > length) {
        zeros += conv.width - length;
        length = conv.width;
    }
    if (!conv.left)
        pad(out, conv.width - length, ' ');
    if (sign)
        out.put(sign);
    pad(out, zeros, '0');
    while (count)
        out.put(digits[--count]);
    if (conv.left)
        pad(out, conv.width - length, ' ');
}

// Flags may come in any order. A leading 0 is consumed here, so it is not taken as part of the
// width.
const char* read_flags(const char* f, Conversion& conv)
{
    for (;; ++f) {
        switch (*f) {
        case '-': conv.left = true; break;
        case '0': conv.zero = true; break;
        case '+': conv.plus = true; break;
        case ' ': conv.space = true; break;
        default: return f;
        }
    }
}

// Moves the caller's pointer past the digits. Without any digit the result is 0, which makes "%.d"
// a precision of 0.
int read_int(const char*& f)
{
    int value = 0;
    while (isdigit(*f))
        value = value * 10 + (*f++ - '0');
    return value;
}

// Reads the flags, width, precision and length of a conversion after its '%'; returns
// where its conversion character is.
const char* read_conversion(const char* f, Conversion& conv, va_list& args)
{
    f = read_flags(f, conv);
    if (*f == '*') {
        conv.width = va_arg(args, int);
        // A negative width from an argument means left alignment: -6 becomes '-' with width 6.
        if (conv.width < 0) {
            conv.left = true;
            conv.width = -conv.width;
        }
        ++f;
    } else {
        conv.width = read_int(f);
    }
    if (*f == '.') {
        ++f;
        if (*f == '*') {
            // A negative precision can stay as it is, because the later tests treat any value
            // below 0 as none given.
            conv.precision = va_arg(args, int);
            ++f;
        } else {
            conv.precision = read_int(f);
        }
    }
    while (*f == 'l' || *f == 'h' || *f == 'z')
        ++f;  // int, long and size_t are all 32 bits
    return f;
}

// `args` is a reference, so each argument taken here or for a '*' stays consumed for the next
// conversion. An unknown character writes nothing and takes no argument.
void convert(Output& out, const Conversion& conv, char conversion, va_list& args)
{
    switch (conversion) {
    case 'd':
    case 'i': {
        int value = va_arg(args, int);
        // Negating in unsigned arithmetic also handles the lowest int, whose magnitude 2147483648
        // does not fit in an int.
        auto magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
        put_number(out, conv, magnitude, value < 0, 10, false);
        break;
    }
    case 'u': put_number(out, conv, va_arg(args, unsigned), false, 10, false); break;
    case 'x':
    case 'p': put_number(out, conv, va_arg(args, unsigned), false, 16, false); break;
    case 'X': put_number(out, conv, va_arg(args, unsigned), false, 16, true); break;
    case 'c': {
        char c = char(va_arg(args, int));
        put_text(out, conv, &c, 1);
        break;
    }
    case 's': {
        const char* text = va_arg(args, const char*);
        if (!text)
            text = "(null)";
        int length = 0;
        while (text[length] && (conv.precision < 0 || length < conv.precision))
            ++length;
        put_text(out, conv, text, length);
        break;
    }
    case '%': out.put('%'); break;
    default: break;
    }
}

}  // namespace

int vsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    Output out{buffer, size};
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        Conversion conv;
        f = read_conversion(f + 1, conv, args);
        // The format ended inside a conversion. Leaving here keeps the loop's ++f from stepping
        // past the terminator.
        if (!*f)
            break;
        convert(out, conv, *f, args);
    }
    // Truncated text ends in the last byte: "hello" in a buffer of 4 puts the terminator at index
    // 3. With size 0 the buffer is not touched.
    if (size)
        buffer[out.length < size ? out.length : size - 1] = '\0';
    // This is the length of the full text, so a result of `size` or more tells the caller that it
    // was cut.
    return int(out.length);
}

int snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

// ---- What the compiler and the C++ headers call ---------------------------------------
void* __dso_handle = nullptr;

int __cxa_atexit(void (*destructor)(void*), void* object, void*)
{
    // Static objects of the program need no destruction at exit: DOS frees the memory.
    (void)destructor;
    (void)object;
    // Zero reports a successful registration, although the destructor is dropped and will not run.
    return 0;
}

// Reached when a virtual call finds no implementation, as during the construction of a base class;
// the program ends with code 255.
void __cxa_pure_virtual() { dos::end_program(255); }

}  // extern "C"

// The C++ library's errors: the program has no exceptions, so they end it. The program's
// heap is far larger than it ever needs, so only running out of memory could bring one.
namespace {
[[noreturn]] void library_error()
{
    std::fprintf(stderr, "tavo: out of memory\n");
    dos::end_program(255);
}
}  // namespace

namespace std {
// Library code calls these functions on the understanding that they do not return, so each must
// end the program.
void __throw_length_error(const char*) { library_error(); }
void __throw_logic_error(const char*) { library_error(); }
void __throw_out_of_range(const char*) { library_error(); }
void __throw_out_of_range_fmt(const char*, ...) { library_error(); }
void __throw_bad_alloc() { library_error(); }
void __throw_bad_array_new_length() { library_error(); }
void __throw_bad_function_call() { library_error(); }
}  // namespace std

// Callers never get null, because a failed allocation ends the program. A request for 0 bytes
// still yields a block of its own, as dos::malloc raises it to its minimum.
void* operator new(size_t bytes)
{
    void* block = dos::malloc(bytes);
    if (!block)
        std::__throw_bad_alloc();
    return block;
}
void* operator new[](size_t bytes) { return operator new(bytes); }
// Null is accepted, since dos::free ignores it.
void operator delete(void* block) noexcept { dos::free(block); }
void operator delete[](void* block) noexcept { dos::free(block); }
// The size is not needed: the header in front of the block holds it.
void operator delete(void* block, size_t) noexcept { dos::free(block); }
void operator delete[](void* block, size_t) noexcept { dos::free(block); }
