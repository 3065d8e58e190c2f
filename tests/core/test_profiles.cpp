// The built-in firmware profiles and the packed layout derived from them.

#include <gtest/gtest.h>

#include <algorithm>

#include "firmware/uOffsets.h"
#include "patch/Edits.h"

namespace kalvoro {
namespace {

// Checks the stored firmware profiles and the layout calculated from them, in which eight text and
// table blocks are packed one after another and the room behind them becomes free space.
// DerivedFirmware and CalcNewOffsets supply the calculated layout, while KnownFirmwares is read
// directly where the stored data itself is under test. PackedBlocks turns a layout into an ordered
// list so that neighbouring blocks can be compared, and WithoutDerivedFields reduces it to its
// stored part. The parameterised tests run once per ProfileCase; two plain tests cover fixed
// addresses and an empty profile.
struct Block {
    const char* name;
    uint32_t src, size, dest;
};

// The eight blocks in packed order: texts, then tables, English before Russian, set 1 first.
std::vector<Block> PackedBlocks(const TOffsetsStruct& s) {
    return {
        {"Eng1Strings", s.Eng1Strings, s.Eng1StringsSize, s.Eng1StringsDest},
        {"Rus1Strings", s.Rus1Strings, s.Rus1StringsSize, s.Rus1StringsDest},
        {"Eng2Strings", s.Eng2Strings, s.Eng2StringsSize, s.Eng2StringsDest},
        {"Rus2Strings", s.Rus2Strings, s.Rus2StringsSize, s.Rus2StringsDest},
        {"Eng1StringTable", s.Eng1StringTable, s.Eng1StringTableSize, s.Eng1StringTableDest},
        {"Rus1StringTable", s.Rus1StringTable, s.Rus1StringTableSize, s.Rus1StringTableDest},
        {"Eng2StringTable", s.Eng2StringTable, s.Eng2StringTableSize, s.Eng2StringTableDest},
        {"Rus2StringTable", s.Rus2StringTable, s.Rus2StringTableSize, s.Rus2StringTableDest},
    };
}

// Works on a copy, so the caller's layout stays as it was. A field newly calculated by
// CalcNewOffsets must be zeroed here too, or the comparisons with the built-in data fail.
TOffsetsStruct WithoutDerivedFields(TOffsetsStruct s) {
    s.Eng1StringsDest = s.Rus1StringsDest = s.Eng2StringsDest = s.Rus2StringsDest = 0;
    s.Eng1StringTableDest = s.Rus1StringTableDest = s.Eng2StringTableDest = 0;
    s.Rus2StringTableDest = s.FreeSpaceStart = s.IconDataStart = 0;
    return s;
}

struct ProfileCase {
    int index;
    const char* name;
    uint32_t freeSpaceStart, freeBytes;
};

class Profile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(Profile, DerivesTheFreeRegion) {
    const ProfileCase& c = GetParam();
    const TOffsetsStruct s = DerivedFirmware(c.index);
    EXPECT_EQ(s.Name, c.name);
    EXPECT_EQ(s.FreeSpaceStart, c.freeSpaceStart);
    EXPECT_EQ(s.IconDataStart, s.FreeSpaceStart);
    // FreeSpaceEnd is the last free byte itself, hence the + 1: for profile 0, 0xAAD667 - 0xA2EB00
    // + 1 = 519016.
    EXPECT_EQ(s.FreeSpaceEnd - s.FreeSpaceStart + 1, c.freeBytes);
    EXPECT_EQ(c.freeBytes % 4, 0u);
}

TEST_P(Profile, PacksTheKeptBlocksBackToBackBelowTheirSources) {
    const TOffsetsStruct s = DerivedFirmware(GetParam().index);
    const std::vector<Block> blocks = PackedBlocks(s);
    // Running end of the blocks seen so far. In profile 0 the first block goes to 0xA0E768 and
    // takes 0x8CB0 bytes, so the second must go to 0xA17418.
    uint32_t expectedDest = s.PackStart;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.dest, expectedDest);
        expectedDest += b.size;
        EXPECT_EQ(b.size % 4, 0u);
        // Blocks only move down or stay, so a block's destination may overlap its own source.
        EXPECT_LE(b.dest, b.src);
        // The sum is widened to 64 bits so that it cannot wrap round and pass by accident.
        EXPECT_LE(uint64_t{b.src} + b.size, uint64_t{s.FreeSpaceEnd} + 1);
        if (i + 1 < blocks.size()) {
            EXPECT_LE(uint64_t{b.src} + b.size, blocks[i + 1].src) << "ascending, no overlap";
            // A move never overwrites a source that is still to be read.
            EXPECT_LE(uint64_t{b.dest} + b.size, blocks[i + 1].src);
        }
    }
    EXPECT_EQ(s.FreeSpaceStart, expectedDest);
    EXPECT_LE(s.PackStart, blocks.front().src);
}

