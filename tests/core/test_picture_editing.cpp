// What the pictures window builds on: writing any set of slots all or nothing, on a stream and
// on a file; reading a file's pictures or refusing it with the reason; the crop view of the
// image codec; the built-in picture at other sizes; a picture as it will be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file/Stream.h"
#include "firmware/uOffsets.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "patch/uImage.h"
#include "pictures/ImageCodec.h"
#include "pictures/PictureActions.h"
#include "pictures/Pictures.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"
#include "texts/Messages.h"

namespace kalvoro {
namespace {

using testing::BuildFixtureImage;

std::vector<uint8_t> Patched(int profile, TPatchMethod patch, int w = 60, int h = 60) {
    TMemoryStream stream(BuildFixtureImage(profile));
    ApplyPatch(stream, patch, DerivedFirmware(profile), MakeIconParams(w, h));
    return stream.Bytes();
}

TPicture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    TPicture p{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        p.Rgb.insert(p.Rgb.end(), {r, g, b});
    return p;
}

std::vector<uint8_t> Pixel565(uint8_t low, uint8_t high, int pixels) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < pixels; ++i)
        bytes.insert(bytes.end(), {low, high});
    return bytes;
}

TEST(PictureEditing, WritesAnySetOfSlotsOrNothing) {
    const TOffsetsStruct S = DerivedFirmware(1);
    const auto image =
        Patched(1, TPatchMethod::UpperMemory, 3, 2);  // 12-byte slots from UpperMemStart
    const std::vector<TPicture> redBlue = {Solid(3, 2, 255, 0, 0), Solid(3, 2, 0, 0, 255)};

    TMemoryStream stream(image);
    const std::vector<int> slots = {81, 5};
    ImportPictures(stream, S.IconTable, slots, redBlue, TDither::None);
    std::vector<uint8_t> expected = image;
    const auto red = Pixel565(0x00, 0xF8, 6), blue = Pixel565(0x1F, 0x00, 6);
    std::copy(red.begin(), red.end(), expected.begin() + S.UpperMemStart + 12 * 80);
    std::copy(blue.begin(), blue.end(), expected.begin() + S.UpperMemStart + 12 * 4);
    EXPECT_TRUE(stream.Bytes() == expected);

    const auto unpatched = BuildFixtureImage(1);
    struct TCase {
        const char* name;
        const std::vector<uint8_t>& image;
        std::vector<int> slots;
        std::vector<TPicture> pictures;
        bool programmingError;  // std::invalid_argument rather than EPictureTableChanged
    };
    const TCase refused[] = {
        {"slot 0", image, {0}, {redBlue[0]}, false},
        {"slot 82", image, {1, 82}, redBlue, false},
        {"not patched", unpatched, {1}, {redBlue[0]}, false},
        {"wrong size", image, {1, 2}, {redBlue[0], Solid(2, 3, 0, 0, 0)}, false},
        {"a slot twice", image, {4, 4}, redBlue, true},
        {"fewer slots than pictures", image, {4}, redBlue, true},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        TMemoryStream copy(c.image);
        if (c.programmingError)
            EXPECT_THROW(ImportPictures(copy, S.IconTable, c.slots, c.pictures, TDither::None),
                         std::invalid_argument);
        else
            EXPECT_THROW(ImportPictures(copy, S.IconTable, c.slots, c.pictures, TDither::None),
                         EPictureTableChanged);
        EXPECT_TRUE(copy.Bytes() == c.image);
    }
}

TEST(PictureEditing, AFileIsWrittenWholeOrLeftAsItWas) {
    const TOffsetsStruct S = DerivedFirmware(0);
    testing::TempDir dir;
    const std::string path = (dir / "f.bin").string();
    const auto image = Patched(0, TPatchMethod::UpperMemory, 3, 2);
    testing::WriteWholeFile(path, image);

    const std::vector<int> slots = {2, 3};
    const std::vector<TPicture> pictures = {Solid(3, 2, 255, 0, 0), Solid(3, 2, 0, 0, 255)};
    ImportPicturesIntoFile(TPath(path), S.IconTable, slots, pictures, TDither::FloydSteinberg);
    TMemoryStream expected(image);
    ImportPictures(expected, S.IconTable, slots, pictures, TDither::FloydSteinberg);
    EXPECT_TRUE(testing::ReadWholeFile(path) == expected.Bytes());

    const std::vector<int> runsPast = {80, 81, 1};
    const std::vector<TPicture> three = {pictures[0], pictures[1], Solid(2, 2, 0, 0, 0)};
    const auto before = testing::ReadWholeFile(path);
    EXPECT_THROW(ImportPicturesIntoFile(TPath(path), S.IconTable, runsPast, three, TDither::None),
                 EPictureTableChanged);
    EXPECT_TRUE(testing::ReadWholeFile(path) == before);
    EXPECT_THROW(ImportPicturesIntoFile(TPath((dir / "missing.bin").string()), S.IconTable, slots,
                                        pictures, TDither::None),
                 EFOpenError);
}

