#include <algorithm>
#include <memory>

#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/HeifImage.h"
#include "pictures/decoders/Loading.h"

namespace kalvoro {

// HEIC and AVIF through libheif, which turns the image as the file says: no EXIF turn on top.
// An embedded thumbnail is decoded instead of the image when it has enough pixels for the
// slot: two to each, as for JPEG's reduced decoding.
TPicture LoadHeif(const TPictureRequest& request, TFit fit, QFile& file, const THeifCalls& calls,
                  const std::string& format, int threads) {
    const std::string& path = request.Path;
    try {
        const std::unique_ptr<THeifFile, void (*)(THeifFile*)> opened(calls.Open(file, format),
                                                                       calls.Close);
        const THeifFile& heif = *opened;
        const TPlacement place =
            Place(heif.Width(), heif.Height(), request.Width, request.Height, fit, request.View);
        const THeifFile::TChoice choice =
            calls.Choose(heif, place.W, place.H, 2 * place.Width, 2 * place.Height);
        if (choice.Bytes > kMaxDecodeBytes)
            RefuseSize(path, choice.Width, choice.Height, choice.Bytes);
        const TTaken taken(choice.Bytes);
        // While it holds this share of the budget, as many other large decodes wait for
        // theirs: it takes their cores too, for the tiles of a grid.
        const int held = int(double(Cores()) * double(choice.Bytes) / double(kMaxDecodeBytes));
        const QImage image = calls.Decode(heif, choice, std::max(threads, held));
        const double sx = double(choice.Width) / heif.Width();
        const double sy = double(choice.Height) / heif.Height();
        return Fitted(image, place.X * sx, place.Y * sy, place.W * sx, place.H * sy, place,
                      request.Width, request.Height);
    } catch (const EHeifError& e) {
        if (e.Kind == EHeifError::Unsupported)
            Refuse(path, e.Words());
        if (e.Kind == EHeifError::Truncated)
            Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image is truncated or corrupt (%2)"),
                             format, e.Words()));
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image cannot be decoded (%2)"), format,
                         e.Words()));
    }
}

}  // namespace kalvoro