TEST_P(Profile, BuiltInDataKeepsItsInvariants) {
    const TOffsetsStruct& s = KnownFirmwares[static_cast<std::size_t>(GetParam().index)];
    EXPECT_EQ(s, WithoutDerivedFields(s)) << "derived fields of the built-in data stay 0";
    // The signature lies on the language table, which is why a language patch, rewriting that
    // table, also removes the signature.
    EXPECT_EQ(s.SignatureAddr, s.MainLangTable);
    EXPECT_EQ(s.Rus1StringTableSize, s.Eng1StringTableSize);
    // The signature's first 16 bytes are read as four big-endian addresses at equal distances. In
    // profile 0 the step is 0x2AB0, which puts Rus1StringTable 0x5560 above Eng1StringTable.
    uint32_t entries[4];
    for (int k = 0; k < 4; ++k)
        entries[k] = LoadBE32(s.Signature.data() + 4 * k);
    EXPECT_EQ(entries[1], s.Eng1StringTable);
    EXPECT_EQ(entries[3], s.Rus1StringTable);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(entries[k] - entries[k - 1], s.Eng1StringTableSize) << k;
    for (uint32_t size : {s.Eng1StringsSize, s.Eng2StringsSize, s.Rus1StringsSize,
                          s.Rus2StringsSize, s.Eng1StringTableSize, s.Eng2StringTableSize,
                          s.Rus1StringTableSize, s.Rus2StringTableSize})
        EXPECT_EQ(size % 4, 0u);
    // Packing starts above the 80 bytes of the language table, so moving blocks cannot overwrite
    // it.
    EXPECT_LT(s.MainLangTable + 80, s.PackStart);
    EXPECT_LT(s.FreeSpaceEnd, s.UpperMemStart);
    EXPECT_EQ(s.UpperMemLimit, 0xE00000u);
}

TEST_P(Profile, DerivingAgainChangesNothing) {
    const TOffsetsStruct& builtIn = KnownFirmwares[static_cast<std::size_t>(GetParam().index)];
    TOffsetsStruct once = builtIn;
    CalcNewOffsets(once);
    // The second run starts with the derived fields already filled, so a calculation that added to
    // its own earlier result would show up here.
    TOffsetsStruct twice = once;
    CalcNewOffsets(twice);
    EXPECT_EQ(twice, once);
    EXPECT_EQ(WithoutDerivedFields(once), builtIn) << "no stored field changes";
    EXPECT_EQ(WithoutDerivedFields(KnownFirmwares[static_cast<std::size_t>(GetParam().index)]),
              KnownFirmwares[static_cast<std::size_t>(GetParam().index)]);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, Profile,
                         ::testing::Values(ProfileCase{0, "X10XEWK2", 0xA2EB00, 519016},
                                           ProfileCase{1, "X100XEDC2", 0xA30AE8, 519368},
                                           ProfileCase{2, "X600XEDC2", 0xAD02E8, 550092},
                                           ProfileCase{3, "X60XEDA1", 0xACF92C, 550084}),
                         [](const auto& info) { return std::string(info.param.name); });

// Literal addresses catch a wrong stored size, which the back-to-back test would miss because it
// adds up those same sizes.
TEST(Profiles, X10XEWK2PacksToTheKnownAddresses) {
    const TOffsetsStruct s = DerivedFirmware(0);
    EXPECT_EQ(s.Eng1StringsDest, 0xA0E768u);
    EXPECT_EQ(s.Rus1StringsDest, 0xA17418u);
    EXPECT_EQ(s.Eng2StringsDest, 0xA282FCu);
    EXPECT_EQ(s.Rus2StringsDest, 0xA287D8u);
    EXPECT_EQ(s.Eng1StringTableDest, 0xA28FFCu);
    EXPECT_EQ(s.Rus1StringTableDest, 0xA2BAACu);
    EXPECT_EQ(s.Eng2StringTableDest, 0xA2E55Cu);
    EXPECT_EQ(s.Rus2StringTableDest, 0xA2E82Cu);
    EXPECT_EQ(s.FreeSpaceStart, 0xA2EB00u);
}

TEST(Profiles, AnEmptyProfileDerivesAnEmptyLayout) {
    TOffsetsStruct s;
    CalcNewOffsets(s);
    EXPECT_EQ(s, TOffsetsStruct{});
    // With an inclusive end, start and end both equal still count as one byte, so this formula
    // does not give 0 for an empty profile.
    EXPECT_EQ(s.FreeSpaceEnd - s.FreeSpaceStart + 1, 1u);
}

}  // namespace
}  // namespace kalvoro
