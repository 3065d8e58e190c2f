// The TGA decoder on arbitrary bytes within the decode budget: a picture of the header's size
// or a reason, never both, and the same picture again.
#include <QImage>
#include <span>
#include <string>

#include "pictures/ImageCodec.h"
#include "pictures/decoders/TgaImage.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const QSize declared = TgaSize(bytes);
    // The codec refuses a larger one before it decodes (LoadTga); a small bound keeps runs fast.
    if (std::size_t(declared.width()) * std::size_t(declared.height()) > (std::size_t{1} << 20))
        return 0;
    std::string why;
    const QImage image = DecodeTga(bytes, &why);
    if (image.isNull()) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    FUZZ_CHECK(image.size() == declared);
    std::string again;
    FUZZ_CHECK(DecodeTga(bytes, &again) == image);
    return 0;
}
