#include "firmware/uOffsets.h"

namespace kalvoro {

namespace {

TOffsetsStruct MakeProfile(std::string name, uint32_t mainLangTable, uint32_t packStart,
                           uint32_t eng1, uint32_t eng1Size, uint32_t eng1Table,
                           uint32_t eng1TableSize, uint32_t eng2, uint32_t eng2Size,
                           uint32_t eng2Table, uint32_t eng2TableSize, uint32_t rus1,
                           uint32_t rus1Size, uint32_t rus1Table, uint32_t rus1TableSize,
                           uint32_t rus2, uint32_t rus2Size, uint32_t rus2Table,
                           uint32_t rus2TableSize, uint32_t freeSpaceEnd, uint32_t upperMemStart,
                           uint32_t upperMemLimit, uint32_t iconTable, uint32_t smallIconsStart,
                           uint32_t signatureAddr, std::array<uint8_t, 16> signature) {
    TOffsetsStruct s;
    s.Name = std::move(name);
    s.MainLangTable = mainLangTable;
    s.PackStart = packStart;
    s.Eng1Strings = eng1;
    s.Eng1StringsSize = eng1Size;
    s.Eng1StringTable = eng1Table;
    s.Eng1StringTableSize = eng1TableSize;
    s.Eng2Strings = eng2;
    s.Eng2StringsSize = eng2Size;
    s.Eng2StringTable = eng2Table;
    s.Eng2StringTableSize = eng2TableSize;
    s.Rus1Strings = rus1;
    s.Rus1StringsSize = rus1Size;
    s.Rus1StringTable = rus1Table;
    s.Rus1StringTableSize = rus1TableSize;
    s.Rus2Strings = rus2;
    s.Rus2StringsSize = rus2Size;
    s.Rus2StringTable = rus2Table;
    s.Rus2StringTableSize = rus2TableSize;
    s.FreeSpaceEnd = freeSpaceEnd;
    s.UpperMemStart = upperMemStart;
    s.UpperMemLimit = upperMemLimit;
    s.IconTable = iconTable;
    s.SmallIconsStart = smallIconsStart;
    s.SignatureAddr = signatureAddr;
    s.Signature = signature;
    return s;
}

}  // namespace

// clang-format off
const std::array<TOffsetsStruct, KnownFirmwareCount> KnownFirmwares = {
    MakeProfile("X10XEWK2", 0x9AEA04, 0xA0E768,
                0xA18F70, 0x8CB0, 0xA939FC, 0x2AB0,
                0xA8D724, 0x4DC, 0xAABD00, 0x2D0,
                0xA2CA88, 0x10EE4, 0xA98F5C, 0x2AB0,
                0xA8E10C, 0x824, 0xAAC2A4, 0x2D4,
                0xAAD667, 0xB10000, 0xE00000, 0x7D97D8, 0x6E0DFC, 0x9AEA04,
                {0x00, 0xA9, 0x0F, 0x4C, 0x00, 0xA9, 0x39, 0xFC, 0x00, 0xA9, 0x64, 0xAC, 0x00, 0xA9, 0x8F, 0x5C}),
    MakeProfile("X100XEDC2", 0x9B0978, 0xA106E8,
                0xA1AF40, 0x8CDC, 0xA95AFC, 0x2AB8,
                0xA8F814, 0x4DC, 0xAADE48, 0x2D0,
                0xA2EAB0, 0x10F10, 0xA9B06C, 0x2AB8,
                0xA901FC, 0x824, 0xAAE3EC, 0x2D4,
                0xAAF7AF, 0xB10000, 0xE00000, 0x7DB300, 0x6E2924, 0x9B0978,
                {0x00, 0xA9, 0x30, 0x44, 0x00, 0xA9, 0x5A, 0xFC, 0x00, 0xA9, 0x85, 0xB4, 0x00, 0xA9, 0xB0, 0x6C}),
    MakeProfile("X600XEDC2", 0xA4FD84, 0xAADF90,
                0xAB919C, 0x94A8, 0xB3B114, 0x2D3C,
                0xB34468, 0x580, 0xB54B58, 0x324,
                0xACDEA0, 0x11F40, 0xB40B8C, 0x2D3C,
                0xB34F9C, 0x92C, 0xB551A4, 0x328,
                0xB567B3, 0xBB0000, 0xE00000, 0x7E3A48, 0x6EB00C, 0xA4FD84,
                {0x00, 0xB3, 0x83, 0xD8, 0x00, 0xB3, 0xB1, 0x14, 0x00, 0xB3, 0xDE, 0x50, 0x00, 0xB4, 0x0B, 0x8C}),
    MakeProfile("X60XEDA1", 0xA4F3C8, 0xAAD5D4,
                0xAB87C8, 0x94A8, 0xB3A750, 0x2D3C,
                0xB33AA8, 0x580, 0xB54194, 0x324,
                0xACD4CC, 0x11F40, 0xB401C8, 0x2D3C,
                0xB345DC, 0x92C, 0xB547E0, 0x328,
                0xB55DEF, 0xBB0000, 0xE00000, 0x7E30E4, 0x6EA6A8, 0xA4F3C8,
                {0x00, 0xB3, 0x7A, 0x14, 0x00, 0xB3, 0xA7, 0x50, 0x00, 0xB3, 0xD4, 0x8C, 0x00, 0xB4, 0x01, 0xC8}),
};
// clang-format on

void CalcNewOffsets(TOffsetsStruct& S) {
    // Packed order: the four text blocks, then the four tables, then the free region.
    S.Eng1StringsDest = S.PackStart;
    S.Rus1StringsDest = S.Eng1StringsDest + S.Eng1StringsSize;
    S.Eng2StringsDest = S.Rus1StringsDest + S.Rus1StringsSize;
    S.Rus2StringsDest = S.Eng2StringsDest + S.Eng2StringsSize;
    S.Eng1StringTableDest = S.Rus2StringsDest + S.Rus2StringsSize;
    S.Rus1StringTableDest = S.Eng1StringTableDest + S.Eng1StringTableSize;
    S.Eng2StringTableDest = S.Rus1StringTableDest + S.Rus1StringTableSize;
    S.Rus2StringTableDest = S.Eng2StringTableDest + S.Eng2StringTableSize;
    S.FreeSpaceStart = S.Rus2StringTableDest + S.Rus2StringTableSize;
    S.IconDataStart = S.FreeSpaceStart;
}

TOffsetsStruct DerivedFirmware(int index) {
    TOffsetsStruct s = KnownFirmwares.at(static_cast<std::size_t>(index));
    CalcNewOffsets(s);
    return s;
}

}  // namespace kalvoro
