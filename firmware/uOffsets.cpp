/*
 * Holds the built-in firmware profiles and works out where their language blocks lie once packed
 * together. A profile stores the old place and size of each text block and pointer table;
 * CalcNewOffsets walks LanguageBlocks to turn the sizes into destinations, and DerivedFirmware
 * does this on a copy, so the constant profiles keep zeros in their derived fields. Pointers to
 * members let one loop serve Eng1, Rus1, Eng2 and Rus2. In all four profiles SignatureAddr equals
 * MainLangTable, so a change to the start of that table also changes the bytes that identification
 * compares.
 */
#include "firmware/uOffsets.h"

namespace kalvoro {

// clang-format off
const std::array<TOffsetsStruct, KnownFirmwareCount> KnownFirmwares = {
    TOffsetsStruct{
        .Name = "X10XEWK2",
        .MainLangTable = 0x9AEA04,
        .PackStart = 0xA0E768,
        .Eng1Strings = 0xA18F70,
        .Eng1StringsSize = 0x8CB0,
        .Eng1StringTable = 0xA939FC,
        .Eng1StringTableSize = 0x2AB0,
        .Eng2Strings = 0xA8D724,
        .Eng2StringsSize = 0x4DC,
        .Eng2StringTable = 0xAABD00,
        .Eng2StringTableSize = 0x2D0,
        .Rus1Strings = 0xA2CA88,
        .Rus1StringsSize = 0x10EE4,
        .Rus1StringTable = 0xA98F5C,
        .Rus1StringTableSize = 0x2AB0,
        .Rus2Strings = 0xA8E10C,
        .Rus2StringsSize = 0x824,
        .Rus2StringTable = 0xAAC2A4,
        .Rus2StringTableSize = 0x2D4,
        .FreeSpaceEnd = 0xAAD667,
        .UpperMemStart = 0xB10000,
        .UpperMemLimit = 0xE00000,
        .IconTable = 0x7D97D8,
        .SmallIconsStart = 0x6E0DFC,
        .SignatureAddr = 0x9AEA04,
        .Signature = {0x00, 0xA9, 0x0F, 0x4C, 0x00, 0xA9, 0x39, 0xFC, 0x00, 0xA9, 0x64, 0xAC, 0x00, 0xA9, 0x8F, 0x5C},
    },
    TOffsetsStruct{
        .Name = "X100XEDC2",
        .MainLangTable = 0x9B0978,
        .PackStart = 0xA106E8,
        .Eng1Strings = 0xA1AF40,
        .Eng1StringsSize = 0x8CDC,
        .Eng1StringTable = 0xA95AFC,
        .Eng1StringTableSize = 0x2AB8,
        .Eng2Strings = 0xA8F814,
        .Eng2StringsSize = 0x4DC,
        .Eng2StringTable = 0xAADE48,
        .Eng2StringTableSize = 0x2D0,
        .Rus1Strings = 0xA2EAB0,
        .Rus1StringsSize = 0x10F10,
        .Rus1StringTable = 0xA9B06C,
        .Rus1StringTableSize = 0x2AB8,
        .Rus2Strings = 0xA901FC,
        .Rus2StringsSize = 0x824,
        .Rus2StringTable = 0xAAE3EC,
        .Rus2StringTableSize = 0x2D4,
        .FreeSpaceEnd = 0xAAF7AF,
        .UpperMemStart = 0xB10000,
        .UpperMemLimit = 0xE00000,
        .IconTable = 0x7DB300,
        .SmallIconsStart = 0x6E2924,
        .SignatureAddr = 0x9B0978,
        .Signature = {0x00, 0xA9, 0x30, 0x44, 0x00, 0xA9, 0x5A, 0xFC, 0x00, 0xA9, 0x85, 0xB4, 0x00, 0xA9, 0xB0, 0x6C},
    },
    TOffsetsStruct{
        .Name = "X600XEDC2",
        .MainLangTable = 0xA4FD84,
        .PackStart = 0xAADF90,
        .Eng1Strings = 0xAB919C,
        .Eng1StringsSize = 0x94A8,
        .Eng1StringTable = 0xB3B114,
        .Eng1StringTableSize = 0x2D3C,
        .Eng2Strings = 0xB34468,
        .Eng2StringsSize = 0x580,
        .Eng2StringTable = 0xB54B58,
        .Eng2StringTableSize = 0x324,
        .Rus1Strings = 0xACDEA0,
        .Rus1StringsSize = 0x11F40,
        .Rus1StringTable = 0xB40B8C,
        .Rus1StringTableSize = 0x2D3C,
        .Rus2Strings = 0xB34F9C,
        .Rus2StringsSize = 0x92C,
        .Rus2StringTable = 0xB551A4,
        .Rus2StringTableSize = 0x328,
        .FreeSpaceEnd = 0xB567B3,
        .UpperMemStart = 0xBB0000,
        .UpperMemLimit = 0xE00000,
        .IconTable = 0x7E3A48,
        .SmallIconsStart = 0x6EB00C,
        .SignatureAddr = 0xA4FD84,
        .Signature = {0x00, 0xB3, 0x83, 0xD8, 0x00, 0xB3, 0xB1, 0x14, 0x00, 0xB3, 0xDE, 0x50, 0x00, 0xB4, 0x0B, 0x8C},
    },
    TOffsetsStruct{
        .Name = "X60XEDA1",
        .MainLangTable = 0xA4F3C8,
        .PackStart = 0xAAD5D4,
        .Eng1Strings = 0xAB87C8,
        .Eng1StringsSize = 0x94A8,
        .Eng1StringTable = 0xB3A750,
        .Eng1StringTableSize = 0x2D3C,
        .Eng2Strings = 0xB33AA8,
        .Eng2StringsSize = 0x580,
        .Eng2StringTable = 0xB54194,
        .Eng2StringTableSize = 0x324,
        .Rus1Strings = 0xACD4CC,
        .Rus1StringsSize = 0x11F40,
        .Rus1StringTable = 0xB401C8,
        .Rus1StringTableSize = 0x2D3C,
        .Rus2Strings = 0xB345DC,
        .Rus2StringsSize = 0x92C,
        .Rus2StringTable = 0xB547E0,
        .Rus2StringTableSize = 0x328,
        .FreeSpaceEnd = 0xB55DEF,
        .UpperMemStart = 0xBB0000,
        .UpperMemLimit = 0xE00000,
        .IconTable = 0x7E30E4,
        .SmallIconsStart = 0x6EA6A8,
        .SignatureAddr = 0xA4F3C8,
        .Signature = {0x00, 0xB3, 0x7A, 0x14, 0x00, 0xB3, 0xA7, 0x50, 0x00, 0xB3, 0xD4, 0x8C, 0x00, 0xB4, 0x01, 0xC8},
    },
};
// clang-format on

#define KALVORO_LANGUAGE_BLOCK(name)                                                       \
    TLanguageBlock {                                                                       \
#name, &TOffsetsStruct::name##Strings, &TOffsetsStruct::name##StringsSize,         \
            &TOffsetsStruct::name##StringsDest, &TOffsetsStruct::name##StringTable,        \
            &TOffsetsStruct::name##StringTableSize, &TOffsetsStruct::name##StringTableDest \
    }
// The order here is a layout rule, not a matter of taste: CalcNewOffsets gives out addresses in
// it, and OffsetsFields picks entries by index. The macro builds the block's name and its six
// member pointers from one token, so they cannot disagree. Every initialiser is a constant
// expression, so the array is ready before any dynamic initialiser runs.
const std::array<TLanguageBlock, 4> LanguageBlocks = {
    KALVORO_LANGUAGE_BLOCK(Eng1),
    KALVORO_LANGUAGE_BLOCK(Rus1),
    KALVORO_LANGUAGE_BLOCK(Eng2),
    KALVORO_LANGUAGE_BLOCK(Rus2),
};
#undef KALVORO_LANGUAGE_BLOCK

// The list is built on the first call, which the language makes thread-safe for a local static,
// and the returned reference stays valid until static objects are destroyed. Name and Signature
// are left out because they are not uint32_t. A 32-bit field added to the record has to be added
// here by hand, at its place in the declaration order.
const std::vector<TOffsetsField>& OffsetsFields() {
    static const std::vector<TOffsetsField> fields = [] {
        std::vector<TOffsetsField> list = {{"MainLangTable", &TOffsetsStruct::MainLangTable},
                                           {"PackStart", &TOffsetsStruct::PackStart}};
        // The record declares the blocks Eng1, Eng2, Rus1, Rus2.
        for (const std::size_t i : {0, 2, 1, 3}) {
            // LanguageBlocks is in packed order, so index 2 is Eng2 and index 1 is Rus1; the
            // loop's 0, 2, 1, 3 undoes that.
            const TLanguageBlock& b = LanguageBlocks[i];
            const std::string name = b.Name;
            // The six entries follow the order of the declarations within a block; for Rus2 the
            // last becomes "Rus2StringTableDest".
            list.push_back({name + "Strings", b.Strings});
            list.push_back({name + "StringsSize", b.StringsSize});
            list.push_back({name + "StringsDest", b.StringsDest});
            list.push_back({name + "StringTable", b.StringTable});
            list.push_back({name + "StringTableSize", b.StringTableSize});
            list.push_back({name + "StringTableDest", b.StringTableDest});
        }
        list.insert(list.end(), {{"FreeSpaceStart", &TOffsetsStruct::FreeSpaceStart},
                                 {"FreeSpaceEnd", &TOffsetsStruct::FreeSpaceEnd},
                                 {"UpperMemStart", &TOffsetsStruct::UpperMemStart},
                                 {"UpperMemLimit", &TOffsetsStruct::UpperMemLimit},
                                 {"IconTable", &TOffsetsStruct::IconTable},
                                 {"SmallIconsStart", &TOffsetsStruct::SmallIconsStart},
                                 {"IconDataStart", &TOffsetsStruct::IconDataStart},
                                 {"SignatureAddr", &TOffsetsStruct::SignatureAddr}});
        return list;
    }();
    return fields;
}

// Reads only PackStart and the eight sizes, never an old derived value, so calling it again gives
// the same result. No padding is added between blocks: the destinations are multiples of four only
// because PackStart and the sizes in the profiles are.
void CalcNewOffsets(TOffsetsStruct& S) {
    // Packed order: the four text blocks, then the four tables, then the free region.
    uint32_t next = S.PackStart;
    // For X10XEWK2, Eng1 goes to 0xA0E768 and Rus1 to 0xA0E768 + 0x8CB0 = 0xA17418; Eng2 follows
    // at 0xA282FC and Rus2 at 0xA287D8. The new place of Rus1 there covers the old place of Eng1
    // at 0xA18F70, so code that moves the blocks must have taken Eng1 away before it writes Rus1.
    for (const TLanguageBlock& b : LanguageBlocks) {
        S.*b.StringsDest = next;
        next += S.*b.StringsSize;
    }
    // The tables carry on where the last text ended, 0xA28FFC for X10XEWK2, which is why this
    // needs a second loop: no table address is known until all four text sizes are added up.
    for (const TLanguageBlock& b : LanguageBlocks) {
        S.*b.StringTableDest = next;
        next += S.*b.StringTableSize;
    }
    // For X10XEWK2 this is 0xA2EB00; with the inclusive FreeSpaceEnd of 0xAAD667, FreeSpaceBytes
    // gives 0x7EB68.
    S.FreeSpaceStart = next;
    S.IconDataStart = S.FreeSpaceStart;
}

// Works on a copy of the profile. A negative index becomes a huge size_t in the cast, so at()
// raises std::out_of_range for it just as for 4 and above.
TOffsetsStruct DerivedFirmware(int index) {
    TOffsetsStruct s = KnownFirmwares.at(static_cast<std::size_t>(index));
    CalcNewOffsets(s);
    return s;
}

}  // namespace kalvoro
