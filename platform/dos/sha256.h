// Inside the DOS layer: SHA-256 (FIPS 180-4), for the hash part of an alias. A
// cryptographic hash, so that no one can make a name with the alias of another in less
// than a brute-force search of the bits an alias keeps.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dos {

using Sha256Digest = std::array<std::uint8_t, 32>;
// The SHA-256 digest of `bytes`.
Sha256Digest sha256(std::string_view bytes);

}  // namespace dos
