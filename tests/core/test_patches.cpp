// Both patch methods on synthetic images: on a memory stream, on files all-or-nothing, and the
// decision before a patch.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file/Errors.h"
#include "firmware/Identify.h"
#include "patch/Actions.h"
#include "patch/Edits.h"
#include "patch/uImage.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/Process.h"

namespace kalvoro::testing {
namespace {

// Runs the language patch and the upper-memory patch on built firmware images and checks the
// outcome byte by byte. LanguagePatched and UpperPatched patch an image in memory and hand back
// both states; the Expect helpers then compare the rewritten areas with expected values and the
// rest with the original. The file tests use those in-memory results as their reference. The
// failure tests start from a file on disk, provoke an error and require the folder to look as
// before. The last test covers the decision that compares a file with the chosen version.
const TIconParams k60{60, 60, 34, 14};
const TIconParams k128{128, 128, 34, 14};
// The first two values are the picture size, the last two its position. A pixel takes two bytes,
// so one picture is 60 * 60 * 2 = 7200 bytes, 32768 at 128x128 and 6272 at 56x56.
const TIconParams k56{56, 56, 34, 14};

// The built-in picture is 60x60, so this is one full 7200-byte slot at k60. At other sizes the
// patches write no picture data.
const std::vector<uint8_t> kPicture(IconImage.begin(), IconImage.end());

// Expected figures for one firmware. The index selects both the entry in KnownFirmwares and the
// offsets from DerivedFirmware, so the two must stay in step.
struct ProfileCase {
    int index;
    int32_t pictures60;   // pictures that fit at 60x60
    uint32_t zeroTail60;  // zero bytes after the last of them
    int32_t pictures128;
    int32_t pictures56;  // more than the table holds
    // File sizes after the upper-memory patch: UpperMemStart plus 81 slots. For index 0 that is
    // 0xB10000 + 81 * 7200 = 12183072, and 0xB10000 + 81 * 32768 = 0xD98000.
    uint32_t upperSize60, upperSize128;
};

// GoogleTest finds this overload through the argument's namespace and prints the firmware name
// instead of the raw bytes of the struct.
void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << KnownFirmwares[static_cast<std::size_t>(c.index)].Name;
}

// GoogleTest appends this to the test name, so the firmware names must be unique and made of
// letters and digits.
std::string ProfileName(const ::testing::TestParamInfo<ProfileCase>& info) {
    return KnownFirmwares[static_cast<std::size_t>(info.param.index)].Name;
}

// The columns depend on each other. In the first row 72 * 7200 + 616 = 519016 bytes are free;
// divided by 32768 that gives 15 pictures, by 6272 it gives 82. A change of the free region
// therefore touches four columns at once.
const ProfileCase kProfiles[] = {
    {0, 72, 616, 15, 82, 12183072, 0xD98000},
    {1, 72, 968, 15, 82, 12183072, 0xD98000},
    {2, 76, 2892, 16, 87, 12838432, 0xE38000},
    {3, 76, 2884, 16, 87, 12838432, 0xE38000},
};

// What DecideFirmware decides for a file chosen as version and identified as found.
TFirmwareDecision Decided(int version, int found) {
    return {found == version ? TConfirmResult::Match : TConfirmResult::Forced, found, version, {}};
}
TFirmwareDecision Decided(int version) {
    return Decided(version, version);
}

// An image before and after a patch. The count is filled in by LanguagePatched and stays 0 after
// UpperPatched.
struct Patched {
    std::vector<uint8_t> original, result;
    int32_t count = 0;
};

// Patches with the offsets derived for the same index the image was built from, so the two fit
// together. The count is what ApplyPatch reports as pictures entered in the table.
Patched LanguagePatched(int index, const TIconParams& p, std::size_t size = 0) {
    Patched out;
    out.original = BuildFixtureImage(index, size);
    TMemoryStream stream(out.original);
    out.count = ApplyPatch(stream, TPatchMethod::Languages, DerivedFirmware(index), p);
    out.result = stream.Bytes();
    return out;
}

Patched UpperPatched(int index, const TIconParams& p, std::size_t size = 0) {
    Patched out;
    out.original = BuildFixtureImage(index, size);
    TMemoryStream stream(out.original);
    ApplyPatch(stream, TPatchMethod::UpperMemory, DerivedFirmware(index), p);
    out.result = stream.Bytes();
    return out;
}

// Everything the language patch may write: the language table, the text area up to the end of
// the freed region, and bytes 4..19 of the icon table entries.
void ExpectUntouchedOutsideLanguagePatch(const TOffsetsStruct& s, const Patched& p) {
    // The ranges below are taken from both images, so a different length has to end the check
    // here. That also makes this helper unfit for the upper-memory patch, which changes the file
    // size.
    ASSERT_EQ(p.result.size(), p.original.size());
    EXPECT_EQ(Diff(p.result, p.original, 0, s.IconTable), "") << "below the icon table";
    // The table is 81 entries of 20 bytes, hence 1620.
    EXPECT_EQ(Diff(p.result, p.original, s.IconTable + 1620, s.MainLangTable), "");
    // The language table is two sets of ten 4-byte pointers, hence 80 bytes.
    EXPECT_EQ(Diff(p.result, p.original, s.MainLangTable + 80, s.PackStart), "");
    // FreeSpaceEnd is the last byte of the region, not the one after it, so the untouched part
    // starts one further on.
    EXPECT_EQ(Diff(p.result, p.original, s.FreeSpaceEnd + 1, p.original.size()), "");
    // The table range was left out above because bytes 4 to 19 of an entry may change. The first
    // four bytes may not, and are compared entry by entry.
    for (uint32_t i = 0; i < 81; ++i) {
        const uint32_t entry = s.IconTable + 20 * i;
        EXPECT_EQ(Slice(p.result, entry, 4), Slice(p.original, entry, 4)) << "head of " << i;
    }
}

// The icon table entries 0..count-1 describe consecutive pictures from base; the rest is as it
// was.
void ExpectIconTable(const TOffsetsStruct& s, const Patched& p, const TIconParams& params,
                     uint32_t base, int32_t count) {
    for (int32_t i = 0; i < 81; ++i) {
        const uint32_t at = s.IconTable + 20 * static_cast<uint32_t>(i);
        // Entries past the last picture must keep all 20 bytes, not just their head. With a count
        // of 81 this branch is not reached.
        if (i >= count) {
            EXPECT_EQ(Slice(p.result, at, 20), Slice(p.original, at, 20)) << "entry " << i;
            continue;
        }
        const IconTableEntry e = IconTableEntry::Decode(p.result.data() + at);
        EXPECT_EQ(e.X, params.CoordX) << i;
        EXPECT_EQ(e.Y, params.CoordY) << i;
        EXPECT_EQ(e.Width, params.SizeX) << i;
        EXPECT_EQ(e.Height, params.SizeY) << i;
        // The size field has 16 bits. The largest size used here, 128x128, needs 32768 and still
        // fits.
        EXPECT_EQ(e.DataSize, static_cast<uint16_t>(params.IconBytes())) << i;
        EXPECT_EQ(e.Format, IconFormat16Bit) << i;
        // Pictures follow each other without gaps: at 60x60 entry 2 points to base + 14400.
        EXPECT_EQ(e.DataAddr, base + static_cast<uint32_t>(params.IconBytes() * i)) << i;
    }
    EXPECT_EQ(Diff(p.result, p.original, s.IconTable + 1620, s.IconTable + 1700), "")
        << "the bytes after the table belong to the firmware";
}

class LanguagePatch : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(LanguagePatch, KeptTextsStayReachableFromTheirMovedTables) {
    const TOffsetsStruct s = DerivedFirmware(GetParam().index);
    const Patched p = LanguagePatched(GetParam().index, k60);
    struct Moved {
        const char* name;
        uint32_t src, size, dest, table, tableSize, tableDest;
    };
    // Each block of texts moves together with its pointer table, so a row holds the old and new
    // place of both. The sizes are shared, as a move does not change them.
    const Moved moved[] = {
        {"Eng1", s.Eng1Strings, s.Eng1StringsSize, s.Eng1StringsDest, s.Eng1StringTable,
         s.Eng1StringTableSize, s.Eng1StringTableDest},
        {"Rus1", s.Rus1Strings, s.Rus1StringsSize, s.Rus1StringsDest, s.Rus1StringTable,
         s.Rus1StringTableSize, s.Rus1StringTableDest},
        {"Eng2", s.Eng2Strings, s.Eng2StringsSize, s.Eng2StringsDest, s.Eng2StringTable,
         s.Eng2StringTableSize, s.Eng2StringTableDest},
        {"Rus2", s.Rus2Strings, s.Rus2StringsSize, s.Rus2StringsDest, s.Rus2StringTable,
         s.Rus2StringTableSize, s.Rus2StringTableDest},
    };
    for (const Moved& m : moved) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(Slice(p.result, m.dest, m.size), Slice(p.original, m.src, m.size));
        // TextsOfTable follows the pointers, so equal results mean the moved table leads to the
        // same texts in the same order, although the addresses in it differ.
        const std::vector<std::string> before = TextsOfTable(p.original, m.table, m.tableSize);
        EXPECT_EQ(TextsOfTable(p.result, m.tableDest, m.tableSize), before);
        // Every pointer now leads into the packed copy of its block.
        for (uint32_t j = 0; j < m.tableSize / 4; ++j) {
            // The pointers are stored big-endian, four bytes each. The text comparison alone would
            // also pass if a pointer still led to an intact old copy, so the range is checked as
            // well.
            const uint32_t ptr = LoadBE32(p.result.data() + m.tableDest + 4 * j);
            ASSERT_GE(ptr, m.dest) << j;
            ASSERT_LT(ptr, m.dest + m.size) << j;
        }
    }
    ExpectUntouchedOutsideLanguagePatch(s, p);
}

