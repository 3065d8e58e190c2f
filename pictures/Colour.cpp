/*
 * Turns linear light into 8-bit sRGB by formula, and hands out a constant table for the other
 * direction.
 */
#include "pictures/Colour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kalvoro {

uint8_t LinearToSrgb8(float v) {
    const double c = std::clamp(double(v), 0.0, 1.0);
    const double e = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    // Rounds to the nearest code: 0.5 gives e of about 0.7354, times 255 is 187.5, so 188.
    return static_cast<uint8_t>(std::lround(e * 255));
}

namespace {

constexpr std::array<float, 65536> MakeLinearOf16Bit() {
    std::array<float, 65536> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = SrgbToLinear(double(i) / 65535);
    return t;
}

constexpr std::array<float, 65536> kLinearOf16Bit = MakeLinearOf16Bit();

}  // namespace

const std::array<float, 65536>& LinearOf16Bit() {
    return kLinearOf16Bit;
}

}  // namespace kalvoro
