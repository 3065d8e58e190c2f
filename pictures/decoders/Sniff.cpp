/*
 * Names a picture format from the first bytes of a file and answers questions about the structure
 * of GIF and WebP data. Sniff returns at the first test that matches, with the formats judged by
 * loose header fields near the end, so the order of its tests is part of the result. The GIF
 * functions each walk the block layout from the start, to check that the pixels are complete or to
 * find the first frame. The format list is built once from kReadFormats and shared by reference.
 */
#include "pictures/decoders/Sniff.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace kalvoro {

namespace {

// False when the bytes are too few, so callers need no size check of their own. A plain literal
// ends at its first zero byte, which is why signatures holding zeros are passed with an explicit
// length.
bool At(std::span<const uint8_t> head, std::size_t offset, std::string_view text) {
    return head.size() >= offset + text.size() &&
           std::memcmp(head.data() + offset, text.data(), text.size()) == 0;
}

// Little-endian and without a bounds check: the caller makes sure both bytes exist. Bytes 34 12
// (hex) give 0x1234.
unsigned U16(std::span<const uint8_t> b, std::size_t at) {
    return b[at] | unsigned(b[at + 1]) << 8;
}

uint32_t U32(std::span<const uint8_t> b, std::size_t at) {
    return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// TGA has no signature: a header whose fields all make sense, its sides aside (a TGA of no
// pixels is still a TGA, to be refused as one, not named ICO by its first bytes).
bool LooksLikeTga(std::span<const uint8_t> b) {
    if (b.size() < 18)
        return false;
    const unsigned mapType = b[1], type = b[2], bits = b[16];
    const bool mapped = type == 1 || type == 9;
    const bool colour = type == 2 || type == 10;
    const bool grey = type == 3 || type == 11;
    if (mapType > 1 || !(mapped || colour || grey) || (mapped && mapType != 1))
        return false;
    // Without a colour map, the five bytes that describe one must be zero. This also keeps out a
    // cursor file, whose image count lies in bytes 4 and 5.
    if (mapType == 0 && (b[3] | b[4] | b[5] | b[6] | b[7]) != 0)
        return false;
    if (mapType == 1 && b[7] != 15 && b[7] != 16 && b[7] != 24 && b[7] != 32)
        return false;
    if ((b[17] & 0xC0) != 0)
        return false;
    return mapped ? bits == 8 || bits == 16
           : grey ? bits == 8 || bits == 16
                  : bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool LooksLikeSvg(std::span<const uint8_t> b) {
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    // Skips white space and the bytes of a UTF-8 byte order mark, in whatever order they come.
    std::size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string_view::npos || text[start] != '<')
        return false;
    // The tag may follow an XML declaration or a comment, but has to lie within the bytes given.
    return text.find("<svg") != std::string_view::npos ||
           text.find("<!DOCTYPE svg") != std::string_view::npos;
}

}  // namespace

const std::vector<TReadFormat>& ReadFormatList() {
    static const std::vector<TReadFormat> formats = [] {
        std::vector<TReadFormat> list;
        for (const TReadFormatEntry& e : kReadFormats) {
            TReadFormat f{{std::string(e.Name), {}}, e.Heif};
            // Splits at single spaces: "jpg jpeg" gives "jpg" up to 3, goes on at 4, finds no
            // further space and takes "jpeg" to the end. Two spaces in a row would add an empty
            // extension.
            for (std::size_t at = 0; at < e.Extensions.size();) {
                const std::size_t end = std::min(e.Extensions.find(' ', at), e.Extensions.size());
                f.Format.Extensions.emplace_back(e.Extensions.substr(at, end - at));
                at = end + 1;
            }
            list.push_back(std::move(f));
        }
        return list;
    }();
    return formats;
}

TMessage ReadFormats() {
    std::string names;
    const auto& formats = ReadFormatList();
    // Joins all names but the last, which fills %2. The list must not be empty, since back() is
    // taken below.
    for (std::size_t i = 0; i + 1 < formats.size(); ++i)
        names += (i == 0 ? "" : ", ") + formats[i].Format.Name;
    return Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "Kalvoro reads %1 and %2"), names,
               formats.back().Format.Name);
}

