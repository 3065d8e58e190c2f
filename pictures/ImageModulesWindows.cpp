#include "pictures/ImageModules.h"

namespace kalvoro {

// Windows builds link the module in.
const TImageCodec& Codec() {
    return *KALVORO_IMAGE_CODEC_ENTRY();
}

const TFastJpegCodec* FastJpeg() {
    return nullptr;
}

}  // namespace kalvoro
