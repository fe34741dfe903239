// The DOS name of a host name: its code-page bytes, or an alias that depends on the name
// alone, so a history entry keeps naming the same folder. Shared by every back end whose
// host names are not DOS names (it calls nothing of the host).
#include <algorithm>
#include <cstdint>

#include "ascii.h"
#include "codepage.h"
#include "names.h"
#include "sha256.h"

namespace dos {
namespace {

// An alias is at most 16 readable characters, '~' and 8 of the hash: room in a 127-character
// path. alias_of makes no longer one and alias_shaped accepts no longer one.
constexpr std::size_t alias_readable_max = 16;
constexpr std::size_t alias_length_max = alias_readable_max + 1 + alias_hash_length;
// Crockford's base 32: digits and the letters without I, L, O and U.
constexpr char hash_digits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(sizeof hash_digits == 33);

bool is_alnum(char c) { return (c >= '0' && c <= '9') || ascii_is_letter(c); }

// The first 40 bits of the SHA-256 digest of the name's bytes: to make a name with the alias
// of another costs a search of about 2^40 names.
std::uint64_t name_hash(std::string_view name)
{
    const Sha256Digest digest = sha256(name);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < alias_hash_length * 5 / 8; ++i)
        bits = bits << 8 | digest[i];
    return bits;
}

bool is_hash_digit(char c)
{
    const char u = ascii_upper(c);
    return u != 'I' && u != 'L' && u != 'O' && u != 'U' && is_alnum(c);
}

}  // namespace

std::string alias_readable(std::string_view host_name)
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
        if (gap && !readable.empty() && readable.back() != '_' && c != '_') {
            if (readable.size() + 2 > alias_readable_max)
                break;  // no room for the '_' and the character after it
            readable += '_';
        }
        readable += ascii_upper(c);
        gap = false;
    }
    if (readable.empty())
        readable.assign(1, '_');
    return readable;
}

std::string alias_of(std::string_view host_name)
{
    std::string alias = alias_readable(host_name) + '~';
    const std::uint64_t h = name_hash(host_name);
    for (std::size_t i = 1; i <= alias_hash_length; ++i)  // the digest's first bits first
        alias += hash_digits[(h >> (5 * (alias_hash_length - i))) & 31];
    return alias;
}

bool alias_shaped(std::string_view name)
{
    if (name.size() < alias_hash_length + 2 || name.size() > alias_length_max)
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
