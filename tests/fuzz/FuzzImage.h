#pragma once
// Turns a fuzzer input into a firmware-sized image cheaply. A real image is 11-13 MB, far too
// large for a corpus, so the input is a compact description instead: a size, then a list of
// edits over a zero image. Each edit is placed relative to an anchor (a signature, an icon
// table, the end of the image) so that short inputs reach the places the engine looks at.
//
// Layout of the description (missing bytes read as zero):
//   size: 3 bytes, little-endian, taken modulo MaxImageSize + 1
//   edits until the input ends, each one:
//     kind (1 byte): even = raw bytes, odd = a profile's signature
//     anchor (1 byte), delta (2 bytes, little-endian, signed)
//     raw:       length (1 byte), then that many bytes
//     signature: profile (1 byte), index of a byte to change (1 byte), xor for it (1 byte)
//   Edits are clipped to the image; they never change its size.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "firmware/uOffsets.h"

// An invariant of the target; a broken one is a crash, with the condition named.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace kalvoro::fuzz {

// Past every profile's full layout: the highest freed region ends at 0xB567B3 and 81 pictures
// of 7200 bytes above the highest upper-memory start end at 0xC3E620.
inline constexpr uint32_t MaxImageSize = 0xC40000;

class TReader {
  public:
    TReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return pos_ >= size_; }
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U24() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U8()) << 16);
    }
    // Up to n bytes; fewer when the input ends.
    std::vector<uint8_t> Bytes(std::size_t n) {
        const std::size_t take = std::min(n, size_ - std::min(pos_, size_));
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + take);
        pos_ += take;
        return out;
    }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

inline uint64_t Anchor(uint8_t which, uint64_t imageSize) {
    const uint8_t k = which % 10;
    if (k == 0)
        return 0;
    if (k <= 4)
        return KnownFirmwares[k - 1].SignatureAddr;
    if (k <= 8)
        return KnownFirmwares[k - 5].IconTable;
    return imageSize;
}

inline void PutClipped(std::vector<uint8_t>& image, int64_t at, const uint8_t* bytes,
                       std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int64_t p = at + static_cast<int64_t>(i);
        if (p >= 0 && p < static_cast<int64_t>(image.size()))
            image[static_cast<std::size_t>(p)] = bytes[i];
    }
}

// Fills image (whose buffer the caller keeps from run to run: mapping fresh pages for 12 MB
// each time would cost more than the run itself).
inline void BuildImage(TReader& in, std::vector<uint8_t>& image) {
    const uint32_t size = in.U24() % (MaxImageSize + 1);
    image.assign(size, 0);
    while (!in.AtEnd()) {
        const uint8_t kind = in.U8();
        const uint8_t anchor = in.U8();
        const auto delta = static_cast<int16_t>(in.U16());
        const int64_t at = static_cast<int64_t>(Anchor(anchor, size)) + delta;
        if (kind % 2 == 0) {
            const std::vector<uint8_t> raw = in.Bytes(in.U8());
            PutClipped(image, at, raw.data(), raw.size());
        } else {
            std::array<uint8_t, 16> sig = KnownFirmwares[in.U8() % KnownFirmwareCount].Signature;
            const uint8_t index = in.U8();
            const uint8_t flip = in.U8();
            sig[index % sig.size()] ^= flip;
            PutClipped(image, at, sig.data(), sig.size());
        }
    }
}

}  // namespace kalvoro::fuzz
