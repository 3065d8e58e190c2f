#pragma once
// The built-in caller picture and the icon reference table of the firmware.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kalvoro {

class TStream;

inline constexpr int IconImageWidth = 60;
inline constexpr int IconImageHeight = 60;
inline constexpr std::size_t IconImageSize = IconImageWidth * IconImageHeight * 2;  // 7200

// 60x60 pixels, RGB565, each pixel stored low byte first, rows from the top.
extern const std::array<uint8_t, IconImageSize> IconImage;

// Entries in the firmware's icon reference table.
inline constexpr int IconTableEntries = 81;
inline constexpr uint16_t IconFormat16Bit = 0x0306;

// One 20-byte entry of the icon reference table; numbers big-endian on file.
struct IconTableEntry {
    static constexpr std::size_t Size = 20;
    static constexpr std::size_t OffX = 4, OffY = 6, OffWidth = 8, OffHeight = 10, OffDataSize = 12,
                                 OffFormat = 14, OffDataAddr = 16;
    std::array<uint8_t, 4> Head{};  // kept as the firmware has it
    uint16_t X = 0, Y = 0, Width = 0, Height = 0, DataSize = 0, Format = 0;
    uint32_t DataAddr = 0;

    // One past the last byte of the entry's picture data.
    uint64_t DataEnd() const { return uint64_t{DataAddr} + DataSize; }

    static IconTableEntry Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
};

// Writes Count copies of Image at Base + Stride * i. Count <= 0 writes nothing.
void WriteImage(TStream& Stream, std::span<const uint8_t> Image, uint32_t Base, uint32_t Stride,
                int32_t Count);

// Rewrites entries 0..Count-1 of the table at TableAddr (bytes 4..19 of each): position, size,
// data size, format 0x0306 and the data address Base + IconBytes * i. At most the table's 81
// entries are written whatever Count says.
void ModifyImageTable(TStream& Stream, uint32_t TableAddr, uint32_t Base, uint8_t X, uint8_t Y,
                      uint8_t Width, uint8_t Height, uint32_t IconBytes, int32_t Count);

}  // namespace kalvoro
