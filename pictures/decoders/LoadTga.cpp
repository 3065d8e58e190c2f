#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/Loading.h"
#include "pictures/decoders/TgaImage.h"

namespace kalvoro {

// TGA, decoded here; its whole picture at once, without an orientation of its own beyond
// the row and column order TgaImage applies.
TPicture LoadTga(const TPictureRequest& request, TFit fit, std::span<const uint8_t> bytes,
                 QSize& upright) {
    const QSize size = TgaSize(bytes);
    const std::size_t need = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    if (need > kMaxDecodeBytes)
        RefuseSize(request.Path, size.width(), size.height(), need);
    const TTaken taken(need);
    std::string why;
    const QImage image = DecodeTga(bytes, &why);
    if (image.isNull())
        Refuse(request.Path, Corrupt("TGA", why));
    upright = image.size();
    const TPlacement place =
        Place(image.width(), image.height(), request.Width, request.Height, fit, request.View);
    return Fitted(image, place.X, place.Y, place.W, place.H, place, request.Width, request.Height);
}

}  // namespace kalvoro