TEST_P(LanguagePatch, EverySlotButRussianLeadsToEnglish) {
    const TOffsetsStruct s = DerivedFirmware(GetParam().index);
    const Patched p = LanguagePatched(GetParam().index, k60);
    const auto eng1 = TextsOfTable(p.original, s.Eng1StringTable, s.Eng1StringTableSize);
    const auto rus1 = TextsOfTable(p.original, s.Rus1StringTable, s.Rus1StringTableSize);
    const auto eng2 = TextsOfTable(p.original, s.Eng2StringTable, s.Eng2StringTableSize);
    const auto rus2 = TextsOfTable(p.original, s.Rus2StringTable, s.Rus2StringTableSize);
    for (int slot = 0; slot < 10; ++slot) {
        SCOPED_TRACE(slot);
        // Slot 3 is the Russian one. The second set starts 40 bytes in, after the ten pointers of
        // the first.
        const uint32_t set1 = LoadBE32(p.result.data() + s.MainLangTable + 4 * slot);
        const uint32_t set2 = LoadBE32(p.result.data() + s.MainLangTable + 40 + 4 * slot);
        EXPECT_EQ(set1, slot == 3 ? s.Rus1StringTableDest : s.Eng1StringTableDest);
        EXPECT_EQ(set2, slot == 3 ? s.Rus2StringTableDest : s.Eng2StringTableDest);
        // Set 1 is read with the English table size for both languages, so this relies on both
        // tables being equally long. Set 2 picks the size per language.
        EXPECT_EQ(TextsOfTable(p.result, set1, s.Eng1StringTableSize), slot == 3 ? rus1 : eng1);
        EXPECT_EQ(
            TextsOfTable(p.result, set2, slot == 3 ? s.Rus2StringTableSize : s.Eng2StringTableSize),
            slot == 3 ? rus2 : eng2);
    }
    TMemoryStream patched(p.result);
    EXPECT_EQ(AnalyzeStream(patched), -1) << "a patched image is no known version any more";
}

