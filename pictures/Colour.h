#pragma once
// The sRGB curves: encoded values to linear light and back, for scaling in linear light.

#include <array>
#include <cstdint>

namespace kalvoro {

namespace colour_detail {

// x^(1/5) for x in (0, 1], by Newton's method from above (monotone, so it stops by itself).
constexpr double FifthRoot(double x) {
    double y = 1;
    for (int i = 0; i < 100; ++i) {
        const double y4 = y * y * y * y;
        const double next = (4 * y + x / y4) / 5;
        if (next >= y)
            break;
        y = next;
    }
    return y;
}

}  // namespace colour_detail

// An sRGB-encoded value in [0, 1] in linear light. Written without std::pow so that the table
// below is made by the compiler: x^2.4 = x^2 * (x^(1/5))^2.
constexpr float SrgbToLinear(double v) {
    if (v <= 0.04045)
        return static_cast<float>(v / 12.92);
    const double x = (v + 0.055) / 1.055;
    const double root = colour_detail::FifthRoot(x);
    return static_cast<float>(x * x * root * root);
}

// Linear light (clamped to [0, 1]) as the nearest 8-bit sRGB value.
uint8_t LinearToSrgb8(float linear);

// SrgbToLinear of every 16-bit value v / 65535, made at compile time: a picture command starts
// without computing it.
const std::array<float, 65536>& LinearOf16Bit();

}  // namespace kalvoro