TSniffed Sniff(std::span<const uint8_t> b) {
    if (At(b, 0, "\xFF\xD8\xFF"))
        return {"JPEG", "jpeg"};
    if (At(b, 0, "\x89PNG\r\n\x1A\n"))
        return {"PNG", "png"};
    if (At(b, 0, "GIF87a") || At(b, 0, "GIF89a"))
        return {"GIF", "gif"};
    if (At(b, 0, "BM"))
        return {"BMP", "bmp"};
    if (At(b, 0, "RIFF") && At(b, 8, "WEBP"))
        return {"WebP", "webp"};
    if (At(b, 0, std::string_view("II*\0", 4)) || At(b, 0, std::string_view("MM\0*", 4)))
        return {"TIFF", "tiff"};
    if (At(b, 4, "ftyp")) {
        // The major brand, then the compatible ones the box holds (within the bytes given).
        // The compact layout's major brand, mif3, keeps the file's own in the minor version.
        const std::size_t box = std::size_t(b[0]) << 24 | std::size_t(b[1]) << 16 |
                                std::size_t(b[2]) << 8 | std::size_t(b[3]);
        const std::size_t end = std::min(box, b.size());
        // After the major brand at 8 come the minor version at 12 and the compatible brands from
        // 16. A step of 8 passes over the version; a 24-byte box is thus read at 8, 16 and 20. The
        // major brand is read whatever size the box states.
        const std::size_t step = At(b, 8, "mif3") ? 4 : 8;
        bool heif = false;  // by a brand of the whole family, not of one coding
        for (std::size_t at = 8; at == 8 || at + 4 <= end; at += at == 8 ? step : 4) {
            for (const char* brand : {"heic", "heix", "hevc", "hevx", "heim", "heis"})
                if (At(b, at, brand))
                    return {"HEIC", "", true};
            if (At(b, at, "avif") || At(b, at, "avis"))
                return {"AVIF", "", true};
            for (const char* brand : {"mif1", "mif2", "mif3", "msf1"})
                heif = heif || At(b, at, brand);
        }
        // Decided only after the whole loop, so that a file with major brand mif1 and a later avif
        // is named AVIF.
        if (heif)
            return {"HEIC", "", true};
        // Cut before its brand: most likely a photo cut short, for libheif to say so.
        if (b.size() < 12)
            return {"HEIC", "", true};
        if (At(b, 8, "crx "))
            return {"Canon CR3"};
        if (At(b, 8, "qt  "))
            return {"QuickTime"};
        return {"MP4"};
    }
    // Formats named only to be refused by name.
    if (At(b, 0, "\xFF\x0A") || At(b, 4, "JXL "))
        return {"JPEG XL"};
    if (At(b, 0, "8BPS"))
        return {"Photoshop"};
    if (At(b, 0, std::string_view("\0\0\0\x0CjP  ", 8)) ||
        At(b, 0, std::string_view("\xFF\x4F\xFF\x51", 4)))
        return {"JPEG 2000"};
    if (At(b, 0, "\x8AMNG"))
        return {"MNG"};
    if (At(b, 0, "icns"))
        return {"ICNS"};
    if (At(b, 0, "DDS "))
        return {"DDS"};
    if (At(b, 0, "/* XPM */"))
        return {"XPM"};
    if (At(b, 0, "#define"))
        return {"XBM"};
    if (b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7' &&
        (b[2] == ' ' || b[2] == '\n' || b[2] == '\r' || b[2] == '\t'))
        return {b[1] == '1' || b[1] == '4'   ? "PBM"
                : b[1] == '2' || b[1] == '5' ? "PGM"
                : b[1] == '7'                ? "PAM"
                                             : "PPM"};
    if (LooksLikeSvg(b))
        return {"SVG"};
    // Must come before ICO: an uncompressed true-colour TGA can begin with 0 0 2 0, just like the
    // second signature there.
    if (LooksLikeTga(b))
        return {"TGA", "tga"};
    if (At(b, 0, std::string_view("\0\0\1\0", 4)) || At(b, 0, std::string_view("\0\0\2\0", 4)))
        return {"ICO"};
    // The loosest test, so it comes last; an ICO's first two zero bytes would pass it too.
    if (b.size() >= 4 && b[0] == 0 && (b[1] & 0x9F) == 0)
        return {"WBMP"};
    return {};
}