TEST_P(LanguagePatch, FillsTheFreedRegionWithPicturesAndZeros) {
    const ProfileCase& c = GetParam();
    const TOffsetsStruct s = DerivedFirmware(c.index);
    const Patched p = LanguagePatched(c.index, k60);
    EXPECT_EQ(p.count, c.pictures60);
    // The count can be computed from the offsets alone, and must agree with what the patch really
    // did.
    EXPECT_EQ(LanguagePatchIconCount(s, k60), c.pictures60);
    // ASSERT stops at the first wrong picture, so one shift in the layout does not produce dozens
    // of failures.
    for (int32_t i = 0; i < p.count; ++i)
        ASSERT_EQ(Slice(p.result, s.IconDataStart + 7200 * static_cast<uint32_t>(i), 7200),
                  kPicture)
            << "picture " << i;
    // First byte after the last whole picture. For index 0 that is 72 * 7200 = 518400 bytes into
    // the region, leaving 616 that must be zero.
    const uint32_t tail = s.IconDataStart + 7200 * static_cast<uint32_t>(p.count);
    EXPECT_EQ(s.FreeSpaceEnd + 1 - tail, c.zeroTail60);
    EXPECT_TRUE(std::all_of(p.result.begin() + tail, p.result.begin() + s.FreeSpaceEnd + 1,
                            [](uint8_t b) { return b == 0; }));
    ExpectIconTable(s, p, k60, s.IconDataStart, p.count);
    ExpectUntouchedOutsideLanguagePatch(s, p);
}

