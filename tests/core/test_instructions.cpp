/*
 * Checks the instruction text that is built from a firmware's offsets. The text is split at its CR
 * LF breaks into 17 lines, and the numbers are then looked up in lines at fixed, zero-based
 * positions. The built-in versions are compared with a table of expected strings, one of them also
 * with whole lines written out, and hand-made records try the limits of the arithmetic. A line
 * added to or removed from the text shifts these positions and breaks the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/uOffsets.h"
#include "texts/Instructions.h"

namespace kalvoro {
namespace {

// Gives one more piece than there are breaks: "a\r\n" becomes "a" and an empty string, and an
// empty text becomes one empty string. A lone CR or LF does not split and stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find("\r\n", start);
        // Without a further break the length is npos, which makes substr take all that is left.
        lines.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos)
            return lines;
        // After a break at the very end, start equals the size of the text; find and substr both
        // accept that, and the last piece is empty.
        start = at + 2;
    }
}

// compare cuts its range to the length of s, so a string shorter than the prefix gives false and
// does not throw.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The values are strings in the form the text shows them: the count in decimal, the addresses as
// eight upper-case hex digits. The end address belongs to the free region, so the count is end -
// start + 1; for the first row 0x00AAD667 - 0x00A2EB00 + 1 = 519016.
struct TVersionNumbers {
    int index;
    const char* freeBytes;
    const char* freeStart;
    const char* freeEnd;
    const char* smallIcons;
    const char* iconData;
};

// The values the text must show for each built-in version.
const TVersionNumbers Versions[] = {
    {0, "519016", "00A2EB00", "00AAD667", "006E0DFC", "00A2EB00"},
    {1, "519368", "00A30AE8", "00AAF7AF", "006E2924", "00A30AE8"},
    {2, "550092", "00AD02E8", "00B567B3", "006EB00C", "00AD02E8"},
    {3, "550084", "00ACF92C", "00B55DEF", "006EA6A8", "00ACF92C"},
};

TEST(InstructionText, ShowsEachVersionsNumbersInSeventeenLines) {
    for (const auto& v : Versions) {
        SCOPED_TRACE(KnownFirmwares[v.index].Name);
        const std::string text = InstructionText(DerivedFirmware(v.index));
        const auto lines = SplitCrLf(text);
        // Must be an ASSERT, because the checks below index up to lines[16] and would read past
        // the end of a shorter vector.
        ASSERT_EQ(lines.size(), 17u);
        // Every break is a CR LF pair, and the text does not end in one.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
        // 17 lines mean 16 pairs, so with 16 of each character none is left standing alone.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 16);
        EXPECT_FALSE(lines.back().empty());

        EXPECT_EQ(lines[3], std::string("2. За счёт пункта 1 освобождается ") + v.freeBytes +
                                " байт свободного места, начиная с 0x" + v.freeStart + ".");
        EXPECT_NE(lines[5].find(std::string("из диапазона 0x") + v.freeStart + "-0x" + v.freeEnd +
                                ", отображается"),
                  std::string::npos)
            << lines[5];
        EXPECT_TRUE(
            StartsWith(lines[11], std::string("5. В программе Samsung Flash Imager начиная со "
                                              "смещения 0x") +
                                      v.smallIcons + " и далее заменить иконки"))
            << lines[11];
        EXPECT_TRUE(
            StartsWith(lines[12], std::string("6. В той же программе начиная со смещения 0x") +
                                      v.iconData + " и далее заменить иконки"))
            << lines[12];

        EXPECT_TRUE(StartsWith(lines[14], "За сим прощаюсь, Varnek. ")) << lines[14];
        EXPECT_NE(lines[14].find("@example.org"), std::string::npos) << lines[14];
        EXPECT_TRUE(StartsWith(lines[16], "Thanks to: ")) << lines[16];
        // Only the start and the closing full stop are fixed, so the words between them can change
        // freely.
        EXPECT_EQ(lines[16].back(), '.');
    }
}

TEST(InstructionText, WorkedExampleForX10XEWK2) {
    const auto lines = SplitCrLf(InstructionText(DerivedFirmware(0)));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[3],
              "2. За счёт пункта 1 освобождается 519016 байт свободного места, начиная с "
              "0x00A2EB00.");
    EXPECT_EQ(lines[5],
              "4. В таблице ссылок на иконки данные изменяются таким образом, что при вызове "
              "иконка берётся из диапазона 0x00A2EB00-0x00AAD667, отображается указанным "
              "координатам, её цветность считается равной 16 bit.");
    EXPECT_TRUE(StartsWith(lines[11],
                           "5. В программе Samsung Flash Imager начиная со смещения 0x006E0DFC и "
                           "далее заменить иконки"));
    EXPECT_TRUE(StartsWith(
        lines[12], "6. В той же программе начиная со смещения 0x00A2EB00 и далее заменить иконки"));
    // Steps 5 and 6 share their middle text.
    const std::string shared =
        " и далее заменить иконки на понравившиеся вам (на этом шаге необходимо "
        "использовать иконки ";
    EXPECT_NE(lines[11].find(shared), std::string::npos);
    EXPECT_NE(lines[12].find(shared), std::string::npos);
}

// In the first case 0x10 - 0x100 + 1 is -239, which as an unsigned 32-bit number is 4294967296 -
// 239 = 4294967057. The last case has its top bits set and still gives 0xFFFFFFFF - 0xFFFFFFF0 + 1
// = 16.
TEST(InstructionText, NumbersAreUnsignedAndPadded) {
    struct TCase {
        uint32_t start, end, smallIcons;
        // These two names count lines from one, so they are compared with lines[3] and lines[11].
        const char* line4;
        const char* line12Prefix;
    };
    const TCase cases[] = {
        // A region that ends before it starts wraps to a large positive count.
        {0x100, 0x10, 0xABCDEF,
         "2. За счёт пункта 1 освобождается 4294967057 байт свободного места, начиная с "
         "0x00000100.",
         "5. В программе Samsung Flash Imager начиная со смещения 0x00ABCDEF "},
        // An empty record: one free byte at address 0.
        {0, 0, 0,
         "2. За счёт пункта 1 освобождается 1 байт свободного места, начиная с 0x00000000.",
         "5. В программе Samsung Flash Imager начиная со смещения 0x00000000 "},
        {0xFFFFFFF0, 0xFFFFFFFF, 0xFEDCBA98,
         "2. За счёт пункта 1 освобождается 16 байт свободного места, начиная с 0xFFFFFFF0.",
         "5. В программе Samsung Flash Imager начиная со смещения 0xFEDCBA98 "},
    };
    for (const auto& c : cases) {
        TOffsetsStruct S;
        // Both fields get the same start, as in the Versions table, where the icon data begins at
        // the start of the free space.
        S.FreeSpaceStart = S.IconDataStart = c.start;
        S.FreeSpaceEnd = c.end;
        S.SmallIconsStart = c.smallIcons;
        const auto lines = SplitCrLf(InstructionText(S));
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_EQ(lines[3], c.line4);
        EXPECT_TRUE(StartsWith(lines[11], c.line12Prefix)) << lines[11];
    }
}

}  // namespace
}  // namespace kalvoro
