#pragma once
// SHA-256, for recording outputs and files as short digests: the product's own, which its tests
// check against published vectors and against sha256sum.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Sha256.h"

namespace kalvoro::testing {

// The digest in lower-case hex (64 digits).
inline std::string Sha256Hex(const uint8_t* data, std::size_t size) {
    return HexDigest(Sha256(std::span<const uint8_t>(data, size)));
}
inline std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    return Sha256Hex(bytes.data(), bytes.size());
}
inline std::string Sha256Hex(std::string_view text) {
    return Sha256Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace kalvoro::testing
