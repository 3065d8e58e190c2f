#pragma once
// SHA-256, for recording outputs and files as short digests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvoro::testing {

// The digest in lower-case hex (64 digits).
std::string Sha256Hex(const uint8_t* data, std::size_t size);
inline std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    return Sha256Hex(bytes.data(), bytes.size());
}
inline std::string Sha256Hex(std::string_view text) {
    return Sha256Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace kalvoro::testing
