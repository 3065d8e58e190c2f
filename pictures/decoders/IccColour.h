#pragma once
// An embedded ICC profile made the averaging's light by LittleCMS: an RGB or grey profile of
// matrix and curves as those (looked up per pixel, the matrix on the averages: exact and
// fast), any other (a LUT-based profile, CMYK, YCCK decoded to CMYK) through a transform of
// each pixel to sRGB. Plain C++, shared by the Qt codec's row decoders and the JPEG reader.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pictures/Averager.h"

namespace kalvoro {

// What the pixels handed over stand for, beside their layout: grey comes as RGB with
// R = G = B; CMYK from an Adobe JPEG is stored inverted.
enum class TIccPixels { Rgb, Grey, Cmyk, CmykInverted };

// The pixels a profile is for: 'R' RGB, 'G' grey, 'C' CMYK, '\0' one not read here.
char IccPixelsOf(std::span<const uint8_t> icc);

struct TIccLight {
    std::optional<TLinearLight> Light;  // empty when the profile cannot be applied
    std::string Problem;                // then why
};

// The light of pixels of that layout (one for the whole image) under the profile, into sRGB.
TIccLight IccLight(std::span<const uint8_t> icc, TIccPixels pixels, TPixels kind);

}  // namespace kalvoro
