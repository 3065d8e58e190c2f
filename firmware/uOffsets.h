#pragma once
// Firmware profiles: what the tool knows about each supported firmware version.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// One language block of the record: a text block and its pointer table, where each lies, how
// long it is and where the language patch packs it (the "Dest" fields, derived).
struct TLanguageBlock {
    const char* Name;  // "Eng1": the record's fields are Name + "Strings", + "StringsSize" ...
    uint32_t TOffsetsStruct::*Strings;
    uint32_t TOffsetsStruct::*StringsSize;
    uint32_t TOffsetsStruct::*StringsDest;
    uint32_t TOffsetsStruct::*StringTable;
    uint32_t TOffsetsStruct::*StringTableSize;
    uint32_t TOffsetsStruct::*StringTableDest;
};

// The four blocks in packed order: Eng1, Rus1, Eng2, Rus2. The texts are packed in this order
// from PackStart on, then the tables in this order, then the freed region begins.
extern const std::array<TLanguageBlock, 4> LanguageBlocks;

// A 32-bit field of the record with its name.
struct TOffsetsField {
    std::string Name;
    uint32_t TOffsetsStruct::*Member;
};

// Every 32-bit field of the record, in declaration order.
const std::vector<TOffsetsField>& OffsetsFields();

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

// Whether index names a built-in profile (0..3).
constexpr bool IsKnownFirmware(int index) {
    return index >= 0 && index < KnownFirmwareCount;
}

// A built-in profile with its derived fields filled. Index 0..3.
TOffsetsStruct DerivedFirmware(int index);

}  // namespace kalvoro