TEST(PictureEditing, ReadsAFilesPicturesOrSaysWhyNot) {
    testing::TempDir dir;
    struct TCase {
        const char* name;
        std::vector<uint8_t> image;
        int profile;
        TVersionSource source;
        std::size_t pictures;
    };
    const TCase readable[] = {
        {"upper", Patched(2, TPatchMethod::UpperMemory), 2, TVersionSource::Signature, 81},
        {"languages", Patched(0, TPatchMethod::Languages), 0, TVersionSource::IconTable, 72},
    };
    for (const auto& c : readable) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "f.bin").string();
        testing::WriteWholeFile(path, c.image);
        const TPictureFile file = ReadPictureFile(TPath(path));
        EXPECT_EQ(file.Table.Firmware.Index, c.profile);
        EXPECT_EQ(file.Table.Firmware.Source, c.source);
        EXPECT_EQ(file.Table.S.IconTable, DerivedFirmware(c.profile).IconTable);
        ASSERT_EQ(file.Pictures.size(), 81u);
        std::size_t count = 0;
        for (const auto& p : file.Pictures)
            count += p.has_value() ? 1 : 0;
        EXPECT_EQ(count, c.pictures);
        // The patch filled every slot with the built-in picture.
        EXPECT_EQ(*file.Pictures[0], DecodeRgb565(IconImage, 60, 60));
        EXPECT_FALSE(file.Pictures[80].has_value() && c.pictures == 72);
    }

    const std::string unpatched = (dir / "unpatched.bin").string();
    testing::WriteWholeFile(unpatched, BuildFixtureImage(3));
    const std::string zeros = (dir / "zeros.bin").string();
    testing::WriteWholeFile(zeros, std::vector<uint8_t>(4096, 0));
    const std::pair<std::string, std::string> refused[] = {
        {unpatched, msg::NoPictureSlots(unpatched, "X60XEDA1")},
        {zeros, msg::PictureVersionUnknown(zeros)},
    };
    for (const auto& [path, why] : refused) {
        SCOPED_TRACE(path);
        try {
            ReadPictureFile(TPath(path));
            ADD_FAILURE() << "not refused";
        } catch (const EPicturesRefused& e) {
            EXPECT_EQ(e.what(), why);
        }
    }
    EXPECT_NE(msg::NoPictureSlots(unpatched, "X60XEDA1").Format().find(msg::MayNotBePatched),
              std::string::npos);
}

// Four solid columns two pixels wide, four pixels high, as a 24-bit BMP written here: scaling
// by whole factors keeps the colours.
void WriteColumns(const std::string& path) {
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    constexpr int kWidth = 8, kHeight = 4, kRow = kWidth * 3;  // 24 bytes: no row padding
    std::vector<uint8_t> bmp = {'B', 'M'};
    const auto le32 = [&bmp](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto le16 = [&bmp](uint16_t v) {
        bmp.push_back(static_cast<uint8_t>(v));
        bmp.push_back(static_cast<uint8_t>(v >> 8));
    };
    le32(54 + kRow * kHeight);
    le32(0);
    le32(54);
    le32(40);
    le32(kWidth);
    le32(kHeight);
    le16(1);
    le16(24);
    le32(0);
    le32(kRow * kHeight);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* c = colours[x / 2];
            bmp.insert(bmp.end(), {c[2], c[1], c[0]});  // blue, green, red
        }
    }
    testing::WriteWholeFile(path, bmp);
}

std::vector<uint8_t> Row(const TPicture& picture, int y) {
    const auto begin = picture.Rgb.begin() + std::ptrdiff_t(y) * picture.Width * 3;
    return {begin, begin + picture.Width * 3};
}

