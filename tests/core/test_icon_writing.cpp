// The built-in picture, the picture copies and the icon reference table entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "patch/Edits.h"
#include "patch/uImage.h"
#include "tests/core/CoreTestSupport.h"

namespace kalvoro::testing {
namespace {

// Green has six bits while red and blue have five, so it must be halved before it is weighed
// against the other two.
struct Rgb565 {
    int r, g, b;  // 0..31, 0..63, 0..31
};

// Pixels lie row by row without padding, two bytes each, so (20, 23) starts at byte 2 * (23 * 60 +
// 20) = 2800. Nothing checks x and y here, so the caller must keep them inside the picture.
Rgb565 PixelAt(int x, int y) {
    const std::size_t at = 2 * (static_cast<std::size_t>(y) * IconImageWidth + x);
    const int v = IconImage[at] | (IconImage[at + 1] << 8);  // low byte first
    // For example, 0xFFE0 splits into red 31, green 63 and blue 0, a full yellow.
    return {v >> 11, (v >> 5) & 0x3F, v & 0x1F};
}

// Leaves the two bytes as one value, so that a single comparison covers all three channels.
uint16_t RawPixel(int x, int y) {
    const std::size_t at = 2 * (static_cast<std::size_t>(y) * IconImageWidth + x);
    return static_cast<uint16_t>(IconImage[at] | (IconImage[at + 1] << 8));
}

TEST(IconImage, IsARecognisableFaceNotNoiseNorAFlatColour) {
    EXPECT_EQ(sizeof IconImage, 7200u);

    std::set<uint16_t> colours;
    // Both flags start true, and one differing pair of pixels clears them for good.
    bool mirrored = true, upsideDownEqual = true;
    for (int y = 0; y < IconImageHeight; ++y) {
        for (int x = 0; x < IconImageWidth; ++x) {
            colours.insert(RawPixel(x, y));
            mirrored = mirrored && RawPixel(x, y) == RawPixel(IconImageWidth - 1 - x, y);
            upsideDownEqual =
                upsideDownEqual && RawPixel(x, y) == RawPixel(x, IconImageHeight - 1 - y);
        }
    }
    EXPECT_GE(colours.size(), 24u) << "shading gives many colours";
    EXPECT_TRUE(mirrored) << "a face is left-right symmetric";
    EXPECT_FALSE(upsideDownEqual) << "but not top-bottom";

    // Yellow in the middle, a bluish background in the corners, dark eyes above the middle.
    const Rgb565 middle = PixelAt(30, 30);
    EXPECT_GT(middle.r, 24);
    EXPECT_GT(middle.g, 36);
    EXPECT_LT(middle.b, 12);
    for (auto [x, y] : {std::pair{0, 0}, {59, 0}, {0, 59}, {59, 59}}) {
        const Rgb565 corner = PixelAt(x, y);
        EXPECT_GT(corner.b, corner.r) << x << "," << y;
    }
    // The mirror check above already covers the matching pixel on the other side, at column 59 -
    // 20 = 39.
    const Rgb565 eye = PixelAt(20, 23);
    // With green halved each part is at most 31, so the sum can reach 93 and a value below 20 is
    // close to black.
    EXPECT_LT(eye.r + eye.g / 2 + eye.b, 20);
}

// The four head bytes come first, then six two-byte fields and a four-byte address, 20 bytes in
// all. The data size 0x1C20 is 7200, which is 60 * 60 pixels of two bytes.
TEST(IconTableEntry, DecodesAndEncodesTheBigEndianLayout) {
    const std::vector<uint8_t> bytes = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x22, 0x00, 0x0E, 0x00, 0x3C,
                                        0x00, 0x3C, 0x1C, 0x20, 0x03, 0x06, 0x00, 0xA2, 0xEB, 0x00};
    const IconTableEntry e = IconTableEntry::Decode(bytes.data());
    EXPECT_EQ(e.Head, (std::array<uint8_t, 4>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(e.X, 34);
    EXPECT_EQ(e.Y, 14);
    EXPECT_EQ(e.Width, 60);
    EXPECT_EQ(e.Height, 60);
    EXPECT_EQ(e.DataSize, 7200);
    EXPECT_EQ(e.Format, IconFormat16Bit);
    EXPECT_EQ(e.DataAddr, 0xA2EB00u);

    // The buffer starts as zeros, so a head that Encode left out would show as a difference.
    std::vector<uint8_t> again(IconTableEntry::Size);
    e.Encode(again.data());
    EXPECT_EQ(again, bytes);
}

// The fixture holds no state of its own; each test builds its stream from GetParam().
class IconWriting : public ::testing::TestWithParam<StreamKind> {};

// Not zero, so that a write which ignored the table address would change the bytes in front of the
// table.
constexpr uint32_t kTable = 24;

TEST_P(IconWriting, ModifyImageTableWritesBytes4To19OfEachEntry) {
    // There is room for a third entry and ten more bytes, but only two entries are written, so a
    // write that runs on is caught.
    const std::vector<uint8_t> original = Pattern(kTable + 3 * 20 + 10);
    std::vector<uint8_t> expected = original;
    const std::vector<uint8_t> entry0 = {0x00, 0x22, 0x00, 0x0E, 0x00, 0x3C, 0x00, 0x3C,
                                         0x1C, 0x20, 0x03, 0x06, 0x00, 0xA2, 0xEB, 0x00};
    std::vector<uint8_t> entry1 = entry0;
    // The second picture follows the first by the data size: 0xA2EB00 + 7200 = 0xA30720. entry1
    // begins at byte 4 of its table entry, so offset 12 here is byte 16 there.
    std::copy_n(std::vector<uint8_t>{0x00, 0xA3, 0x07, 0x20}.begin(), 4, entry1.begin() + 12);
    std::copy(entry0.begin(), entry0.end(), expected.begin() + kTable + 4);
    std::copy(entry1.begin(), entry1.end(), expected.begin() + kTable + 20 + 4);

    StreamUnderTest s(GetParam(), original);
    (*s).Seek(5);
    ModifyImageTable(*s, kTable, 0xA2EB00, 34, 14, 60, 60, 7200, 2);
    EXPECT_EQ((*s).Position(), 5);
    EXPECT_EQ(Diff(s.Contents(), expected, 0, expected.size()), "");
}

// 128 * 128 * 2 is 32768, or 0x8000, which no longer fits a signed 16-bit number. The size is
// therefore compared as raw bytes, and the addresses must step up by it: 0xB10000, 0xB18000,
// 0xB20000.
TEST_P(IconWriting, ModifyImageTableAt128x128UsesTheFullDataSize) {
    StreamUnderTest s(GetParam(), Pattern(kTable + 3 * 20));
    ModifyImageTable(*s, kTable, 0xB10000, 1, 2, 128, 128, 32768, 3);
    const std::vector<uint8_t> result = s.Contents();
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const IconTableEntry e = IconTableEntry::Decode(result.data() + kTable + 20 * i);
        EXPECT_EQ(Slice(result, kTable + 20 * i + 12, 2), (std::vector<uint8_t>{0x80, 0x00}));
        EXPECT_EQ(e.Width, 128);
        EXPECT_EQ(e.Height, 128);
        EXPECT_EQ(e.DataAddr, 0xB10000u + 0x8000u * i);
    }
}

// The count is limited at both ends: zero and negative counts write nothing, and 82 or 1000 give
// the same 81 entries as 81 does.
TEST_P(IconWriting, ModifyImageTableNeverWritesPastThe81stEntry) {
    struct Case {
        int32_t count, written;
    };
    for (const Case c :
         {Case{0, 0}, Case{-5, 0}, Case{1, 1}, Case{81, 81}, Case{82, 81}, Case{1000, 81}}) {
        SCOPED_TRACE(c.count);
        // 81 entries of 20 bytes take 1620 bytes. The 200 bytes after them would hold ten more, so
        // an 82nd entry would land where the last check sees it.
        const std::vector<uint8_t> original = Pattern(kTable + 1620 + 200);
        StreamUnderTest s(GetParam(), original);
        (*s).Seek(11);
        ModifyImageTable(*s, kTable, 0x1000, 34, 14, 60, 60, 7200, c.count);
        EXPECT_EQ((*s).Position(), 11);
        const std::vector<uint8_t> result = s.Contents();

        for (int32_t i = 0; i < 81; ++i) {
            const std::size_t at = kTable + 20 * static_cast<std::size_t>(i);
            EXPECT_EQ(Slice(result, at, 4), Slice(original, at, 4)) << "head of entry " << i;
            if (i < c.written) {
                const IconTableEntry e = IconTableEntry::Decode(result.data() + at);
                EXPECT_EQ(e.Format, IconFormat16Bit) << i;
                EXPECT_EQ(e.DataAddr, 0x1000u + 7200u * static_cast<uint32_t>(i)) << i;
            } else {
                EXPECT_EQ(Slice(result, at, 20), Slice(original, at, 20)) << "entry " << i;
            }
        }
        EXPECT_EQ(Diff(result, original, 0, kTable), "");
        EXPECT_EQ(Diff(result, original, kTable + 1620, original.size()), "");
    }
}

TEST_P(IconWriting, WriteImageWritesCountCopiesAndNothingElse) {
    constexpr uint32_t kBase = 40;
    const std::vector<uint8_t> original = Pattern(kBase + 72 * 7200 + 64);
    StreamUnderTest s(GetParam(), original);
    (*s).Seek(123456);
    WriteImage(*s, IconImage, kBase, 7200, 72);
    // Position 123456 lies inside copy 17, so it must be restored even though the call writes over
    // that place.
    EXPECT_EQ((*s).Position(), 123456);
    const std::vector<uint8_t> result = s.Contents();

    const std::vector<uint8_t> picture(IconImage.begin(), IconImage.end());
    // Stops at the first wrong copy, since each failure would print two pictures of 7200 bytes.
    for (uint32_t i = 0; i < 72; ++i)
        ASSERT_EQ(Slice(result, kBase + 7200 * i, 7200), picture) << "copy " << i;
    EXPECT_EQ(Diff(result, original, 0, kBase), "");
    EXPECT_EQ(Diff(result, original, kBase + 518400, original.size()), "");
}

// The step of 12 is larger than the five-byte picture, so copies start at 8, 20 and 32 and the
// seven bytes after each must keep their old values.
TEST_P(IconWriting, WriteImageSeeksToEachCopyAndSkipsTheGaps) {
    const std::vector<uint8_t> picture = {1, 2, 3, 4, 5};
    for (const int32_t count : {0, -1, 3}) {
        SCOPED_TRACE(count);
        const std::vector<uint8_t> original = Pattern(64, 3);
        std::vector<uint8_t> expected = original;
        // For the counts 0 and -1 this loop does not run, so the stream is expected to stay as it
        // was.
        for (int32_t i = 0; i < count; ++i)
            std::copy(picture.begin(), picture.end(), expected.begin() + 8 + 12 * i);

        StreamUnderTest s(GetParam(), original);
        (*s).Seek(2);
        WriteImage(*s, picture, 8, 12, count);
        EXPECT_EQ((*s).Position(), 2);
        EXPECT_EQ(Diff(s.Contents(), expected, 0, expected.size()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(BothStreams, IconWriting,
                         ::testing::Values(StreamKind::Memory, StreamKind::File), StreamKindName);

}  // namespace
}  // namespace kalvoro::testing
