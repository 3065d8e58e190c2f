// The user's own pictures: slot tests, recognition of a patched file by its icon table, RGB565
// conversion and slot layout, the slot list, and the import's all-or-nothing planning.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "file/Stream.h"
#include "firmware/uOffsets.h"
#include "patch/Edits.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "pictures/Pictures.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/FixtureImage.h"

namespace kalvoro {
namespace {

using testing::BuildFixtureImage;
using testing::Slice;

std::vector<uint8_t> PatchedImage(int profile, TPatchMethod patch,
                                  TIconParams params = MakeIconParams(60, 60)) {
    TMemoryStream stream(BuildFixtureImage(profile));
    const TOffsetsStruct S = DerivedFirmware(profile);
    ApplyPatch(stream, patch, S, params);
    return stream.Bytes();
}

IconTableEntry Entry(uint16_t w, uint16_t h, uint16_t dataSize, uint16_t format, uint32_t addr) {
    IconTableEntry e;
    e.Width = w;
    e.Height = h;
    e.DataSize = dataSize;
    e.Format = format;
    e.DataAddr = addr;
    return e;
}

void PutEntry(std::vector<uint8_t>& image, uint32_t tableAddr, int index, const IconTableEntry& e) {
    e.Encode(image.data() + tableAddr + IconTableEntry::Size * static_cast<uint32_t>(index));
}

TEST(PictureSlots, WhichEntriesAreReadableAndWritable) {
    const int64_t fileSize = 0x10000;
    struct TCase {
        const char* name;
        IconTableEntry entry;
        bool picture;
        bool slot;
    };
    const TCase cases[] = {
        {"60x60 inside", Entry(60, 60, 7200, 0x0306, 0x1000), true, true},
        {"ends at the last byte", Entry(2, 3, 12, 0x0306, 0x10000 - 12), true, true},
        {"one byte past the end", Entry(2, 3, 12, 0x0306, 0x10000 - 11), true, false},
        {"128x128 stored as 0x8000", Entry(128, 128, 0x8000, 0x0306, 0), true, true},
        {"8-bit icon", Entry(30, 30, 900, 0x0104, 0x1000), false, false},
        {"size is not width x height x 2", Entry(60, 60, 7198, 0x0306, 0x1000), false, false},
        {"no pixels", Entry(0, 60, 0, 0x0306, 0x1000), false, false},
        // 200 x 200 x 2 does not fit the 16-bit size field: whatever it holds is wrong.
        {"too large for the size field", Entry(200, 200, 14464, 0x0306, 0x1000), false, false},
        {"address near 4 GiB", Entry(60, 60, 7200, 0x0306, 0xFFFFF000), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Is16BitPicture(c.entry), c.picture);
        EXPECT_EQ(IsPictureSlot(c.entry, fileSize), c.slot);
    }
}

// Why a slot holds no picture, as the file shows it: a language patch's room at its size, an
// unpatched file, data cut off, a table edited after the patch.
TEST(PictureSlots, WhyASlotHoldsNoPicture) {
    const TOffsetsStruct x10 = DerivedFirmware(0);
    const auto languages60 = PatchedImage(0, TPatchMethod::Languages);
    const int room60 = LanguagePatchWrittenCount(x10, MakeIconParams(60, 60));
    ASSERT_EQ(room60, 72);
    const auto languages80 = PatchedImage(0, TPatchMethod::Languages, MakeIconParams(80, 64));
    const int room80 = LanguagePatchWrittenCount(x10, MakeIconParams(80, 64));
    ASSERT_LT(room80, IconTableEntries);
    auto upper = PatchedImage(0, TPatchMethod::UpperMemory);
    auto cut = upper;
    cut.resize(cut.size() - 10);  // the last slot's data runs past the end
    auto edited = upper;
    PutEntry(edited, x10.IconTable, 4, Entry(30, 30, 900, 0x0104, 0x1000));
    const auto unpatched = BuildFixtureImage(0);
    struct TCase {
        const char* name;
        const std::vector<uint8_t>& image;
        int slot;
        TSlotStatus expected;
    };
    const TCase cases[] = {
        {"languages 60x60, last slot with room", languages60, 72, {}},
        {"languages 60x60, first slot without", languages60, 73, {TNoPicture::NoRoom, 72, 60, 60}},
        {"languages 60x60, slot 81", languages60, 81, {TNoPicture::NoRoom, 72, 60, 60}},
        {"languages 80x64, past its room",
         languages80,
         room80 + 1,
         {TNoPicture::NoRoom, room80, 80, 64}},
        {"languages 80x64, within", languages80, room80, {}},
        {"upper memory", upper, 81, {}},
        {"unpatched", unpatched, 1, {TNoPicture::NotPatched}},
        {"unpatched, slot 81", unpatched, 81, {TNoPicture::NotPatched}},
        {"cut short", cut, 81, {TNoPicture::PastEnd}},
        {"cut short, an earlier slot", cut, 80, {}},
        {"entry edited after the patch", edited, 5, {TNoPicture::OtherIcon}},
        {"out of range", upper, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.image);
        const TIconTable table = ReadIconTable(stream, x10.IconTable);
        const TSlotStatus status = SlotStatus(table, int64_t(c.image.size()), x10, c.slot);
        EXPECT_EQ(int(status.Reason), int(c.expected.Reason));
        EXPECT_EQ(status, c.expected);
    }
}

// A file that lost its signature to the language patch is told by its table; an upper-patched
// one too; an unpatched, damaged, short or ambiguous one is not.
TEST(PictureRecognition, ByIconTable) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> image;
        int expected;
    };
    std::vector<TCase> cases;
    for (int p = 0; p < KnownFirmwareCount; ++p) {
        cases.push_back({"unpatched", BuildFixtureImage(p), -1});
        cases.push_back({"languages 60x60", PatchedImage(p, TPatchMethod::Languages), p});
    }
    // 81 entries at 56x56, 15 at 128x128 (the rest keep the firmware's 8-bit entries).
    cases.push_back(
        {"languages 56x56", PatchedImage(2, TPatchMethod::Languages, MakeIconParams(56, 56)), 2});
    cases.push_back({"languages 128x128",
                     PatchedImage(1, TPatchMethod::Languages, MakeIconParams(128, 128)), 1});
    // Profiles 0 and 1 share their upper memory address; their tables lie apart.
    cases.push_back({"upper 60x60", PatchedImage(1, TPatchMethod::UpperMemory), 1});
    cases.push_back(
        {"upper 128x128", PatchedImage(3, TPatchMethod::UpperMemory, MakeIconParams(128, 128)), 3});

