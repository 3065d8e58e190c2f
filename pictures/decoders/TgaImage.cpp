/*
 * Decodes a TGA file held in memory into an ARGB32 QImage. TgaSize reads just the header's
 * dimensions, so a caller can weigh the memory before DecodeTga allocates it. DecodeTga checks the
 * header, loads the colour map if there is one, then walks the pixel data with a byte position
 * `at` and a pixel count `done`, placing pixels through `put`. Each stretch of data after the
 * header is checked against the file's length before it is read, and a failure gives a null image.
 */
#include "pictures/decoders/TgaImage.h"

#include <algorithm>
#include <vector>

namespace kalvoro {

namespace {

// Little-endian whatever the host's order; the caller must have checked that at + 1 lies inside b.
unsigned U16(std::span<const uint8_t> b, std::size_t at) {
    return b[at] | unsigned(b[at + 1]) << 8;
}

// One pixel of `bits` bits (little-endian) as ARGB; grey when `grey`.
QRgb Pixel(const uint8_t* p, unsigned bits, bool grey, bool alpha) {
    if (grey)
        return qRgba(p[0], p[0], p[0], bits == 16 && alpha ? p[1] : 255);
    switch (bits) {
        case 15:
        case 16: {
            const unsigned v = p[0] | unsigned(p[1]) << 8;
            // The mask drops the neighbouring fields, then 0 to 31 is stretched over 0 to 255: 31
            // gives 255, 16 gives 131.
            const auto five = [](unsigned x) { return int((x & 31) * 255 / 31); };
            return qRgba(five(v >> 10), five(v >> 5), five(v),
                         bits == 16 && alpha && !(v & 0x8000) ? 0 : 255);
        }
        case 24:
            return qRgb(p[2], p[1], p[0]);
        default:
            return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
}

}  // namespace

QSize TgaSize(std::span<const uint8_t> b) {
    if (b.size() < 18)
        return {};
    return QSize(int(U16(b, 12)), int(U16(b, 14)));
}

QImage DecodeTga(std::span<const uint8_t> b, std::string* why) {
    // `why` is written without a null test, so callers must pass a string; success leaves it
    // untouched.
    const auto fail = [why](const char* text) {
        *why = text;
        return QImage();
    };
    if (b.size() < 18)
        return fail("the header is cut short");
    const unsigned type = b[2], bits = b[16], descriptor = b[17];
    const int w = int(U16(b, 12)), h = int(U16(b, 14));
    const bool rle = type >= 9, mapped = (type & 7) == 1, grey = (type & 7) == 3;
    const bool alpha = (descriptor & 15) != 0;
    // The sniffer has checked these already; the decoder does not rely on it: a pixel of no
    // bytes, or a colour map entry shorter than Pixel reads, would read past the file.
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return fail("the image type is not one TGA has");
    // For a mapped image `bits` is the size of the index, not of a colour.
    const bool bitsFit = mapped || grey ? bits == 8 || bits == 16
                                        : bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (!bitsFit)
        return fail("its pixels' size is not one TGA has");
    if (b[1] == 1 && b[7] != 15 && b[7] != 16 && b[7] != 24 && b[7] != 32)
        return fail("its colour map entries' size is not one TGA has");
    // Byte 0 is the length of an ID field lying between the 18-byte header and the colour map.
    std::size_t at = 18 + std::size_t(b[0]);
    std::vector<QRgb> map;
    if (b[1] == 1) {
        const unsigned first = U16(b, 3), count = U16(b, 5), entryBits = b[7];
        // Rounded up, so a 15-bit entry takes 2 bytes.
        const std::size_t entryBytes = (entryBits + 7) / 8;
        if (at + count * entryBytes > b.size())
            return fail("the colour map is cut short");
        // The file stores entries from `first` on; those below it become opaque black so that
        // pixel indices need no shift. With first 16 and count 240 the map has 256 entries.
        map.assign(first + count, qRgb(0, 0, 0));
        for (unsigned k = 0; k < count; ++k)
            map[first + k] =
                Pixel(&b[at + k * entryBytes], entryBits, false, entryBits == 32 && alpha);
        at += count * entryBytes;
    }
    if (w == 0 || h == 0)
        return fail("the image has no pixels");
    const std::size_t bytes = (bits + 7) / 8;
    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull())
        return fail("out of memory");
    const std::size_t total = std::size_t(w) * std::size_t(h);
    std::size_t done = 0;
    const auto put = [&](const uint8_t* p) -> bool {
        QRgb c;
        if (mapped) {
            const unsigned index = bytes == 2 ? U16({p, 2}, 0) : p[0];
            // Also refuses a mapped image that came without a map: `map` is then empty and the
            // first index fails.
            if (index >= map.size())
                return false;
            c = map[index];
        } else {
            c = Pixel(p, bits, grey, alpha);
        }
        // `done` counts in file order: with w 4, pixel 6 is column 2 of row 1. Unless bit 0x20 is
        // set the bottom row comes first, so with h 3 row 0 lands on y 2.
        const int x = int(done % std::size_t(w)), row = int(done / std::size_t(w));
        const int y = (descriptor & 0x20) ? row : h - 1 - row;
        reinterpret_cast<QRgb*>(image.scanLine(y))[(descriptor & 0x10) ? w - 1 - x : x] = c;
        ++done;
        return true;
    };
    while (done < total) {
        std::size_t run = 1;
        bool repeat = false;
        if (rle) {
            if (at >= b.size())
                return fail("the pixel data is cut short");
            // The low seven bits hold the length less one: 0x83 repeats one pixel 4 times, 0x03
            // announces 4 separate pixels.
            run = (b[at] & 127) + 1u;
            repeat = (b[at] & 128) != 0;
            ++at;
            // A run may cross the end of a row, but not of the image, or `put` would write outside
            // it.
            if (done + run > total)
                return fail("a run goes past the last pixel");
        } else {
            // Plain data is one run of all the pixels, so the loop body runs once.
            run = total;
        }
        if (at + (repeat ? 1 : run) * bytes > b.size())
            return fail("the pixel data is cut short");
        for (std::size_t k = 0; k < run; ++k)
            if (!put(&b[at + (repeat ? 0 : k * bytes)]))
                return fail("a pixel's colour index is past the colour map");
        at += (repeat ? 1 : run) * bytes;
    }
    // Many writers declare an attribute bit (or alpha byte) and leave it zero everywhere: that
    // is no transparency, or the whole picture would be invisible.
    if (alpha) {
        bool seen = false;
        for (int y = 0; y < h && !seen; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            seen = std::any_of(line, line + w, [](QRgb c) { return qAlpha(c) != 0; });
        }
        if (!seen)
            for (int y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                std::transform(line, line + w, line, [](QRgb c) { return c | 0xFF000000u; });
            }
    }
    return image;
}

}  // namespace kalvoro