TEST_P(LanguagePatch, OtherSizesGetTableEntriesButNoPictures) {
    const ProfileCase& c = GetParam();
    const TOffsetsStruct s = DerivedFirmware(c.index);
    const Patched p = LanguagePatched(c.index, k128);
    EXPECT_EQ(p.count, c.pictures128);
    // The built-in picture does not fit a 128x128 slot, so the freed region is only cleared, while
    // the table already describes the empty slots.
    EXPECT_TRUE(std::all_of(p.result.begin() + s.FreeSpaceStart,
                            p.result.begin() + s.FreeSpaceEnd + 1,
                            [](uint8_t b) { return b == 0; }));
    ExpectIconTable(s, p, k128, s.IconDataStart, p.count);
}

TEST_P(LanguagePatch, SmallPicturesRewriteAtMostTheWholeTable) {
    const ProfileCase& c = GetParam();
    const TOffsetsStruct s = DerivedFirmware(c.index);
    // The icon count says how many pictures the space would hold, 82 for index 0; the written
    // count is capped at the 81 table entries. The patch must return the capped one.
    EXPECT_EQ(LanguagePatchIconCount(s, k56), c.pictures56);
    EXPECT_EQ(LanguagePatchWrittenCount(s, k56), 81);
    const Patched p = LanguagePatched(c.index, k56);
    EXPECT_EQ(p.count, 81);
    ExpectIconTable(s, p, k56, s.IconDataStart, 81);
    ExpectUntouchedOutsideLanguagePatch(s, p);
}

INSTANTIATE_TEST_SUITE_P(AllProfiles, LanguagePatch, ::testing::ValuesIn(kProfiles), ProfileName);

TEST(LanguagePatchCount, FillsTheTableExactlyAt58x58OnX600XEDC2) {
    const TIconParams p58{58, 58, 34, 14};
    const TOffsetsStruct s = DerivedFirmware(2);
    // A 58x58 picture takes 6728 bytes, and the 550092 free bytes of this profile hold 81 of them
    // with 5124 left over. Space and table run out together, so both counts agree without the cap.
    EXPECT_EQ(LanguagePatchIconCount(s, p58), 81);
    EXPECT_EQ(LanguagePatchWrittenCount(s, p58), 81);
}

TEST(LanguagePatchCount, IsNeverNegativeNorAboveTheTable) {
    TOffsetsStruct empty;
    CalcNewOffsets(empty);  // a free region of one byte
    // One byte holds no 7200-byte picture, so the count must come out as 0.
    EXPECT_EQ(LanguagePatchWrittenCount(empty, k60), 0);
    TOffsetsStruct huge = empty;
    huge.FreeSpaceEnd = 0xFFFFFFFE;  // 2^32 - 1 free bytes
    const TIconParams tiny{1, 1, 34, 14};
    // A 1x1 picture takes 2 bytes, and 0xFFFFFFFF / 2 is 0x7FFFFFFF, the largest value the signed
    // result can hold. Arithmetic in signed 32 bits on the way there would go negative.
    EXPECT_EQ(LanguagePatchIconCount(huge, tiny), 0x7FFFFFFF);
    EXPECT_EQ(LanguagePatchWrittenCount(huge, tiny), 81);
}

