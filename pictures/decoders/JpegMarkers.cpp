/*
 * Walks a JPEG's marker segments once, front to back, without decoding a pixel. The frame header
 * gives the size and a TComponent for each component, with its block count; the scan headers are
 * matched to those by id, add to the total of work and, in a progressive file, are checked against
 * what earlier scans left in Bits. A scan that names a component before the frame header has been
 * read therefore marks the layout broken. Profile chunks are collected on the way; they are
 * joined, and the coefficient memory is summed, after the walk.
 */
#include "pictures/decoders/JpegMarkers.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kalvoro {

namespace {

// One component of the frame: H and V are its sampling factors, Blocks what a single pass over it
// costs. Bits changes from scan to scan, so scans must be handled in file order.
struct TComponent {
    int Id = 0, H = 1, V = 1;
    std::size_t Blocks = 0;
    std::array<int, 64> Bits;  // each coefficient's point transform so far, -1 before any
};

}  // namespace

TJpegLayout ReadJpegLayout(std::span<const uint8_t> file) {
    TJpegLayout layout;
    const std::size_t size = file.size();
    std::vector<TComponent> components;
    struct TIccChunk {
        int Number, Count;
        std::span<const uint8_t> Bytes;
    };
    // The chunks are views into the file, copied only when they are joined at the end.
    std::vector<TIccChunk> iccChunks;
    std::size_t i = 2;
    while (i + 1 < size) {
        if (file[i] != 0xFF) {
            ++i;
            continue;
        }
        const uint8_t marker = file[i + 1];
        // 0xFF may be repeated as fill before a marker, so only one byte is skipped: the second
        // may begin the marker itself.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD9)
            break;
        // These markers stand alone, with no length after them; reading one would take unrelated
        // bytes for a size.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= size)
            break;
        // Big-endian, and it counts its own two bytes: 00 11 is 17, so the next marker is 19 bytes
        // after this one's start.
        const std::size_t length = std::size_t(file[i + 2]) << 8 | file[i + 3];
        const std::size_t body = i + 4, end = std::min(size, i + 2 + length);
        // Reads past the segment or the file give 0, so a header cut short needs no checks of its
        // own below.
        const auto at = [&](std::size_t k) -> int { return body + k < end ? file[body + k] : 0; };
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && layout.Width == 0) {
            layout.Progressive =
                marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            layout.Precision = at(0);
            layout.Height = at(1) << 8 | at(2);
            layout.Width = at(3) << 8 | at(4);
            const int count = at(5);
            int hMax = 1, vMax = 1;
            for (int c = 0; c < count; ++c) {
                TComponent component;
                component.Id = at(6 + 3 * std::size_t(c));
                // Two factors share a byte: 0x21 is H = 2, V = 1. A stored 0 is taken as 1.
                component.H = std::max(1, at(7 + 3 * std::size_t(c)) >> 4);
                component.V = std::max(1, at(7 + 3 * std::size_t(c)) & 15);
                component.Bits.fill(-1);
                hMax = std::max(hMax, component.H);
                vMax = std::max(vMax, component.V);
                components.push_back(component);
            }
            // A second loop, as each size depends on the largest factors of all components. At
            // width 17 with H = 1 of 2, w is 9: two blocks across, and one added for padding.
            for (TComponent& c : components) {
                const std::size_t w =
                    (std::size_t(layout.Width) * std::size_t(c.H) + std::size_t(hMax) - 1) /
                    std::size_t(hMax);
                const std::size_t h =
                    (std::size_t(layout.Height) * std::size_t(c.V) + std::size_t(vMax) - 1) /
                    std::size_t(vMax);
                c.Blocks = ((w + 7) / 8 + 1) * ((h + 7) / 8 + 1);
            }
        }
        // The ICC profile's chunks, each numbered, before the first scan.
        if (marker == 0xE2 && layout.Scans == 0 && end > body + 14 &&
            std::equal(file.begin() + std::ptrdiff_t(body),
                       file.begin() + std::ptrdiff_t(body + 12), "ICC_PROFILE"))
            iccChunks.push_back({at(12), at(13), file.subspan(body + 14, end - body - 14)});
        // Moved on before the scan is read; body and end keep their values, so at() still reads
        // this header.
        i = i + 2 + length;
        if (marker != 0xDA)
            continue;

        // A scan: its components and the band of coefficients it brings.
        ++layout.Scans;
        const int count = at(0);
        // The band follows count pairs of bytes: with one component, ss is at 3, se at 4 and ah
        // with al at 5.
        const int ss = at(1 + 2 * std::size_t(count)), se = at(2 + 2 * std::size_t(count));
        const int ah = at(3 + 2 * std::size_t(count)) >> 4,
                  al = at(3 + 2 * std::size_t(count)) & 15;
        for (int c = 0; c < count; ++c) {
            const int id = at(1 + 2 * std::size_t(c));
            const auto found = std::find_if(components.begin(), components.end(),
                                            [id](const TComponent& k) { return k.Id == id; });
            if (found == components.end()) {
                if (layout.Broken.empty())
                    layout.Broken = "a scan names a component the frame does not have";
                continue;
            }
            // A scan counts all the component's blocks, however few coefficients it brings, so
            // many thin scans add up.
            layout.BlockPasses += found->Blocks;
            if (!layout.Progressive || !layout.Broken.empty())
                continue;
            // As libjpeg checks each progressive scan; a scan that does not follow its
            // predecessors gets its "Inconsistent progression sequence" warning.
            const bool dc = ss == 0;
            // Must come before Bits is indexed: it keeps ss and se within 0 to 63. A refinement
            // (ah not 0) adds exactly one bit.
            if ((dc && se != 0) || (!dc && (se < ss || se > 63 || count != 1)) ||
                (ah != 0 && al != ah - 1) || al > 13) {
                layout.Broken =
                    "Invalid progressive parameters at scan " + std::to_string(layout.Scans);
                continue;
            }
            // A component's DC has to come before its other coefficients.
            if (!dc && found->Bits[0] < 0)
                layout.Broken =
                    "Inconsistent progression sequence at scan " + std::to_string(layout.Scans);
            for (int k = ss; k <= se; ++k) {
                // ah must repeat the al left by the previous scan, or be 0 for a coefficient not
                // seen yet: 0/2, then 2/1, then 1/0 is in order.
                if (ah != std::max(0, found->Bits[std::size_t(k)]))
                    layout.Broken =
                        "Inconsistent progression sequence at scan " + std::to_string(layout.Scans);
                found->Bits[std::size_t(k)] = al;
            }
        }
        // The entropy-coded data runs to the next marker that is no stuffed byte or restart.
        while (i + 1 < size && !(file[i] == 0xFF && file[i + 1] != 0x00 &&
                                 !(file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7)))
            ++i;
    }
    // All of 1..count once each, as libjpeg's jpeg_read_icc_profile asks; else none.
    for (int n = 1; n <= int(iccChunks.size()); ++n) {
        // Looked up by number, so chunks may stand in any order. Numbers 1, 2, 2 fail at 3, and
        // what was joined so far is dropped.
        const auto chunk = std::find_if(iccChunks.begin(), iccChunks.end(),
                                        [n](const TIccChunk& c) { return c.Number == n; });
        if (chunk == iccChunks.end() || chunk->Count != int(iccChunks.size())) {
            layout.Icc.clear();
            break;
        }
        layout.Icc.insert(layout.Icc.end(), chunk->Bytes.begin(), chunk->Bytes.end());
    }
    // A single sequential scan can be decoded as it is read; otherwise each block waits in memory
    // as 64 coefficients of two bytes, 128 bytes.
    if (layout.Progressive || layout.Scans > 1)
        for (const TComponent& c : components)
            layout.CoefficientBytes += c.Blocks * 64 * 2;
    return layout;
}

}  // namespace kalvoro
