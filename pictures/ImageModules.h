#pragma once
// Where the codec comes from (internal to pictures/): a module opened on first use
// (ImageModulesPosix.cpp), linked in (ImageModulesWindows.cpp), or none in a build without an
// image library (ImageModulesNone.cpp).

#include "pictures/ImageCodec.h"

namespace kalvoro {

// The codec; raises EImageError when it cannot be had.
const TImageCodec& Codec();
// The Qt-free JPEG reader tried first, or nullptr where there is none.
const TFastJpegCodec* FastJpeg();

}  // namespace kalvoro