bool GifWhole(std::span<const uint8_t> f) {
    if (f.size() < 13)
        return false;
    // The signature and screen descriptor take 13 bytes. A global palette follows when the top
    // flag bit is set: low bits of 7 give 3 << 8, or 768 bytes.
    std::size_t i = 13;
    if (f[10] & 0x80)
        i += 3u << ((f[10] & 7) + 1);
    while (i < f.size()) {
        const uint8_t block = f[i++];
        if (block == 0x3B)
            return true;
        if (block == 0x21) {  // an extension: its label, then sub-blocks to an empty one
            if (++i > f.size())
                return false;
            while (true) {
                if (i >= f.size())
                    return false;
                const std::size_t n = f[i++];
                if (n == 0)
                    break;
                // May step past the end; the check at the top of the loop catches that before the
                // next read.
                i += n;
            }
            continue;
        }
        if (block != 0x2C || i + 9 > f.size())
            return false;
        const std::size_t pixels = std::size_t(U16(f, i + 4)) * U16(f, i + 6);
        const uint8_t flags = f[i + 8];
        i += 9;
        if (flags & 0x80)
            i += 3u << ((flags & 7) + 1);
        if (i >= f.size())
            return false;
        // The compressed data, decoded only as far as how many pixels it gives.
        const int minimum = f[i++];
        // Codes start one bit wider than this, so 11 is the most that fits the 12-bit limit and
        // the 4096 entries below.
        if (minimum < 1 || minimum > 11)
            return false;
        const unsigned clear = 1u << minimum, eoi = clear + 1;
        // For each LZW code, the number of pixels it stands for. The pixels themselves are not
        // needed to tell whether enough of them come.
        std::vector<uint32_t> length(4096, 1);
        unsigned next = clear + 2, width = unsigned(minimum) + 1;
        long previous = -1;
        std::size_t produced = 0;
        uint32_t bits = 0;
        unsigned held = 0;
        bool ended = false;
        while (true) {
            if (i >= f.size())
                return false;
            const std::size_t n = f[i++];
            if (n == 0)
                break;
            if (i + n > f.size())
                return false;
            for (std::size_t k = 0; k < n && !ended; ++k) {
                // Fewer than 12 bits are left over here, so with 8 more at most 19 are held and 32
                // bits suffice.
                bits |= uint32_t(f[i + k]) << held;
                held += 8;
                while (held >= width && !ended) {
                    const unsigned code = bits & ((1u << width) - 1);
                    bits >>= width;
                    held -= width;
                    if (code == clear) {
                        next = clear + 2;
                        width = unsigned(minimum) + 1;
                        previous = -1;
                        continue;
                    }
                    if (code == eoi) {
                        ended = true;
                        break;
                    }
                    // A code equal to next is the one about to be defined: the previous string
                    // plus its own first pixel. It needs a previous code, so it cannot come
                    // straight after a clear.
                    if (code > next || (code == next && previous < 0))
                        return false;
                    uint32_t got;
                    if (code < next)
                        got = code < clear ? 1 : length[code];
                    else
                        got = length[std::size_t(previous)] + 1;
                    produced += got;
                    if (previous >= 0 && next < 4096) {
                        length[next] =
                            (previous < long(clear) ? 1 : length[std::size_t(previous)]) + 1;
                        ++next;
                        // Codes widen once the next entry no longer fits. With a minimum of 2,
                        // entries start at 6 and codes at 3 bits; when entry 7 is filled, next is
                        // 8 and the width becomes 4. At 4096 entries the table stops growing and
                        // the width stays 12.
                        if (next == (1u << width) && width < 12)
                            ++width;
                    }
                    previous = long(code);
                }
            }
            i += n;
        }
        // Surplus pixels are accepted; only too few fail the file.
        if (produced < pixels)
            return false;
    }
    // The blocks ran out with no trailer.
    return false;
}

TGifFrame GifFirstFrame(std::span<const uint8_t> f) {
    if (f.size() < 13)
        return {};
    std::size_t i = 13;
    if (f[10] & 0x80)
        i += 3u << ((f[10] & 7) + 1);
    while (i < f.size()) {
        const uint8_t block = f[i++];
        if (block == 0x21) {
            ++i;
            // Each length byte leads to the next one; a length past the end just ends both loops,
            // and the result is all zeros.
            while (i < f.size() && f[i] != 0)
                i += 1 + std::size_t(f[i]);
            ++i;
            continue;
        }
        if (block != 0x2C || i + 8 > f.size())
            return {};
        return {int(U16(f, i)), int(U16(f, i + 2)), int(U16(f, i + 4)), int(U16(f, i + 6))};
    }
    return {};
}

std::pair<int, int> GifScreen(std::span<const uint8_t> f) {
    if (f.size() < 10)
        return {0, 0};
    return {int(U16(f, 6)), int(U16(f, 8))};
}

int FramesHeld(const std::string& format, std::span<const uint8_t> f) {
    if (format == "GIF")
        return 2;
    if (format != "WebP")
        return 1;
    for (std::size_t i = 12; i + 8 <= f.size();) {
        if (At(f, i, "VP8L"))
            return 2;
        if (At(f, i, "VP8 "))
            return 1;
        const uint32_t n = U32(f, i + 4);
        // RIFF chunks are padded to an even length: a payload of 5 moves on by 8 + 5 + 1 = 14.
        i += 8 + std::size_t(n) + (n & 1);
    }
    return 1;
}

}  // namespace kalvoro
