// The synthetic images are what the patch tests stand on: check that they are faithful.

#include <gtest/gtest.h>

#include <set>

#include "firmware/Identify.h"
#include "patch/Edits.h"
#include "patch/uImage.h"
#include "tests/core/CoreTestSupport.h"

namespace kalvoro::testing {
namespace {

// Parameterised checks on the synthetic firmware images, run once per profile index. A test takes
// its profile's offsets from KnownFirmwares, builds the image with BuildFixtureImage and compares
// the raw bytes with those offsets. The checks go from size and signature to the kept string
// tables, then to the language table that points at string tables, and last to the icon table.
// Tests share no state, since they build their own image.
class Fixture : public ::testing::TestWithParam<int> {};

TEST_P(Fixture, CarriesTheSignatureAndIdentifiesAsItsProfile) {
    const TOffsetsStruct& s = KnownFirmwares[static_cast<std::size_t>(GetParam())];
    const std::vector<uint8_t> image = BuildFixtureImage(GetParam());
    EXPECT_EQ(image.size(), DefaultFixtureSize(GetParam()));
    EXPECT_EQ(image.size() % 65536, 0u);
    // FreeSpaceEnd is the offset of the last free byte, so the image must be strictly larger for
    // that byte to exist.
    EXPECT_GT(image.size(), s.FreeSpaceEnd);
    EXPECT_LT(image.size(), s.UpperMemStart);
    EXPECT_EQ(Slice(image, s.SignatureAddr, 16),
              std::vector<uint8_t>(s.Signature.begin(), s.Signature.end()));
    TMemoryStream stream(image);
    EXPECT_EQ(AnalyzeStream(stream), GetParam());
    EXPECT_EQ(BuildFixtureImage(GetParam()), image) << "deterministic";
}

TEST_P(Fixture, KeptTablesPointAtTheTextStartsOfTheirOwnBlock) {
    const TOffsetsStruct& s = KnownFirmwares[static_cast<std::size_t>(GetParam())];
    const std::vector<uint8_t> image = BuildFixtureImage(GetParam());
    struct Kept {
        const char* tag;
        uint32_t block, blockSize, table, tableSize;
    };
    const Kept kept[] = {
        {"E1", s.Eng1Strings, s.Eng1StringsSize, s.Eng1StringTable, s.Eng1StringTableSize},
        {"R1", s.Rus1Strings, s.Rus1StringsSize, s.Rus1StringTable, s.Rus1StringTableSize},
        {"E2", s.Eng2Strings, s.Eng2StringsSize, s.Eng2StringTable, s.Eng2StringTableSize},
        {"R2", s.Rus2Strings, s.Rus2StringsSize, s.Rus2StringTable, s.Rus2StringTableSize},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.tag);
        const std::vector<std::string> texts = TextsOfTable(image, k.table, k.tableSize);
        ASSERT_EQ(texts.size(), k.tableSize / 4);
        std::size_t covered = 0;
        // Entries are big-endian 32-bit offsets into the image, four bytes apart. The range checks
        // come first because the next one reads the byte before the target.
        for (uint32_t j = 0; j < k.tableSize / 4; ++j) {
            const uint32_t p = LoadBE32(image.data() + k.table + 4 * j);
            ASSERT_GE(p, k.block);
            ASSERT_LT(p, k.block + k.blockSize);
            // A text starts either at the block's first byte or right after the zero that ends its
            // neighbour.
            ASSERT_TRUE(p == k.block || image[p - 1] == 0) << "entry " << j << " mid-text";
            ASSERT_EQ(texts[j].rfind(k.tag, 0), 0u) << texts[j];
            // The extra byte is the terminating zero. With the uniqueness check below, a sum equal
            // to the block size means no gaps and no text counted twice.
            covered += texts[j].size() + 1;
        }
        EXPECT_EQ(covered, k.blockSize) << "the texts fill the block exactly";
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size());
    }
}

TEST_P(Fixture, EveryLanguageSlotLeadsToItsOwnTexts) {
    const TOffsetsStruct& s = KnownFirmwares[static_cast<std::size_t>(GetParam())];
    const std::vector<uint8_t> image = BuildFixtureImage(GetParam());
    std::set<uint32_t> tables;
    for (int entry = 0; entry < 20; ++entry) {
        // Ten slots for set 1, then ten for set 2: entry 13 gives slot 3, set 2, whose own prefix
        // is R2.
        const int slot = entry % 10, set = entry / 10 + 1;
        const uint32_t table = LoadBE32(image.data() + s.MainLangTable + 4 * entry);
        tables.insert(table);
        const uint32_t size = set == 1 ? s.Eng1StringTableSize : s.Eng2StringTableSize;
        ASSERT_GE(table, s.PackStart) << entry;
        // The sum is widened to 64 bits so it cannot wrap, and the 1 turns the inclusive
        // FreeSpaceEnd into an exclusive limit.
        ASSERT_LE(uint64_t{table} + size, uint64_t{s.FreeSpaceEnd} + 1) << entry;
        const std::string text = TextsOfTable(image, table, 4).front();
        const std::string own = slot == 1   ? "E" + std::to_string(set)
                                : slot == 3 ? "R" + std::to_string(set)
                                            : "L" + std::to_string(slot) + std::to_string(set);
        // A language with no room for its own texts shares the English ones.
        EXPECT_TRUE(text.rfind(own, 0) == 0 || text.rfind("E" + std::to_string(set), 0) == 0)
            << "entry " << entry << " leads to " << text;
    }
    // Tables must differ even where languages share texts, so that redirecting one slot's entries
    // leaves the others alone.
    EXPECT_EQ(tables.size(), 20u) << "every slot has a table of its own";
}

TEST_P(Fixture, IconTableDescribesTheSmallIcons) {
    const TOffsetsStruct& s = KnownFirmwares[static_cast<std::size_t>(GetParam())];
    const std::vector<uint8_t> image = BuildFixtureImage(GetParam());
    for (uint32_t i = 0; i < 81; ++i) {
        // Records are 20 bytes and icons 900 bytes apart: entry 2 sits at offset 40 and points
        // 1800 bytes past SmallIconsStart.
        const IconTableEntry e = IconTableEntry::Decode(image.data() + s.IconTable + 20 * i);
        EXPECT_EQ(e.DataAddr, s.SmallIconsStart + 900 * i);
        EXPECT_EQ(e.DataSize, 900);
        EXPECT_NE(e.Format, IconFormat16Bit);
    }
}

// Range excludes its upper bound, so the indices are 0 to 3. A profile added to KnownFirmwares is
// tested only once this bound grows.
INSTANTIATE_TEST_SUITE_P(AllProfiles, Fixture, ::testing::Range(0, 4));

}  // namespace
}  // namespace kalvoro::testing
