#pragma once
// Firmware profiles: what the tool knows about each supported firmware version.

#include <array>
#include <cstdint>
#include <string>

namespace kalvoro {

// One firmware version. Addresses are byte offsets into the image file.
// Fields marked "derived" are 0 in the built-in profiles and filled by CalcNewOffsets.
struct TOffsetsStruct {
    std::string Name;
    uint32_t MainLangTable = 0;
    uint32_t PackStart = 0;
    uint32_t Eng1Strings = 0;
    uint32_t Eng1StringsSize = 0;
    uint32_t Eng1StringsDest = 0;  // derived
    uint32_t Eng1StringTable = 0;
    uint32_t Eng1StringTableSize = 0;
    uint32_t Eng1StringTableDest = 0;  // derived
    uint32_t Eng2Strings = 0;
    uint32_t Eng2StringsSize = 0;
    uint32_t Eng2StringsDest = 0;  // derived
    uint32_t Eng2StringTable = 0;
    uint32_t Eng2StringTableSize = 0;
    uint32_t Eng2StringTableDest = 0;  // derived
    uint32_t Rus1Strings = 0;
    uint32_t Rus1StringsSize = 0;
    uint32_t Rus1StringsDest = 0;  // derived
    uint32_t Rus1StringTable = 0;
    uint32_t Rus1StringTableSize = 0;
    uint32_t Rus1StringTableDest = 0;  // derived
    uint32_t Rus2Strings = 0;
    uint32_t Rus2StringsSize = 0;
    uint32_t Rus2StringsDest = 0;  // derived
    uint32_t Rus2StringTable = 0;
    uint32_t Rus2StringTableSize = 0;
    uint32_t Rus2StringTableDest = 0;  // derived
    uint32_t FreeSpaceStart = 0;       // derived
    uint32_t FreeSpaceEnd = 0;         // inclusive
    uint32_t UpperMemStart = 0;
    uint32_t UpperMemLimit = 0;
    uint32_t IconTable = 0;
    uint32_t SmallIconsStart = 0;
    uint32_t IconDataStart = 0;  // derived, always FreeSpaceStart
    uint32_t SignatureAddr = 0;
    std::array<uint8_t, 16> Signature{};

    bool operator==(const TOffsetsStruct&) const = default;
};

inline constexpr int KnownFirmwareCount = 4;

// The built-in profiles; the index order is that of the window's firmware radio group.
extern const std::array<TOffsetsStruct, KnownFirmwareCount> KnownFirmwares;

// Fills the derived fields of S (the packed layout of the kept texts) in place.
void CalcNewOffsets(TOffsetsStruct& S);

// The length of the freed region, FreeSpaceEnd - FreeSpaceStart + 1, in unsigned 32-bit
// arithmetic (a region that ends before it starts wraps round). S must have its derived fields.
constexpr uint32_t FreeSpaceBytes(const TOffsetsStruct& S) {
    return S.FreeSpaceEnd - S.FreeSpaceStart + 1u;
}

// A built-in profile with its derived fields filled. Index 0..3.
TOffsetsStruct DerivedFirmware(int index);

}  // namespace kalvoro
