/*
 * Takes the codec's place where no image library is built in: Codec throws for any caller, while
 * FastJpeg can be asked freely and answers nullptr.
 */
#include "base/Message.h"
#include "file/Errors.h"
#include "pictures/ImageModules.h"

namespace kalvoro {

const TImageCodec& Codec() {
    throw EImageError(Msg("Pictures", QT_TRANSLATE_NOOP("Pictures",
                                                        "This build of kalvoro-cli "
                                                        "has no picture support "
                                                        "(built without Qt)")));
}

const TFastJpegCodec* FastJpeg() {
    return nullptr;
}

}  // namespace kalvoro
