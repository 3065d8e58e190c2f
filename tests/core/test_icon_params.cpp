// Reading and correcting the picture size, the screen position and the icon range.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "patch/IconParams.h"

namespace kalvoro {
namespace {

// Pins how text typed into the edit boxes becomes numbers, from a single integer up to corrected
// picture parameters and icon ranges. ParseInt reports failure as an empty optional, while the
// Normalize functions replace bad input with a usable value. NormalizeIconParams and
// NormalizeIconRange also write the corrected number back into the caller's strings, so the tests
// check both the result and the text.
TEST(ParseInt, FollowsTheIntegerRulesOfTheEditBoxes) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Leading spaces, one sign and one hex prefix ($, x or 0x) are accepted in that order; tabs
    // and trailing spaces are not. Hex fills a 32-bit pattern read as signed, so $FFFFFFFF is -1
    // and putting a minus before it gives 1. Decimal must fit the signed range itself, so
    // 2147483648 fails.
    const Case cases[] = {
        {"60", 60},
        {" 60", 60},
        {"   +7", 7},
        {"-5", -5},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"$40", 64},
        {"x40", 64},
        {"X40", 64},
        {"0x80", 128},
        {"0X80", 128},
        {"$ff", 255},
        {"$aBc", 0xABC},
        {"-$10", -16},
        {"-0x10", -16},
        {"+$10", 16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"-$FFFFFFFF", 1},
        {"$000000010", 16},  // the value counts, not the number of digits
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        // Failures.
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"0x123456789", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-x", std::nullopt},
        {"60 ", std::nullopt},
        {"6.5", std::nullopt},
        {"abc", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"- 5", std::nullopt},
        {"\t5", std::nullopt},
        {"5x", std::nullopt},
        {"$G", std::nullopt},
        {"0x-5", std::nullopt},
        {"00x5", std::nullopt},
        {"1e3", std::nullopt},
    };
    // The quotes in the message make leading and trailing spaces visible.
    for (const Case& c : cases)
        EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(NormalizeBox, CapsAt128AndFallsBackToTheDefault) {
    struct Case {
        const char* text;
        int32_t defaultValue, value;
    };
    // Only values above 128 are capped; zero, negatives and unreadable text take the default.
    // $FFFFFFFF parses as -1, so it gives 60 and not 128.
    const Case cases[] = {
        {"200", 60, 128},      {"129", 14, 128},        {"128", 60, 128},
        {"1", 60, 1},          {"99999999999", 60, 60},  // does not parse: the default, not 128
        {"0", 60, 60},         {"-5", 60, 60},          {"0", 14, 14},
        {"-1", 34, 34},        {"abc", 60, 60},         {"", 34, 34},
        {"6.5", 60, 60},       {"60 ", 34, 34},         {" 60", 14, 60},
        {"$40", 60, 64},       {"0x80", 60, 128},       {"+7", 60, 7},
        {"$FFFFFFFF", 60, 60}, {"-2147483648", 14, 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeBox(c.text, c.defaultValue), c.value) << '"' << c.text << '"';
}

TEST(NormalizeIconParams, RewritesEachBoxWithItsOwnDefault) {
    struct Case {
        const char *sizeX, *sizeY, *coordX, *coordY;
        TIconParams params;
        int32_t iconBytes;
        const char *sizeXText, *sizeYText, *coordXText, *coordYText;
    };
    // The defaults are 60, 60, 34 and 14 in argument order, and a bad box does not affect its
    // neighbours. In the second case the size is 60 x 7, so an icon takes 60 * 7 * 2 = 840 bytes.
    const Case cases[] = {
        {"abc", "abc", "abc", "abc", {60, 60, 34, 14}, 7200, "60", "60", "34", "14"},
        {" 60", "+7", "200", "0", {60, 7, 128, 14}, 840, "60", "7", "128", "14"},
        {"$80", "0x1", "-1", "$FFFFFFFF", {128, 1, 34, 14}, 256, "128", "1", "34", "14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sizeX) + " " + c.sizeY + " " + c.coordX + " " + c.coordY);
        // The boxes are rewritten in place, so they need modifiable copies of the literals.
        std::string sx = c.sizeX, sy = c.sizeY, cx = c.coordX, cy = c.coordY;
        const TIconParams params = NormalizeIconParams(sx, sy, cx, cy);
        EXPECT_EQ(params, c.params);
        EXPECT_EQ(params.IconBytes(), c.iconBytes);
        // The text must match the returned number in plain decimal: " 60" loses its space and
        // "$80" becomes "128".
        EXPECT_EQ(sx, c.sizeXText);
        EXPECT_EQ(sy, c.sizeYText);
        EXPECT_EQ(cx, c.coordXText);
        EXPECT_EQ(cy, c.coordYText);
    }
}

TEST(IconBytes, IsTwoBytesAPixel) {
    EXPECT_EQ(IconBytes(60, 60), 7200);
    // The largest size the boxes allow already exceeds a signed 16-bit integer by one.
    EXPECT_EQ(IconBytes(128, 128), 32768);
    EXPECT_EQ(IconBytes(1, 1), 2);
    EXPECT_EQ(IconBytes(128, 1), 256);
}

TEST(NormalizeIconRange, KeepsTheRangeInsideIcons1To81) {
    struct Case {
        const char *start, *count;
        int32_t iconStart, iconCount;
        const char *startText, *countText;
    };
    // A start outside 1 to 81, or unreadable, becomes 1, not the nearest limit: 90 gives 1. The
    // count is then limited to what is left from the corrected start, 82 - start, so 10 with 81
    // gives 72. A count below 1 or unreadable means all the remaining icons: 40 with -2 gives 42.
    const Case cases[] = {
        {"0", "5", 1, 5, "1", "5"},       {"90", "5", 1, 5, "1", "5"},
        {"-3", "80", 1, 80, "1", "80"},   {"1", "0", 1, 81, "1", "81"},
        {"10", "81", 10, 72, "10", "72"}, {"81", "abc", 81, 1, "81", "1"},
        {"5", "3", 5, 3, "5", "3"},       {" +5", "$3", 5, 3, "5", "3"},
        {"x", "", 1, 81, "1", "81"},      {"40", "-2", 40, 42, "40", "42"},
        {"1", "81", 1, 81, "1", "81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.count);
        std::string start = c.start, count = c.count;
        const TIconRange r = NormalizeIconRange(start, count);
        EXPECT_EQ(r.IconStart, c.iconStart);
        EXPECT_EQ(r.IconCount, c.iconCount);
        // Both strings must come back as the range in use, even when only one of them was wrong.
        EXPECT_EQ(start, c.startText);
        EXPECT_EQ(count, c.countText);
    }
}

}  // namespace
}  // namespace kalvoro