class UpperPatch : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(UpperPatch, ExtendsAShortFileAndPlaces81Pictures) {
    const ProfileCase& c = GetParam();
    const TOffsetsStruct s = DerivedFirmware(c.index);
    const Patched p = UpperPatched(c.index, k60);
    // Makes sure the fixture ends below the picture area, as otherwise the test would not show
    // that the file is extended.
    ASSERT_LT(p.original.size(), s.UpperMemStart);
    EXPECT_EQ(UpperPatchFileSize(s, k60), c.upperSize60);
    ASSERT_EQ(p.result.size(), c.upperSize60);
    for (uint32_t i = 0; i < 81; ++i)
        ASSERT_EQ(Slice(p.result, s.UpperMemStart + 7200 * i, 7200), kPicture) << i;
    ExpectIconTable(s, p, k60, s.UpperMemStart, 81);
    EXPECT_EQ(Diff(p.result, p.original, 0, s.IconTable), "");
    // The comparison ends with the original, because the result goes on past it.
    EXPECT_EQ(Diff(p.result, p.original, s.IconTable + 1620, p.original.size()), "");
    TMemoryStream patched(p.result);
    // Unlike the language patch, this one leaves the image recognisable as its version.
    EXPECT_EQ(AnalyzeStream(patched), c.index) << "the signature stays";
}

TEST_P(UpperPatch, CutsALongFileAndWritesNoPictureAtOtherSizes) {
    const ProfileCase& c = GetParam();
    const TOffsetsStruct s = DerivedFirmware(c.index);
    // 0xE40000 is longer than the largest expected result, 0xE38000, so the patch has to shorten
    // the file for each profile.
    const Patched p = UpperPatched(c.index, k128, 0xE40000);
    EXPECT_EQ(UpperPatchFileSize(s, k128), c.upperSize128);
    ASSERT_EQ(p.result.size(), c.upperSize128);
    ExpectIconTable(s, p, k128, s.UpperMemStart, 81);
    EXPECT_EQ(Diff(p.result, p.original, 0, s.IconTable), "");
    // Here the result is the shorter one and sets the end of the range. The range takes in the
    // picture slots, which shows that none was written at this size.
    EXPECT_EQ(Diff(p.result, p.original, s.IconTable + 1620, p.result.size()), "")
        << "the picture area keeps the file's bytes";

    // The same long file at 60x60 is cut further, as its 81 slots take less room.
    const Patched cut60 = UpperPatched(c.index, k60, 0xE40000);
    EXPECT_EQ(cut60.result.size(), c.upperSize60);
}

TEST_P(UpperPatch, RunningItTwiceGivesTheSameFile) {
    const TOffsetsStruct s = DerivedFirmware(GetParam().index);
    const Patched p = UpperPatched(GetParam().index, k60);
    // The second run starts from a file that already has its final size and table, so resizing and
    // writing must both leave it as it is.
    TMemoryStream again(p.result);
    ApplyPatch(again, TPatchMethod::UpperMemory, s, k60);
    EXPECT_EQ(again.Bytes(), p.result);
}

INSTANTIATE_TEST_SUITE_P(AllProfiles, UpperPatch, ::testing::ValuesIn(kProfiles), ProfileName);

// ---------------------------------------------------------------------------------------------
// On files: the same bytes as in memory, or nothing at all.

class PatchFile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(PatchFile, GivesTheSameBytesAsThePatchInMemory) {
    const int index = GetParam().index;
    TempDir dir;
    const auto path = dir / "firmware.bin";

    const Patched language = LanguagePatched(index, k60);
    WriteWholeFile(path, language.original);
    // The qualified name is needed because the fixture class of the same name hides the function
    // inside the test.
    EXPECT_EQ(kalvoro::PatchFile(TPath(path.string()), TPatchMethod::Languages, Decided(index), k60)
                  .Count,
              language.count);
    // Comparing to a bool keeps a failure report to true or false instead of the contents of two
    // large vectors.
    EXPECT_EQ(ReadWholeFile(path) == language.result, true) << "language patch";