    const TOffsetsStruct S0 = DerivedFirmware(0);
    {
        // Entry 40 of the run leads outside the freed region.
        auto image = PatchedImage(0, TPatchMethod::Languages);
        PutEntry(image, S0.IconTable, 40, Entry(60, 60, 7200, 0x0306, S0.FreeSpaceEnd - 7198));
        cases.push_back({"one entry of the run leads outside", image, -1});
    }
    {
        // After the run the firmware's own entries count for nothing, whatever they hold.
        auto image = PatchedImage(0, TPatchMethod::Languages);
        PutEntry(image, S0.IconTable, 73, Entry(60, 60, 7200, 0x0306, 0x100));
        PutEntry(image, S0.IconTable, 72, Entry(30, 30, 900, 0x0104, 0x100));
        cases.push_back({"a 16-bit entry after the run", image, 0});
    }
    {
        // Entry 1 starts the run; a patch always writes it.
        auto image = PatchedImage(0, TPatchMethod::Languages);
        PutEntry(image, S0.IconTable, 0, Entry(30, 30, 900, 0x0104, 0x100));
        cases.push_back({"entry 1 not 16-bit", image, -1});
    }
    {
        // Profile 1's table made to look patched as well: two versions qualify.
        auto image = PatchedImage(0, TPatchMethod::Languages);
        const TOffsetsStruct S1 = DerivedFirmware(1);
        PutEntry(image, S1.IconTable, 0, Entry(60, 60, 7200, 0x0306, S1.UpperMemStart));
        cases.push_back({"two versions", image, -1});
    }
    {
        auto image = PatchedImage(0, TPatchMethod::Languages);
        image.resize(S0.IconTable + IconTableEntry::Size * IconTableEntries - 1);
        cases.push_back({"ends inside the table", image, -1});
    }

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(std::move(c.image));
        stream.Seek(12345);
        EXPECT_EQ(RecognizeByIconTable(stream), c.expected);
        EXPECT_EQ(stream.Position(), 12345);
    }
}

