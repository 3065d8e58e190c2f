/*
 * Draws the built-in face as RGB565 bytes at compile time, converts icon table entries between
 * their 20-byte form and a struct, and writes both pictures and entries to a stream. WriteImage
 * and ModifyImageTable do not check each other: the entries lead to the pictures only if the
 * caller gives both the same base and spacing.
 */
#include "patch/uImage.h"

#include "file/Stream.h"
#include "patch/Edits.h"

namespace kalvoro {

namespace {

struct Rgb {
    int r, g, b;
};

// Integer blend: t = 0 gives a and t = 255 gives b exactly, while a t outside that range would
// overshoot. From 90 to 30 at t = 128 it is 90 + (-7680 / 255) = 60.
constexpr Rgb Mix(Rgb a, Rgb b, int t /* 0..255 */) {
    return {a.r + (b.r - a.r) * t / 255, a.g + (b.g - a.g) * t / 255, a.b + (b.b - a.b) * t / 255};
}

// Keeps the top 5, 6 and 5 bits, so channels must be 0..255 or they spill into their neighbours.
// (90, 160, 230) becomes 11, 40 and 28, packed as 0x5D1C.
constexpr uint16_t ToRgb565(Rgb c) {
    return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

constexpr int Sq(int v) {
    return v * v;
}

// A smiling face on a sky gradient, lit from above. Coordinates are in half pixels from the
// centre (pixel centres at odd values), so the picture is exactly mirror-symmetric.
constexpr Rgb FacePixel(int x, int y) {
    // Column 0 gives -59 and column 59 gives 59. The tests below use u only squared or as au,
    // which makes the two halves equal.
    const int u = 2 * x + 1 - IconImageWidth;
    const int v = 2 * y + 1 - IconImageHeight;
    const int au = u < 0 ? -u : u;
    const int d2 = Sq(u) + Sq(v);

    constexpr int kFace = 49, kRim = 54;
    // Shapes are tested from the outside in and the first match wins, so the highlight must stay
    // ahead of the eye it lies on.
    if (d2 > Sq(kRim))
        return Mix({90, 160, 230}, {30, 80, 170}, y * 255 / (IconImageHeight - 1));
    if (d2 > Sq(kFace))
        return {90, 50, 10};

    // Eyes with a highlight each.
    if (Sq(au - 16) + Sq(v + 19) <= 9)
        return {255, 255, 255};
    // An ellipse of half-width 7 and half-height 11, multiplied out to avoid division.
    if (Sq(au - 18) * Sq(11) + Sq(v + 14) * Sq(7) <= Sq(7) * Sq(11))
        return {40, 25, 10};

    // The smile: a band of a circle below the eyes, its lower half only.
    const int m2 = Sq(u) + Sq(v + 6);
    if (v > 8 && m2 >= Sq(30) && m2 <= Sq(36))
        return {150, 30, 20};

    // The shade grows with the squared distance from a point 24 half pixels above the centre. At
    // the face's lower edge that is 73 * 73 * 255 / 5800 = 234; the cap keeps Mix in range if the
    // shapes change.
    const int t = (Sq(u) + Sq(v + 24)) * 255 / 5800;
    Rgb skin = Mix({255, 235, 80}, {235, 150, 10}, t > 255 ? 255 : t);
    if (Sq(au - 30) + Sq(v - 16) <= Sq(9))
        skin = Mix(skin, {250, 120, 110}, 128);
    return skin;
}

constexpr std::array<uint8_t, IconImageSize> DrawIconImage() {
    std::array<uint8_t, IconImageSize> image{};
    std::size_t i = 0;
    for (int y = 0; y < IconImageHeight; ++y) {
        for (int x = 0; x < IconImageWidth; ++x) {
            const uint16_t pixel = ToRgb565(FacePixel(x, y));
            image[i++] = static_cast<uint8_t>(pixel & 0xFF);  // low byte first
            image[i++] = static_cast<uint8_t>(pixel >> 8);
        }
    }
    return image;
}

}  // namespace

// With constinit the build fails if the drawing cannot be done at compile time, so other static
// initialisers can rely on the picture.
constinit const std::array<uint8_t, IconImageSize> IconImage = DrawIconImage();

// Needs 20 readable bytes. Encode is its exact inverse, Head included.
IconTableEntry IconTableEntry::Decode(const uint8_t* bytes) {
    auto be16 = [bytes](std::size_t off) { return LoadBE16(bytes + off); };
    IconTableEntry e;
    for (std::size_t k = 0; k < e.Head.size(); ++k)
        e.Head[k] = bytes[k];
    e.X = be16(OffX);
    e.Y = be16(OffY);
    e.Width = be16(OffWidth);
    e.Height = be16(OffHeight);
    e.DataSize = be16(OffDataSize);
    e.Format = be16(OffFormat);
    e.DataAddr = LoadBE32(bytes + OffDataAddr);
    return e;
}

void IconTableEntry::Encode(uint8_t* bytes) const {
    for (std::size_t k = 0; k < Head.size(); ++k)
        bytes[k] = Head[k];
    StoreBE16(bytes + OffX, X);
    StoreBE16(bytes + OffY, Y);
    StoreBE16(bytes + OffWidth, Width);
    StoreBE16(bytes + OffHeight, Height);
    StoreBE16(bytes + OffDataSize, DataSize);
    StoreBE16(bytes + OffFormat, Format);
    StoreBE32(bytes + OffDataAddr, DataAddr);
}

void WriteImage(TStream& Stream, std::span<const uint8_t> Image, uint32_t Base, uint32_t Stride,
                int32_t Count) {
    TPositionGuard guard(Stream);
    for (int32_t i = 0; i < Count; ++i) {
        // Seeks for every copy because Stride need not equal the image's size; bytes between
        // copies are left alone.
        Stream.Seek(Base + Stride * static_cast<uint32_t>(i));
        Stream.Write(Image.data(), Image.size());
    }
}

void ModifyImageTable(TStream& Stream, uint32_t TableAddr, uint32_t Base, uint8_t X, uint8_t Y,
                      uint8_t Width, uint8_t Height, uint32_t IconBytes, int32_t Count) {
    // The bytes after the table belong to the firmware: never more than its entries.
    const int32_t entries = Count < IconTableEntries ? Count : IconTableEntries;
    TPositionGuard guard(Stream);
    for (int32_t i = 0; i < entries; ++i) {
        const auto index = static_cast<uint32_t>(i);
        IconTableEntry entry;
        entry.X = X;
        entry.Y = Y;
        entry.Width = Width;
        entry.Height = Height;
        // The field holds 16 bits, so a picture's size is recorded in full only up to 65535 bytes;
        // the address step below uses the whole value.
        entry.DataSize = static_cast<uint16_t>(IconBytes & 0xFFFF);
        entry.Format = IconFormat16Bit;
        entry.DataAddr = Base + IconBytes * index;
        // Encode needs room for the whole entry, but its zero Head is skipped by the write. Entry
        // 3 gets 16 bytes at TableAddr + 64.
        std::array<uint8_t, IconTableEntry::Size> bytes{};
        entry.Encode(bytes.data());
        // The entry's first bytes stay as the firmware has them: only the rest is written.
        Stream.Seek(TableAddr + static_cast<uint32_t>(IconTableEntry::Size) * index +
                    static_cast<uint32_t>(IconTableEntry::OffX));
        Stream.Write(bytes.data() + IconTableEntry::OffX,
                     IconTableEntry::Size - IconTableEntry::OffX);
    }
}

}  // namespace kalvoro
