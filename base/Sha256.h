#pragma once
// SHA-256 (FIPS 180-4), to tell two results apart or alike by a short text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kalvoro {

using TSha256Digest = std::array<uint8_t, 32>;

// Which rounds compute the hash: the processor's SHA instructions where it has them, or the
// portable ones (to check the two against each other).
enum class TShaRounds { Fastest, Portable };

// Incremental: Add any number of pieces, then Finish once.
class TSha256 {
  public:
    explicit TSha256(TShaRounds rounds = TShaRounds::Fastest);
    void Add(std::span<const uint8_t> bytes);
    TSha256Digest Finish();

  private:
    void Blocks(const uint8_t* data, std::size_t count);
    void PortableBlocks(const uint8_t* data, std::size_t count);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    uint64_t total_ = 0;
    bool portable_ = false;
};

TSha256Digest Sha256(std::span<const uint8_t> bytes);

// Lower-case hexadecimal, as sha256sum prints it.
std::string HexDigest(const TSha256Digest& digest);

}  // namespace kalvoro