TEST(PictureRecognition, ResolveNamedSignatureTableOrUnknown) {
    testing::TempDir dir;
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        testing::WriteWholeFile(path, bytes);
        return path;
    };
    const std::string unpatched = write("a.bin", BuildFixtureImage(2));
    const std::string patched = write("b.bin", PatchedImage(3, TPatchMethod::Languages));
    const std::string unknown = write("c.bin", std::vector<uint8_t>(5000, 0x06));

    struct TCase {
        std::string path;
        int named;
        int index;
        TVersionSource source;
    };
    const TCase cases[] = {
        {unpatched, -1, 2, TVersionSource::Signature},
        {patched, -1, 3, TVersionSource::IconTable},
        {unknown, -1, -1, TVersionSource::Unknown},
        // A named version wins, and the file is not even opened.
        {patched, 0, 0, TVersionSource::Named},
        {(dir / "missing.bin").string(), 1, 1, TVersionSource::Named},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TPictureFirmware found = ResolvePictureFirmware(TPath(c.path), c.named);
        EXPECT_EQ(found.Index, c.index);
        EXPECT_EQ(found.Source, c.source);
    }
    EXPECT_THROW(ResolvePictureFirmware(TPath((dir / "missing.bin").string()), -1), EFOpenError);
}

TEST(PictureColour, Rgb565RoundTripsAndQuantisesToTheNearest) {
    // Every 5-6-5 value survives the way out to 8 bits and back.
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
        const auto rgb = FromRgb565(static_cast<uint16_t>(v));
        ASSERT_EQ(ToRgb565(rgb[0], rgb[1], rgb[2]), v);
    }
    // An 8-bit channel comes back at most half a step away: 255/31/2 and 255/63/2.
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<uint8_t>(c);
        const auto rgb = FromRgb565(ToRgb565(u, u, u));
        EXPECT_LE(std::abs(rgb[0] - c), 4) << c;
        EXPECT_LE(std::abs(rgb[1] - c), 2) << c;
        EXPECT_LE(std::abs(rgb[2] - c), 4) << c;
    }
}

// A 3x2 picture in one slot: rows from the top, left to right, each pixel low byte first, and
// nothing written outside the slot.
TEST(PictureColour, SlotLayoutOfHandComputedPixels) {
    const TPicture picture{3,
                           2,
                           {255, 0, 0, /**/ 0, 255, 0, /**/ 0, 0, 255,  //
                            255, 255, 255, /**/ 0, 0, 0, /**/ 8, 4, 8}};
    const std::vector<uint8_t> expected = {
        0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00,  // red, green, blue
        0xFF, 0xFF, 0x00, 0x00, 0x21, 0x08,  // white, black, the darkest step of each
    };
    const IconTableEntry entry = Entry(3, 2, 12, 0x0306, 100);
    for (const auto kind : {testing::StreamKind::Memory, testing::StreamKind::File}) {
        const auto original = testing::Pattern(200);
        testing::StreamUnderTest stream(kind, original);
        (*stream).Seek(7);
        WriteSlotPicture(*stream, entry, picture, TDither::FloydSteinberg);
        EXPECT_EQ((*stream).Position(), 7);
        const TPicture back = ReadSlotPicture(*stream, entry);
        const auto bytes = stream.Contents();
        EXPECT_EQ(Slice(bytes, 100, 12), expected);
        EXPECT_EQ(testing::Diff(bytes, original, 0, 100), "");
        EXPECT_EQ(testing::Diff(bytes, original, 112, 200), "");
        EXPECT_EQ(back, picture);  // these colours are exact in 5-6-5
    }
    TMemoryStream stream(std::vector<uint8_t>(200));
    EXPECT_THROW(WriteSlotPicture(stream, Entry(2, 3, 12, 0x0306, 100), picture, TDither::None),
                 std::invalid_argument);
    EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>(200));
}