TEST(PictureEditing, ACropViewMovesAndZoomsTheKeptPart) {
#ifdef KALVORO_NO_IMAGE_CODEC
    GTEST_SKIP() << "built without Qt: no image codec to read the picture with";
#endif
    const std::vector<uint8_t> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
    const auto two = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct TCase {
        const char* name;
        TCropView view;
        std::vector<uint8_t> row;  // both rows of the 2 x 2 slot
    };
    // The slot is 2 x 2. At zoom 1 the kept part is 4 x 4 of the 8 x 4 (two columns, each
    // averaged from 2 x 2 pixels of one colour); at zoom 2 it is 2 x 2, one pixel a pixel.
    const TCase cases[] = {
        {"centred", {}, two(green, blue)},
        {"left edge", {1, -1, 0}, two(red, green)},
        {"right edge", {1, 1, 0}, two(blue, {255, 255, 255})},
        {"zoom 2 centred", {2, 0, 0}, two(green, blue)},
        {"zoom 2 left edge", {2, -1, 0}, two(red, red)},
        // 6 pixels of overflow, a third of the way from the left: from pixel 2 on.
        {"zoom 2 a third from the left", {2, -1.0 / 3, 0}, two(green, green)},
    };
    testing::TempDir dir;
    const std::string image = (dir / "columns.bmp").string();
    WriteColumns(image);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPicture p = LoadPicture(image, 2, 2, TFit::Crop, c.view);
        ASSERT_EQ(p.Width, 2);
        EXPECT_EQ(Row(p, 0), c.row);
        EXPECT_EQ(Row(p, 1), c.row);
    }
    // A default view is the command line's fit; pad and stretch ignore the view.
    const TPictureRequest plain{image, 2, 2, {}};
    EXPECT_EQ(LoadPicture(image, 2, 2, TFit::Crop, {}),
              LoadPictures({&plain, 1}, TFit::Crop).front().Picture);
    for (TFit fit : {TFit::Pad, TFit::Stretch})
        EXPECT_EQ(LoadPicture(image, 4, 4, fit, {3, 1, -1}), LoadPicture(image, 4, 4, fit));
}

// An import tells of each photo as it is done, and one asked to stop (Cancel in the pictures
// window, the window closed, another file opened) starts no photo after the question says so
// and writes nothing.
TEST(PictureEditing, AnImportCountsEachPhotoAndStopsWhenAsked) {
#ifdef KALVORO_NO_IMAGE_CODEC
    GTEST_SKIP() << "built without Qt: no image codec to read the photos with";
#endif
    testing::TempDir dir;
    const std::string image = (dir / "columns.bmp").string();
    WriteColumns(image);
    const std::string firmware = (dir / "fw.bin").string();
    const std::vector<uint8_t> patched = Patched(0, TPatchMethod::Languages);
    testing::WriteWholeFile(firmware, patched);
    // Those decoding when the stop comes finish: more photos than that, so that some are left.
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::min<std::size_t>(threads + 4, 72);
    struct TCase {
        const char* name;
        int stopAfter;  // photos done before the stop is asked for; -1: never
        TImportOutcome outcome;
    };
    const TCase cases[] = {
        {"stopped before the first photo", 0, TImportOutcome::Stopped},
        {"stopped after two photos", 2, TImportOutcome::Stopped},
        {"never stopped", -1, TImportOutcome::Done},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImportRequest request;
        request.File = TPath(firmware);
        request.Images.assign(count, TPath(image));
        std::vector<std::size_t> loaded;  // written one call at a time, as the engine says
        std::atomic<int> done{0};
        request.Loaded = [&](std::size_t n) {
            loaded.push_back(n);
            ++done;
        };
        request.Stopped = [&] { return c.stopAfter >= 0 && done >= c.stopAfter; };
        const TImportResult result = ImportImages(request);
        EXPECT_EQ(int(result.Outcome), int(c.outcome));
        for (std::size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(loaded[i], i + 1);
        if (c.stopAfter < 0) {
            EXPECT_EQ(loaded.size(), count);
        } else {
            EXPECT_GE(loaded.size(), std::size_t(c.stopAfter));
            EXPECT_LT(loaded.size(), std::size_t(c.stopAfter) + threads);
        }
        const bool written = testing::ReadWholeFile(firmware) != patched;
        EXPECT_EQ(written, c.outcome == TImportOutcome::Done);
        if (c.outcome == TImportOutcome::Stopped) {
            EXPECT_TRUE(result.Pictures.empty());
        }
    }
}

TEST(PictureEditing, TheBuiltInPictureAtAnySize) {
    const TPicture own = DecodeRgb565(IconImage, IconImageWidth, IconImageHeight);
    EXPECT_EQ(BuiltInPicture(60, 60), own);
    // Narrower than it is high: the face fills the width, black above and below.
    const TPicture tall = BuiltInPicture(30, 60);
    ASSERT_EQ(tall.Width, 30);
    ASSERT_EQ(tall.Height, 60);
    const std::vector<uint8_t> black(30 * 3, 0);
    for (int y : {0, 14, 45, 59})
        EXPECT_EQ(Row(tall, y), black) << "row " << y;
    EXPECT_NE(Row(tall, 30), black);
}

TEST(PictureEditing, APictureAsItWillBeWritten) {
    // 200, 100, 50 is 24, 25, 6 in 5-6-5, shown as 198, 101, 49.
    // A single pixel has no neighbours to spread its error to: every dithering gives the nearest.
    for (TDither dither : {TDither::FloydSteinberg, TDither::None})
        EXPECT_EQ(AsWritten(Solid(1, 1, 200, 100, 50), dither), Solid(1, 1, 198, 101, 49));
    EXPECT_EQ(SlotLabel(7), "07");
}

}  // namespace
}  // namespace kalvoro
