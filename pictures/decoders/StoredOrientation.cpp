/*
 * Finds the orientation a PNG or WebP carries in its Exif data. StoredOrientation picks the chunk
 * walker for the format, the walker returns a view into the file's bytes, and ExifTiffOrientation
 * reads the tag from it. Nothing is copied, and a missing or malformed block comes out as an empty
 * span or 0.
 */
#include "pictures/decoders/StoredOrientation.h"

#include <cstring>

namespace kalvoro {

namespace {

uint32_t Be32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint32_t Le32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t(b[at + 3]) << 24 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}

// PNG: the first eXIf chunk, wherever it is (some writers put it after the pixels).
std::span<const uint8_t> PngExif(std::span<const uint8_t> b) {
    // Chunks start after the 8-byte signature, which is not checked here. Each takes 12 bytes
    // besides its data: length, type and checksum.
    std::size_t at = 8;
    while (at + 12 <= b.size()) {
        const std::size_t length = Be32(b, at);
        // Compared by subtraction, which the loop condition keeps from wrapping, so a huge length
        // cannot overflow the sum.
        if (length > b.size() - at - 12)
            break;
        if (std::memcmp(&b[at + 4], "eXIf", 4) == 0)
            return b.subspan(at + 8, length);
        if (std::memcmp(&b[at + 4], "IEND", 4) == 0)
            break;
        at += 12 + length;
    }
    return {};
}

// WebP: the EXIF chunk of the extended layout (the simple one has room for none).
std::span<const uint8_t> WebpExif(std::span<const uint8_t> b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(&b[8], "WEBP", 4) != 0)
        return {};
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::size_t length = Le32(b, at + 4);
        if (length > b.size() - at - 8)
            break;
        if (std::memcmp(&b[at], "EXIF", 4) == 0)
            return b.subspan(at + 8, length);
        at += 8 + length + (length & 1);
    }
    return {};
}

}  // namespace

int ExifTiffOrientation(std::span<const uint8_t> exif) {
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
        exif = exif.subspan(6);
    // An empty span from the walkers ends here; the check also keeps the header reads and the
    // size() - 2 below in range.
    if (exif.size() < 8)
        return 0;
    const bool big = exif[0] == 'M' && exif[1] == 'M';
    if (!big && !(exif[0] == 'I' && exif[1] == 'I'))
        return 0;
    const auto u16 = [&](std::size_t at) {
        return big ? unsigned(exif[at]) << 8 | exif[at + 1]
                   : unsigned(exif[at + 1]) << 8 | exif[at];
    };
    const auto u32 = [&](std::size_t at) { return big ? Be32(exif, at) : Le32(exif, at); };
    if (u16(2) != 42)
        return 0;
    // The offset counts from the byte order mark, so the Exif prefix had to go first.
    const std::size_t ifd = u32(4);
    if (ifd > exif.size() - 2)
        return 0;
    const unsigned count = u16(ifd);
    for (unsigned k = 0; k < count; ++k) {
        // A two-byte count precedes the 12-byte entries: with the directory at 8, entry 1 lies at
        // 22.
        const std::size_t entry = ifd + 2 + 12 * std::size_t(k);
        if (entry + 12 > exif.size())
            return 0;
        if (u16(entry) != 0x0112)
            continue;
        const unsigned value = u16(entry + 8);
        // The first orientation entry decides, valid or not. It must be a single 16-bit value,
        // which sits in the first two bytes of the value field in either byte order.
        return u16(entry + 2) == 3 && u32(entry + 4) == 1 && value >= 1 && value <= 8 ? int(value)
                                                                                      : 0;
    }
    return 0;
}

TOrientation StoredOrientation(const std::string& format, std::span<const uint8_t> file) {
    if (format == "PNG")
        return OrientationOfExif(ExifTiffOrientation(PngExif(file)));
    if (format == "WebP")
        return OrientationOfExif(ExifTiffOrientation(WebpExif(file)));
    return {};
}

}  // namespace kalvoro