// The three ways to 5-6-5 on flat pictures: a colour that 5-6-5 holds comes out the same in
// every pixel; one it cannot hold keeps its mean within half an 8-bit step when dithered.
TEST(PictureColour, DitheringKeepsExactColoursAndMeans) {
    const int w = 60, h = 60;
    const auto flat = [&](std::array<uint8_t, 3> c) {
        TPicture p{w, h, {}};
        for (int i = 0; i < w * h; ++i)
            p.Rgb.insert(p.Rgb.end(), c.begin(), c.end());
        return p;
    };
    const std::array<uint8_t, 3> exact[] = {
        {255, 0, 0}, {0, 255, 0},   {0, 0, 255}, {255, 255, 255},
        {0, 0, 0},   {99, 101, 99},  // 12, 25, 12: each channel's top bits repeated below
        {8, 4, 8},
    };
    const TDither modes[] = {TDither::FloydSteinberg, TDither::Ordered, TDither::None};
    for (const TDither mode : modes) {
        SCOPED_TRACE(int(mode));
        for (const auto& c : exact) {
            const std::vector<uint8_t> bytes = EncodeRgb565(flat(c), mode);
            const uint16_t value =
                uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));  // by hand
            std::size_t others = 0;
            for (std::size_t i = 0; i < bytes.size(); i += 2)
                others += (bytes[i] | bytes[i + 1] << 8) != value;
            EXPECT_EQ(others, 0u) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
        }
    }
    const std::vector<uint8_t> red = EncodeRgb565(flat({255, 0, 0}), TDither::FloydSteinberg);
    EXPECT_EQ(red[0], 0x00);
    EXPECT_EQ(red[1], 0xF8);

    const std::array<uint8_t, 3> between[] = {{100, 100, 100}, {200, 40, 90}, {17, 130, 250},
                                              {3, 2, 252},     {252, 253, 5}, {70, 67, 70}};
    for (const TDither mode : {TDither::FloydSteinberg, TDither::Ordered}) {
        SCOPED_TRACE(int(mode));
        for (const auto& c : between) {
            const TPicture shown = DecodeRgb565(EncodeRgb565(flat(c), mode), w, h);
            std::array<double, 3> mean{};
            for (std::size_t i = 0; i < shown.Rgb.size(); ++i)
                mean[i % 3] += shown.Rgb[i] / double(w * h);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(mean[std::size_t(k)], c[std::size_t(k)], 0.5)
                    << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << " channel " << k;
        }
    }
    // Without dithering grey 100 is 99, 101, 99 everywhere: the reason for the other two.
    const TPicture banded = DecodeRgb565(EncodeRgb565(flat({100, 100, 100}), TDither::None), w, h);
    EXPECT_EQ(banded, flat({99, 101, 99}));
    EXPECT_THROW(EncodeRgb565(TPicture{2, 2, std::vector<uint8_t>(11)}, TDither::Ordered),
                 std::invalid_argument);
}

