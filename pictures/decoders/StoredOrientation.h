#pragma once
// The EXIF orientation that PNG (its eXIf chunk) and WebP (its EXIF chunk) store beside their
// pixels, which neither their libraries nor Qt's readers apply: read here from the file's
// bytes, to be applied as JPEG's is. Plain C++.

#include <cstdint>
#include <span>
#include <string>

#include "pictures/Geometry.h"

namespace kalvoro {

// IFD0's Orientation (1 to 8) of an EXIF block in TIFF layout ("MM" or "II" first, or with
// "Exif\0\0" before it); 0 for none, a value out of range, or a block too short to hold it.
int ExifTiffOrientation(std::span<const uint8_t> exif);

// The orientation stored in a file of that format ("PNG", "WebP"); none for other formats,
// whose readers apply their own, and for a file that stores none.
TOrientation StoredOrientation(const std::string& format, std::span<const uint8_t> file);

}  // namespace kalvoro
