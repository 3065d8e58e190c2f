#pragma once
// Image files for the picture commands: loading, scaling to a slot and saving, behind one small
// interface so that the engine stays free of the image library (Qt's, in pictures/qt).

#include <stdexcept>
#include <string>

#include "pictures/Pictures.h"

namespace kalvoro {

// How an image is brought to the slot's size.
enum class TFit {
    Crop,     // fill the slot, cutting the overflow evenly on both sides
    Pad,      // fit inside the slot, centred on black
    Stretch,  // scale each axis on its own
};

// An image file that cannot be read or written; the message names the file.
class EImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads an image file in any format Qt's image plugins know (PNG, JPEG, BMP, GIF ...), turns it
// as its EXIF orientation says, lays transparent parts on black and scales it to
// width x height.
TPicture LoadPicture(const std::string& path, int width, int height, TFit fit);

// Writes the picture as a PNG file.
void SavePicturePng(const TPicture& picture, const std::string& path);

// Elsewhere than on Windows, the two functions above live in a module of their own
// (libkalvoro-images), the only code that links Qt; it is loaded when a picture command first
// needs it, so that every other command starts without loading Qt. A module that cannot be
// loaded raises EImageError. Windows builds link it in.
struct TImageCodec {
    TPicture (*Load)(const std::string& path, int width, int height, TFit fit);
    void (*SavePng)(const TPicture& picture, const std::string& path);
};

}  // namespace kalvoro

// The module's one entry point.
extern "C" const kalvoro::TImageCodec* KalvoroImageCodec();
