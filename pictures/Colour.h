#pragma once
// The sRGB curves: encoded values to linear light and back, for scaling in linear light.

#include <cstdint>
#include <vector>

namespace kalvoro {

// An sRGB-encoded value in [0, 1] in linear light.
float SrgbToLinear(double encoded);

// Linear light (clamped to [0, 1]) as the nearest 8-bit sRGB value.
uint8_t LinearToSrgb8(float linear);

// SrgbToLinear of every 16-bit value v / 65535, made once (thread-safe).
const std::vector<float>& LinearOf16Bit();

}  // namespace kalvoro
