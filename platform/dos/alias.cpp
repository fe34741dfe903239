// The DOS name of a host name: its code-page bytes, or an alias that depends on the name
// alone, so a history entry keeps naming the same folder. Shared by every back end whose
// host names are not DOS names (it calls nothing of the host).
#include <algorithm>
#include <cstdint>

#include "codepage.h"
#include "names.h"

namespace dos {
namespace {

constexpr std::size_t alias_readable_max = 16;
constexpr std::size_t alias_hash_length = 8;
// Crockford's base 32: digits and the letters without I, L, O and U.
constexpr char hash_digits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(sizeof hash_digits == 33);

bool is_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::uint64_t name_hash(std::string_view name)  // FNV-1a, 64 bits
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= std::uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool is_hash_digit(char c)
{
    const char u = upper(c);
    return u != 'I' && u != 'L' && u != 'O' && u != 'U' && is_alnum(c);
}

}  // namespace

std::string alias_of(std::string_view host_name)
{
    std::string readable;
    bool gap = false;
    for (std::size_t at = 0; at < host_name.size() && readable.size() < alias_readable_max;) {
        const char c = host_name[at];
        char32_t ignored;
        if (std::uint8_t(c) >= 0x80) {
            codepage::utf8_next(host_name, at, ignored);
            gap = true;
            continue;
        }
        ++at;
        const bool kept = is_alnum(c) || ((c == '-' || c == '_') && !readable.empty());
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !readable.empty() && readable.back() != '_' && c != '_')
            readable += '_';
        readable += upper(c);
        gap = false;
    }
    if (readable.empty())
        readable.assign(1, '_');
    std::string alias = readable + '~';
    std::uint64_t h = name_hash(host_name);
    for (std::size_t i = 0; i < alias_hash_length; ++i, h >>= 5)
        alias += hash_digits[h & 31];
    return alias;
}

bool alias_shaped(std::string_view name)
{
    if (name.size() < alias_hash_length + 2 ||
        name.size() > alias_readable_max + alias_hash_length + 1)
        return false;
    const std::size_t tilde = name.size() - alias_hash_length - 1;
    if (name[tilde] != '~')
        return false;
    for (std::size_t i = 0; i < tilde; ++i)
        if (!is_alnum(name[i]) && name[i] != '_' && name[i] != '-')
            return false;
    return std::all_of(name.begin() + long(tilde) + 1, name.end(), is_hash_digit);
}

DosName dos_name(std::string_view host_name)
{
    DosName d;
    if (host_name.find('\\') == std::string_view::npos &&
        codepage::name_to_bytes(host_name, d.text))
        return d;
    return {alias_of(host_name), true};
}

}  // namespace dos
