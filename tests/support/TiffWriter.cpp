/*
 * Builds a TIFF file in memory, front to back, with the pages chained in the order given. Each
 * page's pixels are written first, row by row through PutRow, while their offsets and byte counts
 * are collected; then comes the directory (IFD) naming them, then the values too long for its
 * entries. Offsets not known yet are written as zero and filled in by Set32. TOut holds the bytes
 * and applies the byte order to every number. Offsets have 32 bits, so a file must stay below 4
 * GiB.
 */
#include "tests/support/TiffWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kalvoro::testing {

namespace {

class TOut {
  public:
    explicit TOut(bool big) : big_(big) {}
    std::vector<uint8_t> Bytes;

    // Writes the low `bytes` bytes of v: 0x1234 in two bytes gives 12 34 in big-endian order and
    // 34 12 in little-endian.
    void Put(uint64_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            Bytes.push_back(uint8_t(v >> (8 * (big_ ? bytes - 1 - k : k))));
    }
    // Overwrites four bytes that must already have been written.
    void Set32(std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            Bytes[at + std::size_t(k)] = uint8_t(v >> (8 * (big_ ? 3 - k : k)));
    }
    uint32_t Here() const { return uint32_t(Bytes.size()); }

  private:
    bool big_;
};

// One row of one plane (or all samples) across columns [x0, x0 + n), padded to a byte; pixels
// past the image are zero.
void PutRow(TOut& out, const TTiffPage& p, int y, int x0, int n, int plane) {
    const int first = p.Planar ? plane : 0, count = p.Planar ? 1 : p.Samples;
    // A shift by 64 would be undefined, hence the separate case. For 8 bits this is 255.
    const uint64_t top = p.Bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << p.Bits) - 1;
    uint64_t bits = 0;
    int held = 0;
    for (int x = x0; x < x0 + n; ++x)
        for (int s = first; s < first + count; ++s) {
            // Tiles reach past the image: at width 100 and tile size 64 the second tile covers
            // columns 64 to 127, and Sample is not asked for those from 100 on.
            const bool inside = x < p.Width && y < p.Height;
            const double v = inside ? p.Sample(x, y, s) : 0;
            uint64_t raw = 0;
            if (p.SampleFormat == 3 && p.Bits == 32) {
                const float f = float(v);
                uint32_t u;
                std::memcpy(&u, &f, 4);
                raw = u;
            } else if (p.SampleFormat == 3 && p.Bits == 64) {
                std::memcpy(&raw, &v, 8);
            } else if (p.SampleFormat == 3 && p.Bits == 16) {
                // Half precision, by its fields: 0 to 1 needs no infinities.
                const float f = float(v);
                if (f <= 0) {
                    raw = 0;
                } else {
                    int e = 0;
                    // For 1.0, m is 0.5 and e is 1, so the exponent is 15, the mantissa 0 and the
                    // result 0x3C00.
                    const float m = std::frexp(f, &e);  // f = m * 2^e, m in [0.5, 1)
                    const int exponent = e - 1 + 15;
                    const auto mantissa = uint64_t(std::lround((m * 2 - 1) * 1024));
                    // Rounding can fill the mantissa: 0.99999 gives 1024 with exponent 14, which
                    // carries to exponent 15 and mantissa 0, that is 1.0.
                    raw = mantissa == 1024 ? uint64_t(exponent + 1) << 10
                                           : uint64_t(exponent) << 10 | mantissa;
                }
            } else if (p.Photometric == 3) {
                // A palette index is stored as it is, not scaled to the range.
                raw = uint64_t(v);
            } else {
                raw = uint64_t(std::llround(std::clamp(v, 0.0, 1.0) * double(top)));
            }
            // Samples of whole bytes follow the file's byte order. Others are packed from the high
            // bit down in either order: the 12-bit samples 0xABC and 0xDEF become AB CD EF.
            if (p.Bits % 8 == 0) {
                out.Put(raw, p.Bits / 8);
                continue;
            }
            bits = bits << p.Bits | raw;
            held += p.Bits;
            while (held >= 8) {
                // Bits already written remain above the held ones; the cast drops them.
                out.Bytes.push_back(uint8_t(bits >> (held - 8)));
                held -= 8;
            }
        }
    if (held > 0)
        out.Bytes.push_back(uint8_t(bits << (8 - held)));
}

struct TEntry {
    uint16_t Tag, Type;  // 3 SHORT, 4 LONG
    std::vector<uint32_t> Values;
};

}  // namespace