    const Patched upper = UpperPatched(index, k60);
    // The file is replaced by an unpatched image first, since the language-patched one would no
    // longer be identified as this version.
    WriteWholeFile(path, upper.original);
    kalvoro::PatchFile(TPath(path.string()), TPatchMethod::UpperMemory, Decided(index), k60);
    EXPECT_EQ(ReadWholeFile(path) == upper.result, true) << "upper-memory patch";

    // The first patch kept the original; the second found that backup and left it alone.
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::set<std::string>{"firmware.bin", "firmware.bin.orig"}));
    EXPECT_EQ(ReadWholeFile(dir / "firmware.bin.orig") == language.original, true);
}

INSTANTIATE_TEST_SUITE_P(AllProfiles, PatchFile, ::testing::ValuesIn(kProfiles), ProfileName);

// A file the patch cannot finish must stay byte for byte as it was, with no temporary left.
class FailedPatch : public ::testing::Test {
  protected:
    void SetUp() override {
        original_ = BuildFixtureImage(0);
        WriteWholeFile(path_, original_);
    }

    // The exact folder listing rules out a leftover backup as well as a temporary file: a patch
    // that failed must not leave firmware.bin.orig behind.
    void ExpectUnchanged() {
        EXPECT_EQ(ReadWholeFile(path_) == original_, true) << "the file changed";
        EXPECT_EQ(FolderEntries(dir_.Path()), std::set<std::string>{"firmware.bin"});
    }

