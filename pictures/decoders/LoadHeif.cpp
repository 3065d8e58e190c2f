#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/HeifImage.h"
#include "pictures/decoders/HeifItems.h"
#include "pictures/decoders/Loading.h"

namespace kalvoro {

namespace {

// What libheif holds at the peak: the image's planes and its RGBA copy (libheif's own count,
// for the sides its header gives) or as many for the canvas a grid declares; and for a
// derived image the planes of the tiles decoded at the same time, as many threads as fit
// beside the rest within the budget (one a core at most), and so many threads it is given.
struct TNeed {
    std::size_t Bytes = 0;
    int Threads = std::numeric_limits<int>::max();
};

TNeed Need(const THeifFile::TChoice& choice, const THeifCost& cost) {
    const double pixels = double(choice.Width) * double(choice.Height);
    const double perPixel = pixels > 0 ? double(choice.Bytes) / pixels : 8;
    const double planes = std::max(1.0, perPixel - 4);
    double need = std::max(double(choice.Bytes), perPixel * double(cost.Pixels));
    TNeed result;
    if (cost.Derived) {
        const double tile = double(cost.LargestTile) * planes;
        const double most =
            double(std::max<std::size_t>(1, std::min<std::size_t>(cost.Tiles, Cores())));
        const double room = double(kMaxDecodeBytes) - need;
        const double atOnce =
            tile > 0 && room > 0 ? std::clamp(std::floor(room / tile), 1.0, most) : 1;
        result.Threads = int(atOnce);
        // All tiles' planes bound the time, as the whole image does for the other formats.
        need = std::max(need + atOnce * tile, double(cost.TilePixels) * planes);
    }
    result.Bytes = need >= double(std::numeric_limits<std::size_t>::max() / 2)
                       ? std::numeric_limits<std::size_t>::max() / 2
                       : std::size_t(need);
    return result;
}

}  // namespace

// HEIC and AVIF through libheif, which turns the image as the file says: no EXIF turn on top.
// An embedded thumbnail is decoded instead of the image when it has enough pixels for the
// slot: two to each, as for JPEG's reduced decoding. The image chosen is walked down to its
// coded images first (HeifItems): what libheif will make of them is counted, or refused,
// before it decodes any.
TPicture LoadHeif(const TPictureRequest& request, TFit fit, QFile& file, TFileBytes& all,
                  const THeifCalls& calls, const std::string& format, int threads, QSize& upright) {
    const std::string& path = request.Path;
    try {
        const std::unique_ptr<THeifFile, void (*)(THeifFile*)> opened(calls.Open(file, format),
                                                                      calls.Close);
        const THeifFile& heif = *opened;
        upright = QSize(heif.Width(), heif.Height());  // libheif turns it as the file says
        const TPlacement place =
            Place(heif.Width(), heif.Height(), request.Width, request.Height, fit, request.View);
        const THeifFile::TChoice choice =
            calls.Choose(heif, place.W, place.H, 2 * place.Width, 2 * place.Height);
        const THeifCost cost = HeifCost(all.Bytes, choice.Thumbnail ? choice.Id : 0);
        all.Release();
        if (!cost.Refusal.IsEmpty())
            Refuse(path, cost.Refusal);
        const TNeed need = Need(choice, cost);
        if (need.Bytes > kMaxDecodeBytes)
            RefuseSize(path, choice.Width, choice.Height, need.Bytes);
        const TTaken taken(need.Bytes);
        // While it holds this share of the budget, as many other large decodes wait for
        // theirs: it takes their cores too, for the tiles of a grid.
        const int held = int(double(Cores()) * double(need.Bytes) / double(kMaxDecodeBytes));
        const QImage image =
            calls.Decode(heif, choice, std::min(std::max(threads, held), need.Threads));
        const double sx = double(choice.Width) / heif.Width();
        const double sy = double(choice.Height) / heif.Height();
        return Fitted(image, place.X * sx, place.Y * sy, place.W * sx, place.H * sy, place,
                      request.Width, request.Height);
    } catch (const EHeifError& e) {
        if (e.Kind == EHeifError::Unsupported)
            Refuse(path, e.Words());
        // libheif 1.23 stops some files that the walk refuses (a chain of thousands of grids)
        // at a limit of its own first: the walk's reason is the one a person can act on.
        if (e.Kind == EHeifError::Limit) {
            if (!all.Bytes.empty()) {
                const THeifCost cost = HeifCost(all.Bytes, 0);
                if (!cost.Refusal.IsEmpty())
                    Refuse(path, cost.Refusal);
            }
            Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures",
                                               "the %1 image is larger or more complex "
                                               "than libheif reads (%2)"),
                             format, e.Words()));
        }
        if (e.Kind == EHeifError::Truncated)
            Refuse(path,
                   Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image is truncated or corrupt (%2)"),
                       format, e.Words()));
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image cannot be decoded (%2)"),
                         format, e.Words()));
    }
}

}  // namespace kalvoro
