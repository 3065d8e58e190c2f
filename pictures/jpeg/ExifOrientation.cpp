/*
 * Finds the orientation tag in a JPEG's EXIF block by walking its chain of directories.
 * TExifReader keeps the byte order and position, and throws TLeftToQt on a read past the end; Read
 * throws it too for a bad directory offset. ExifOrientation turns that exception into an empty
 * result, distinct from 0 for no orientation.
 */
#include "pictures/jpeg/ExifOrientation.h"

#include <cstddef>
#include <cstring>

namespace kalvoro {

namespace {

// Read past the end, or back.
struct TLeftToQt {};

class TExifReader {
  public:
    explicit TExifReader(const std::vector<uint8_t>& data) : data_(data) {}
    bool Big = false;
    std::size_t At = 0;
    uint32_t Read(int bytes) {
        if (At + std::size_t(bytes) > data_.size())
            throw TLeftToQt{};
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t b = data_[At + std::size_t(i)];
            v |= Big ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
        }
        At += std::size_t(bytes);
        return v;
    }
    bool AtEnd() const { return At >= data_.size(); }

  private:
    // Held by reference: the vector must outlive the reader.
    const std::vector<uint8_t>& data_;
};

int Read(const std::vector<uint8_t>& data) {
    if (data.size() < 6 || std::memcmp(data.data(), "Exif\0\0", 6) != 0)
        return 0;
    TExifReader in(data);
    in.At = 6;
    const std::size_t start = 6;
    const uint32_t order = in.Read(2);
    // Both bytes of either mark are equal, so it reads alike before Big is set.
    if (order == 0x4d4d)
        in.Big = true;
    else if (order != 0x4949)
        return 0;
    if (in.Read(2) != 0x2a)
        return 0;
    uint32_t offset = in.Read(4);
    while (!in.AtEnd()) {
        const std::size_t to = start + std::size_t(offset);
        // Offsets count from the byte order mark, so 8 means index 14. Refusing to go back also
        // ensures that a looping chain ends.
        if (to < in.At || to > data.size())
            throw TLeftToQt{};
        in.At = to;
        for (uint32_t n = in.Read(2); n > 0; --n) {
            const uint32_t tag = in.Read(2), type = in.Read(2), count = in.Read(4);
            // A two-byte value sits in the first half of the four-byte field in both byte orders;
            // the other half is skipped.
            const uint32_t value = in.Read(2);
            in.Read(2);
            if (tag == 0x0112)
                return count == 1 && type == 3 && value >= 1 && value <= 8 ? int(value) : 0;
        }
        offset = in.Read(4);
        if (offset == 0)
            break;
    }
    return 0;
}

}  // namespace

std::optional<int> ExifOrientation(const std::vector<uint8_t>& data) {
    try {
        return Read(data);
    } catch (const TLeftToQt&) {
        return std::nullopt;
    }
}

}  // namespace kalvoro
