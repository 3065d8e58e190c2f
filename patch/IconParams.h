#pragma once
// The picture size and screen position typed by the user, read and corrected.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvoro {

inline constexpr int32_t DefaultSizeX = 60;
inline constexpr int32_t DefaultSizeY = 60;
inline constexpr int32_t DefaultCoordX = 34;
inline constexpr int32_t DefaultCoordY = 14;
inline constexpr int32_t MaxIconParam = 128;

struct TIconParams {
    int32_t SizeX = DefaultSizeX;
    int32_t SizeY = DefaultSizeY;
    int32_t CoordX = DefaultCoordX;
    int32_t CoordY = DefaultCoordY;

    // The byte size of one picture: two bytes a pixel.
    constexpr int32_t IconBytes() const { return SizeX * SizeY * 2; }

    bool operator==(const TIconParams&) const = default;
};

// A signed 32-bit integer: leading spaces, an optional sign, then decimal digits or hex digits
// behind "$", "x", "X", "0x" or "0X"; nothing may follow. Hex up to 0xFFFFFFFF, the top bit
// giving a negative value. Empty when the text does not parse.
std::optional<int32_t> ParseInt(std::string_view text);

// Plain decimal digits only (no sign, no spaces) with a value from low to high, for numbers
// typed on a command line; empty otherwise.
std::optional<int32_t> ParseDecimalInRange(std::string_view text, int32_t low, int32_t high);

// One box: the parsed value (or the default when it does not parse), at most 128, and the
// default again when below 1.
int32_t NormalizeBox(std::string_view text, int32_t defaultValue);

// SizeX * SizeY * 2.
int32_t IconBytes(int32_t sizeX, int32_t sizeY);

// Parameters from values already in range.
TIconParams MakeIconParams(int32_t sizeX, int32_t sizeY, int32_t coordX = DefaultCoordX,
                           int32_t coordY = DefaultCoordY);

// The four boxes in the order width, height, X, Y: each text is replaced by the decimal form
// of its corrected value, and the parameters are returned.
TIconParams NormalizeIconParams(std::string& sizeX, std::string& sizeY, std::string& coordX,
                                std::string& coordY);

struct TIconRange {
    int32_t IconStart = 1;
    int32_t IconCount = 81;
};

// The start (1..81, else 1) and count (1..82-start, else 82-start); both texts rewritten.
TIconRange NormalizeIconRange(std::string& iconStart, std::string& iconCount);

}  // namespace kalvoro
