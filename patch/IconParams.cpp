/*
 * Turns typed numbers into usable values. ParseInt and ParseDecimalInRange answer bad text with an
 * empty optional; the Normalize functions build on ParseInt and correct instead of failing.
 * NormalizeIconParams and NormalizeIconRange also write the corrected number back into the
 * caller's string, so text and value agree afterwards.
 */
#include "patch/IconParams.h"

namespace kalvoro {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int32_t> ParseInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    // A 0 is a prefix only with an x behind it, so "010" stays decimal. The sign comes before the
    // prefix: "-$10" is -16.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;  // nothing, or a sign or prefix without digits

    // Accumulated in 64 bits and checked after every digit, so no length of digits overflows.
    uint64_t magnitude = 0;
    // A negative decimal may reach one further than a positive one: "-2147483648" parses,
    // "2147483648" is refused.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (magnitude > limit)
            return std::nullopt;
    }

    // Hex stands for a bit pattern; a minus sign negates either kind modulo 2^32.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Unsigned subtraction wraps, so the lowest value negates without signed overflow;
    // "-$FFFFFFFF" gives 1.
    if (negative)
        bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

// With a default of 60, "200" becomes 128, while "0" and "$FFFFFFFF", which parses as -1, become
// 60. A default below 1 would be returned as it is, so callers must pass one in range.
int32_t NormalizeBox(std::string_view text, int32_t defaultValue) {
    int32_t v = ParseInt(text).value_or(defaultValue);
    if (v > MaxIconParam)
        v = MaxIconParam;
    // Below range falls back to the default, not to 1.
    if (v < 1)
        v = defaultValue;
    return v;
}

int32_t IconBytes(int32_t sizeX, int32_t sizeY) {
    return TIconParams{sizeX, sizeY}.IconBytes();
}

TIconParams NormalizeIconParams(std::string& sizeX, std::string& sizeY, std::string& coordX,
                                std::string& coordY) {
    auto box = [](std::string& text, int32_t defaultValue) {
        const int32_t v = NormalizeBox(text, defaultValue);
        text = std::to_string(v);
        return v;
    };
    const int32_t sx = box(sizeX, DefaultSizeX);
    const int32_t sy = box(sizeY, DefaultSizeY);
    const int32_t cx = box(coordX, DefaultCoordX);
    const int32_t cy = box(coordY, DefaultCoordY);
    return MakeIconParams(sx, sy, cx, cy);
}

TIconParams MakeIconParams(int32_t sizeX, int32_t sizeY, int32_t coordX, int32_t coordY) {
    return {sizeX, sizeY, coordX, coordY};
}

TIconRange NormalizeIconRange(std::string& iconStart, std::string& iconCount) {
    constexpr int32_t kIcons = 81;
    TIconRange r;
    int32_t s = ParseInt(iconStart).value_or(1);
    if (s > kIcons || s < 1)
        s = 1;
    iconStart = std::to_string(s);

    // Start and count together may not pass the last icon: start 80 leaves 2, so a count of 5, of
    // 0 or without a number becomes 2.
    const int32_t largest = kIcons + 1 - s;
    int32_t c = ParseInt(iconCount).value_or(kIcons);
    if (c > largest || c < 1)
        c = largest;
    iconCount = std::to_string(c);

    r.IconStart = s;
    r.IconCount = c;
    return r;
}

std::optional<int32_t> ParseDecimalInRange(std::string_view text, int32_t low, int32_t high) {
    // Ten digits already reach past every 32-bit range; refusing longer texts keeps the sum small.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Ten nines fit in 64 bits but not in 32, so the range is tested on the wide sum before
        // the cast.
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace kalvoro