TEST(PictureSlotList, ParsesAndFormats) {
    struct TCase {
        const char* text;
        std::vector<int> slots;  // empty: the text does not parse
    };
    const TCase cases[] = {
        {"1-5,9", {1, 2, 3, 4, 5, 9}},
        {"81", {81}},
        {"9,1-3,2,3-3", {1, 2, 3, 9}},
        {"01-02", {1, 2}},
        {"", {}},
        {"0", {}},
        {"82", {}},
        {"1-82", {}},
        {"5-1", {}},
        {"1,,2", {}},
        {"1,", {}},
        {"1-", {}},
        {"-3", {}},
        {"1-2-3", {}},
        {" 1", {}},
        {"+1", {}},
        {"1 ,2", {}},
        {"a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const auto slots = ParseSlotList(c.text, &why);
        EXPECT_EQ(slots.has_value(), !c.slots.empty());
        EXPECT_EQ(why.empty(), !c.slots.empty()) << why;
        if (slots) {
            EXPECT_EQ(*slots, c.slots);
        }
    }
    const std::vector<int> many = {1, 2, 3, 5, 7, 8, 81};
    EXPECT_EQ(FormatSlotList(many), "1-3,5,7-8,81");
    EXPECT_EQ(*ParseSlotList(FormatSlotList(many), nullptr), many);
}

TEST(PictureImport, PlansAllOrNothing) {
    // 72 pictures at 60x60; entries 73 to 81 keep the firmware's 8-bit icons.
    const auto image = PatchedImage(0, TPatchMethod::Languages);
    const TOffsetsStruct S = DerivedFirmware(0);
    struct TCase {
        int first;
        std::size_t count;
        TImportProblem problem;
        std::vector<int> badSlots;
    };
    const TCase cases[] = {
        {1, 72, TImportProblem::None, {}},
        {70, 3, TImportProblem::None, {}},
        {70, 5, TImportProblem::NotPictures, {73, 74}},
        {81, 1, TImportProblem::NotPictures, {81}},
        {81, 2, TImportProblem::TooManyImages, {}},
        {1, 82, TImportProblem::TooManyImages, {}},
        {0, 1, TImportProblem::BadFirstSlot, {}},
        {82, 0, TImportProblem::BadFirstSlot, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " + " << c.count);
        TMemoryStream stream(image);
        const TImportPlan plan = PlanPictureImport(stream, S.IconTable, c.first, c.count);
        EXPECT_EQ(plan.Problem, c.problem);
        EXPECT_EQ(plan.BadSlots, c.badSlots);
        EXPECT_EQ(plan.Slots.size(), c.problem == TImportProblem::None ? c.count : 0u);
        for (std::size_t i = 0; i < plan.Slots.size(); ++i) {
            const int slot = c.first + static_cast<int>(i);
            EXPECT_EQ(plan.Slots[i].Slot, slot);
            EXPECT_EQ(plan.Slots[i].Entry.DataAddr,
                      S.IconDataStart + 7200 * static_cast<uint32_t>(slot - 1));
        }
    }
}

TEST(PictureImport, WritesEachPictureIntoItsSlotOrNothing) {
    const TOffsetsStruct S = DerivedFirmware(2);
    const auto image = PatchedImage(2, TPatchMethod::UpperMemory, MakeIconParams(3, 2));
    const auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        TPicture p{3, 2, {}};
        for (int i = 0; i < 6; ++i)
            p.Rgb.insert(p.Rgb.end(), {r, g, b});
        return p;
    };
    const std::vector<TPicture> pictures = {solid(255, 0, 0), solid(0, 0, 255)};

    // Slots first, first + 1 ... as an import from a first slot names them.
    const auto slotsFrom = [](int first, std::size_t count) {
        std::vector<int> slots;
        for (std::size_t i = 0; i < count; ++i)
            slots.push_back(first + static_cast<int>(i));
        return slots;
    };
    TMemoryStream stream(image);
    ImportPictures(stream, S.IconTable, slotsFrom(80, pictures.size()), pictures, TDither::Ordered);
    // Slots 80 and 81 are the last two 12-byte slots of upper memory.
    const uint32_t slot80 = S.UpperMemStart + 12 * 79;
    std::vector<uint8_t> expected = image;
    for (int i = 0; i < 6; ++i) {
        expected[slot80 + 2 * i] = 0x00;
        expected[slot80 + 2 * i + 1] = 0xF8;
        expected[slot80 + 12 + 2 * i] = 0x1F;
        expected[slot80 + 12 + 2 * i + 1] = 0x00;
    }
    EXPECT_EQ(testing::Diff(stream.Bytes(), expected, 0, expected.size()), "");
    EXPECT_EQ(stream.Bytes().size(), expected.size());

    // A picture that is not its slot's size, or a slot that is no picture: nothing is written.
    const std::vector<TPicture> wrongSize = {solid(255, 0, 0), TPicture{2, 3, {}}};
    const auto unpatched = BuildFixtureImage(2);
    struct TCase {
        const char* name;
        std::vector<uint8_t> image;
        int first;
        const std::vector<TPicture>& pictures;
    };
    const TCase refused[] = {
        {"wrong size", image, 80, wrongSize},
        {"not patched", unpatched, 1, pictures},
        {"past slot 81", image, 81, pictures},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        TMemoryStream copy(c.image);
        EXPECT_THROW(ImportPictures(copy, S.IconTable, slotsFrom(c.first, c.pictures.size()),
                                    c.pictures, TDither::FloydSteinberg),
                     EPictureTableChanged);
        EXPECT_TRUE(copy.Bytes() == c.image);
    }
}

}  // namespace
}  // namespace kalvoro