    // Runs `body` in a child that owns the folder and the file but has no privileges, so that only
    // their permission bits can refuse it (root ignores them). The child prints its own failures.
    // On Windows, where the read-only attribute holds for everyone, the body runs here.
    void AsOwnerWithoutPrivileges(const std::function<void()>& body) {
#ifdef _WIN32
        body();
#else
        // Only root can give files away, and only root needs to: any other user already owns what
        // the test created.
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(dir_.Path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
            EXPECT_EQ(::chown(path_.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        }
        const int failed = InChild(
            [&] {
                body();
                // Failures recorded in the child do not show up in the parent's test result, so
                // they are carried back as the return value.
                return ::testing::Test::HasFailure() ? 1 : 0;
            },
            {.unprivileged = true});
        EXPECT_EQ(failed, 0) << "in the unprivileged child";
#endif
    }

    // The file (path_ by default) patched at 60x60 as X10XEWK2, identified as found.
    TPatchResult Patch(TPatchMethod method, int found = 0) {
        return Patch(path_, method, found);
    }
    static TPatchResult Patch(const std::filesystem::path& file, TPatchMethod method,
                              int found = 0) {
        // Version 0 is always the chosen one; found is what the earlier identification claimed.
        // Passing a value that does not fit the file simulates a stale identification.
        return kalvoro::PatchFile(TPath(file.string()), method, Decided(0, found), k60);
    }

    const TOffsetsStruct s_ = DerivedFirmware(0);
    // Members are initialised in the order they are declared, so the folder has to stay above the
    // path built from it.
    TempDir dir_;
    const std::filesystem::path path_ = dir_ / "firmware.bin";
    std::vector<uint8_t> original_;
};

TEST_F(FailedPatch, AFileTooShortForTheBlocksStaysAsItWas) {
    // Ends inside the Russian texts: the first move succeeds in memory, the second fails.
    original_.resize(s_.Rus1Strings + 100);
    WriteWholeFile(path_, original_);
    try {
        Patch(TPatchMethod::Languages).Count;
        ADD_FAILURE() << "no error raised";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    ExpectUnchanged();
}

TEST_F(FailedPatch, AFileHeldOpenElsewhereIsNotTouched) {
    {
        TFileStream holder(path_.string(), TOpenMode::ReadOnly);
        EXPECT_THROW(Patch(TPatchMethod::Languages).Count, EFOpenError);
        EXPECT_THROW(Patch(TPatchMethod::UpperMemory), EFOpenError);
        // The decision needs to read the file too once a version is selected, so it fails in the
        // same way.
        EXPECT_THROW(DecideFirmware(TPath(path_.string()), {0}), EFOpenError);
    }
    // Read back once released: Windows lets no one read a file held without sharing.
    ExpectUnchanged();
}

TEST_F(FailedPatch, AMissingFileIsNotCreated) {
    const auto missing = dir_ / "missing.bin";
    EXPECT_THROW(Patch(missing, TPatchMethod::Languages).Count, EFOpenError);
    EXPECT_THROW(Patch(missing, TPatchMethod::UpperMemory), EFOpenError);
    EXPECT_FALSE(std::filesystem::exists(missing));
    // The folder listing also shows that no file with another name was created for the missing
    // one.
    ExpectUnchanged();
}

TEST_F(FailedPatch, AReadOnlyFileStaysAsItWas) {
#ifdef _WIN32
    // The read-only attribute.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
#else
    if (::geteuid() == 0 && !CanDropPrivileges())
        GTEST_SKIP() << "running as root and unable to switch to user " << kUnprivilegedId;
    // Mode 0444 still allows reading, so the refusal has to come from asking for write access, and
    // the check at the end can read the file back.
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
#endif
    AsOwnerWithoutPrivileges([&] {
        EXPECT_THROW(Patch(TPatchMethod::Languages).Count, EFOpenError);
        EXPECT_THROW(Patch(TPatchMethod::UpperMemory), EFOpenError);
    });
    ExpectUnchanged();
}

TEST_F(FailedPatch, AnUnwritableFolderLeavesTheFileAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only attribute does not stop files being created in it";
#else
    if (::geteuid() == 0 && !CanDropPrivileges())
        GTEST_SKIP() << "running as root and unable to switch to user " << kUnprivilegedId;
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
    AsOwnerWithoutPrivileges([&] {
        EXPECT_THROW(Patch(TPatchMethod::Languages).Count, EKalvoroError);
        EXPECT_THROW(Patch(TPatchMethod::UpperMemory), EKalvoroError);
    });
    ::chmod(dir_.Path().c_str(), 0755);
    ExpectUnchanged();
#endif
}

TEST_F(FailedPatch, AFailedWriteOfTheNewContentsLeavesTheFileAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << kPosixOnlyChild;
#else
    // A file size limit makes the write of the replacement fail, for root too.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool languageFailed = false, upperFailed = false;
    try {
        Patch(TPatchMethod::Languages).Count;
    } catch (const EKalvoroError&) {
        languageFailed = true;
    }
    try {
        Patch(TPatchMethod::UpperMemory);
    } catch (const EKalvoroError&) {
        upperFailed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(languageFailed);
    EXPECT_TRUE(upperFailed);
    ExpectUnchanged();
#endif
}

// ---------------------------------------------------------------------------------------------

TEST_F(FailedPatch, AFileNoLongerAsIdentifiedIsRefused) {
    // What the confirmation saw was another version, or the file was patched in between.
    EXPECT_THROW(Patch(TPatchMethod::Languages, 2), EFileChangedError);
    EXPECT_THROW(Patch(TPatchMethod::UpperMemory, -1), EFileChangedError);
    ExpectUnchanged();
    Patch(TPatchMethod::Languages, 0);
    const auto patched = ReadWholeFile(path_);
    // The language patch removed what identifies the version, so a claim of 0 that held a moment
    // ago no longer does. Without this check the texts would be moved a second time from places
    // already overwritten.
    EXPECT_THROW(Patch(TPatchMethod::Languages, 0), EFileChangedError);
    EXPECT_EQ(ReadWholeFile(path_) == patched, true) << "a stale identification patched again";
}

TEST(DecideFirmware, ComparesTheFileWithTheSelection) {
    TempDir dir;
    const auto plain = dir / "plain.bin", language = dir / "language.bin",
               upper = dir / "upper.bin", unknown = dir / "unknown.bin";
    WriteWholeFile(plain, BuildFixtureImage(2));
    WriteWholeFile(language, LanguagePatched(2, k60).result);
    WriteWholeFile(upper, UpperPatched(2, k60).result);
    WriteWholeFile(unknown, std::vector<uint8_t>(4096, 0));
    const std::string missing = (dir / "missing.bin").string();

    // What the file is, as the question about a mismatch tells it.
    const TFirmwareKind none{}, plain2{2, true, false}, language2{2, false, true},
        upper2{2, true, true};
    struct Case {
        int selected;
        std::string path;
        TConfirmResult expected;
        TFirmwareKind file;
    };
    const Case cases[] = {
        {-1, missing, TConfirmResult::NoSelection, none},  // the file is not even opened
        {-1, plain.string(), TConfirmResult::NoSelection, none},
        {2, plain.string(), TConfirmResult::Match, plain2},
        {0, plain.string(), TConfirmResult::Mismatch, plain2},
        {3, plain.string(), TConfirmResult::Mismatch, plain2},
        {2, language.string(), TConfirmResult::Mismatch, language2},  // already patched
        {0, upper.string(), TConfirmResult::Mismatch, upper2},
        {2, upper.string(), TConfirmResult::Match, upper2},
        {1, unknown.string(), TConfirmResult::Mismatch, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " " + c.path);
        const TFirmwareDecision decision = DecideFirmware(TPath(c.path), {c.selected});
        EXPECT_EQ(decision.Result, c.expected);
        EXPECT_EQ(decision.File.Version, c.file.Version);
        EXPECT_EQ(decision.File.Signed, c.file.Signed);
        EXPECT_EQ(decision.File.Patched, c.file.Patched);
    }
    EXPECT_THROW(DecideFirmware(TPath(missing), {0}), EFOpenError);
}

// A second restore meets the NAME.patched the first one left: refused and nothing changed,
// replaced in the end, or kept with the new one beside it under the next free number.
TEST(RestoreOriginal, AnOlderKeptFileIsRefusedReplacedOrKeptBeside) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> older{9, 9};
    struct Case {
        TOlderKept older;
        bool thirdTaken;    // NAME.patched.2 is taken too
        const char* newAs;  // where the patched file ends up, "" when refused
    };
    const Case cases[] = {
        {TOlderKept::Refuse, false, ""},
        {TOlderKept::Replace, false, ".patched"},
        {TOlderKept::Replace, true, ".patched"},
        {TOlderKept::KeepBoth, false, ".patched.2"},
        {TOlderKept::KeepBoth, true, ".patched.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.older)) + (c.thirdTaken ? " with .2 taken" : ""));
        TempDir dir;
        const fs::path file = dir / "fw.bin";
        const std::vector<uint8_t> original = BuildFixtureImage(2);
        WriteWholeFile(file, original);
        const TPath path(file.string());
        kalvoro::PatchFile(path, TPatchMethod::UpperMemory, Decided(2), k60);
        const std::vector<uint8_t> patched = ReadWholeFile(file);
        WriteWholeFile(dir / "fw.bin.patched", older);
        if (c.thirdTaken)
            WriteWholeFile(dir / "fw.bin.patched.2", {7});
        if (c.older == TOlderKept::Refuse) {
            EXPECT_THROW(RestoreOriginal(path, false, {}, c.older), EBackupInTheWayError);
            EXPECT_TRUE(ReadWholeFile(file) == patched);
            EXPECT_EQ(ReadWholeFile(dir / "fw.bin.patched"), older);
            EXPECT_FALSE(fs::exists(dir / "fw.bin.patched.2"));
            continue;
        }
        const TRestoreResult result = RestoreOriginal(path, false, {}, c.older);
        ASSERT_EQ(result.Outcome, TRestoreOutcome::Restored);
        EXPECT_TRUE(ReadWholeFile(file) == original);
        const fs::path newAs = dir / (std::string("fw.bin") + c.newAs);
        EXPECT_TRUE(ReadWholeFile(newAs) == patched);
        EXPECT_EQ(fs::path(result.Commit.BackupFile), newAs);
        EXPECT_EQ(result.ReplacedOlder, c.older == TOlderKept::Replace);
        if (c.older == TOlderKept::KeepBoth) {
            EXPECT_EQ(ReadWholeFile(dir / "fw.bin.patched"), older);
        }
        // Nothing else is left beside the file.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
            ++files;
        EXPECT_EQ(files, std::size_t{3} + (c.older == TOlderKept::KeepBoth) + c.thirdTaken);
    }
}

}  // namespace
}  // namespace kalvoro::testing
