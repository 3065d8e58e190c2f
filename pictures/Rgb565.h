#pragma once
// The phone's pixels: RGB565, low byte first, rows from the top, and the dithering that brings
// 8-bit colours to its levels.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/Picture.h"

namespace kalvoro {

// Nearest 5-6-5 value of an 8-bit colour.
uint16_t ToRgb565(uint8_t r, uint8_t g, uint8_t b);
// The 8-bit colour of a 5-6-5 value, each channel's top bits repeated into its low bits, so
// that full intensity stays 255 and ToRgb565 gives the value back.
std::array<uint8_t, 3> FromRgb565(uint16_t value);

// How a picture's colours are brought to the 32, 64 and 32 levels of RGB565. A colour that
// RGB565 holds exactly stays exact in every mode.
enum class TDither {
    FloydSteinberg,  // error diffusion, serpentine: the mean colour of every area is kept
    Ordered,         // an 8 x 8 Bayer pattern: each pixel on its own, no error travels
    None,            // each pixel to its nearest value (ToRgb565): flat colours band
};

// Width * Height RGB565 values, each stored low byte first: the bytes of a slot of the
// picture's size. The window's previews and the import both come through here, so a preview
// shows exactly what is written.
std::vector<uint8_t> EncodeRgb565(const TPicture& picture, TDither dither);
// The inverse; bytes must hold width * height * 2 bytes.
TPicture DecodeRgb565(std::span<const uint8_t> bytes, int width, int height);

// The picture as the phone shows it once written with this dithering: encoded as
// WriteSlotPicture encodes it and decoded again.
TPicture AsWritten(const TPicture& picture, TDither dither);

}  // namespace kalvoro