std::vector<uint8_t> TiffBytes(const std::vector<TTiffPage>& pages, bool bigEndian) {
    TOut out(bigEndian);
    // Both bytes are equal, so the mark reads the same in either order.
    out.Put(bigEndian ? 0x4D4D : 0x4949, 2);
    out.Put(42, 2);
    // Where the offset of the next directory belongs. After the last page it stays zero, which
    // ends the chain.
    std::size_t link = out.Here();
    out.Put(0, 4);
    for (const TTiffPage& p : pages) {
        const int planes = p.Planar ? p.Samples : 1;
        const int across = p.Tile > 0 ? (p.Width + p.Tile - 1) / p.Tile : 1;
        const int bandHeight = p.Tile > 0 ? p.Tile : p.RowsPerStrip > 0 ? p.RowsPerStrip : p.Height;
        // Rounded up: 10 rows in strips of 4 make 3 bands, the last with 2 rows.
        const int bands = (p.Height + bandHeight - 1) / bandHeight;
        std::vector<uint32_t> offsets, counts;
        for (int plane = 0; plane < planes; ++plane)
            for (int band = 0; band < bands; ++band)
                for (int c = 0; c < across; ++c) {
                    const uint32_t start = out.Here();
                    const int width = p.Tile > 0 ? p.Tile : p.Width;
                    // A tile is always stored whole, while the last strip stops at the image's
                    // end.
                    const int rows =
                        p.Tile > 0 ? p.Tile : std::min(bandHeight, p.Height - band * bandHeight);
                    for (int r = 0; r < rows; ++r)
                        PutRow(out, p, band * bandHeight + r, c * width, width, plane);
                    offsets.push_back(start);
                    counts.push_back(out.Here() - start);
                }
        // TIFF wants a directory to start at an even offset.
        if (out.Bytes.size() % 2 != 0)
            out.Bytes.push_back(0);
        // Entries must be in ascending tag order, so each optional one below is added at its place
        // in the sequence.
        std::vector<TEntry> entries = {
            {256, 4, {uint32_t(p.Width)}},
            {257, 4, {uint32_t(p.Height)}},
            {258, 3, std::vector<uint32_t>(std::size_t(p.Samples), uint32_t(p.Bits))},
            {259, 3, {1}},
            {262, 3, {uint32_t(p.Photometric)}},
        };
        if (p.Tile == 0)
            entries.push_back({273, 4, offsets});
        if (p.Orientation > 0)
            entries.push_back({274, 3, {uint32_t(p.Orientation)}});
        entries.push_back({277, 3, {uint32_t(p.Samples)}});
        if (p.Tile == 0) {
            entries.push_back({278, 4, {uint32_t(bandHeight)}});
            entries.push_back({279, 4, counts});
        }
        entries.push_back({284, 3, {p.Planar ? 2u : 1u}});
        if (!p.Colormap.empty())
            entries.push_back({320, 3, {p.Colormap.begin(), p.Colormap.end()}});
        if (p.Tile > 0) {
            entries.push_back({322, 4, {uint32_t(p.Tile)}});
            entries.push_back({323, 4, {uint32_t(p.Tile)}});
            entries.push_back({324, 4, offsets});
            entries.push_back({325, 4, counts});
        }
        if (p.ExtraSample >= 0)
            entries.push_back({338, 3, {uint32_t(p.ExtraSample)}});
        entries.push_back(
            {339, 3, std::vector<uint32_t>(std::size_t(p.Samples), uint32_t(p.SampleFormat))});

        const uint32_t ifd = out.Here();
        out.Set32(link, ifd);
        out.Put(entries.size(), 2);
        // Holds pointers into `entries`, which must not grow from here on.
        std::vector<std::pair<std::size_t, const TEntry*>> later;
        for (const TEntry& e : entries) {
            out.Put(e.Tag, 2);
            out.Put(e.Type, 2);
            out.Put(e.Values.size(), 4);
            const int size = e.Type == 3 ? 2 : 4;
            // An entry has four bytes for its values: two SHORTs fit and are padded at the end,
            // while the bit depths of three samples take 6 bytes and go after the directory, with
            // their offset in the entry.
            if (e.Values.size() * std::size_t(size) <= 4) {
                for (uint32_t v : e.Values)
                    out.Put(v, size);
                for (std::size_t k = e.Values.size() * std::size_t(size); k < 4; ++k)
                    out.Bytes.push_back(0);
            } else {
                later.emplace_back(out.Here(), &e);
                out.Put(0, 4);
            }
        }
        link = out.Here();
        out.Put(0, 4);
        for (const auto& [at, e] : later) {
            out.Set32(at, out.Here());
            for (uint32_t v : e->Values)
                out.Put(v, e->Type == 3 ? 2 : 4);
        }
    }
    return out.Bytes;
}

}  // namespace kalvoro::testing
