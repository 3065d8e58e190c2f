// The integer parse and the box rules on arbitrary text. A reference parse, written straight
// from the rules with a different technique (std::from_chars on the digits), must agree with
// ParseInt on every text; every corrected value lies in its range, and the text a box is
// rewritten with parses back to the same value and is left alone by a second correction.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "patch/IconParams.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

namespace {

std::optional<int32_t> ReferenceParse(std::string_view t) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    t.remove_prefix(first);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.starts_with("0x") || t.starts_with("0X")) {
        base = 16;
        t.remove_prefix(2);
    } else if (!t.empty() && (t[0] == '$' || t[0] == 'x' || t[0] == 'X')) {
        base = 16;
        t.remove_prefix(1);
    }
    if (t.empty())
        return std::nullopt;
    uint64_t v = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (error != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    if (base == 10) {
        if (v > (negative ? 2147483648ull : 2147483647ull))
            return std::nullopt;
        return static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    }
    if (v > 0xFFFFFFFFull)
        return std::nullopt;
    const uint32_t bits = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    return static_cast<int32_t>(bits);
}

int32_t ReferenceBox(std::string_view text, int32_t d) {
    int32_t v = ReferenceParse(text).value_or(d);
    if (v > 128)
        v = 128;
    if (v < 1)
        v = d;
    return v;
}

bool IsDecimal1To(int32_t v, int32_t high, const std::string& text) {
    return v >= 1 && v <= high && text == std::to_string(v);
}

}  // namespace

// Input: one text, also read as up to six lines for the four boxes and the icon range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(ParseInt(whole) == ReferenceParse(whole));
    for (const int32_t d : {DefaultSizeX, DefaultCoordX, DefaultCoordY}) {
        const int32_t v = NormalizeBox(whole, d);
        FUZZ_CHECK(v >= 1 && v <= 128);
        FUZZ_CHECK(v == ReferenceBox(whole, d));
    }

    std::string lines[6];
    std::size_t at = 0;
    for (int i = 0; i < 6 && at <= whole.size(); ++i) {
        const std::size_t nl = whole.find('\n', at);
        const std::size_t stop = nl == std::string_view::npos ? whole.size() : nl;
        lines[i] = std::string(whole.substr(at, stop - at));
        at = stop + 1;
    }
    const std::string original[6] = {lines[0], lines[1], lines[2], lines[3], lines[4], lines[5]};

    const TIconParams p = NormalizeIconParams(lines[0], lines[1], lines[2], lines[3]);
    FUZZ_CHECK(IsDecimal1To(p.SizeX, 128, lines[0]));
    FUZZ_CHECK(IsDecimal1To(p.SizeY, 128, lines[1]));
    FUZZ_CHECK(IsDecimal1To(p.CoordX, 128, lines[2]));
    FUZZ_CHECK(IsDecimal1To(p.CoordY, 128, lines[3]));
    FUZZ_CHECK(p.SizeX == ReferenceBox(original[0], 60));
    FUZZ_CHECK(p.SizeY == ReferenceBox(original[1], 60));
    FUZZ_CHECK(p.CoordX == ReferenceBox(original[2], 34));
    FUZZ_CHECK(p.CoordY == ReferenceBox(original[3], 14));
    FUZZ_CHECK(p.IconBytes() == p.SizeX * p.SizeY * 2);
    FUZZ_CHECK(p.IconBytes() == IconBytes(p.SizeX, p.SizeY));
    // The rewritten boxes round-trip: a second correction keeps values and texts.
    std::string again[4] = {lines[0], lines[1], lines[2], lines[3]};
    FUZZ_CHECK(NormalizeIconParams(again[0], again[1], again[2], again[3]) == p);
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(again[i] == lines[i]);

    const TIconRange r = NormalizeIconRange(lines[4], lines[5]);
    FUZZ_CHECK(IsDecimal1To(r.IconStart, 81, lines[4]));
    FUZZ_CHECK(IsDecimal1To(r.IconCount, 82 - r.IconStart, lines[5]));
    FUZZ_CHECK(r.IconStart + r.IconCount - 1 <= 81);
    int32_t s = ReferenceParse(original[4]).value_or(1);
    if (s < 1 || s > 81)
        s = 1;
    int32_t c = ReferenceParse(original[5]).value_or(81);
    if (c < 1 || c > 82 - s)
        c = 82 - s;
    FUZZ_CHECK(r.IconStart == s && r.IconCount == c);
    std::string start = lines[4], count = lines[5];
    const TIconRange r2 = NormalizeIconRange(start, count);
    FUZZ_CHECK(r2.IconStart == r.IconStart && r2.IconCount == r.IconCount);
    FUZZ_CHECK(start == lines[4] && count == lines[5]);
    return 0;
}
