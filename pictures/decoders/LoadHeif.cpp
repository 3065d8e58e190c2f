#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/HeifImage.h"
#include "pictures/decoders/HeifItems.h"
#include "pictures/decoders/Loading.h"

namespace kalvoro {

namespace {

// What libheif holds at the peak: the image's planes and its RGBA copy (libheif's own count,
// for the sides its header gives) or as many for the canvas a grid declares; and for a
// derived image what each tile decoded at the same time holds, as many threads as fit beside
// the rest within the budget (one a core at most), and so many threads it is given.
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
        // A tile being decoded holds the decoder's own frame and its threads' share (dav1d's
        // grows with the cores it runs on), the planes copied out of it and the tile converted
        // before it is pasted in: with libheif 1.15 and dav1d 1.0, each tile of 800 x 750 on
        // 15 cores raised the peak by 9 MB at 8 bits, 20 MB at 12, where its planes are 1.8 MB
        // and 3.6 MB. Three times the image's bytes a pixel covers both.
        const double tile = double(cost.LargestTile) * 3 * perPixel;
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
// slot: two to each, as for JPEG's reduced decoding; when the walk refuses the thumbnail or it
// does not decode (or not at its header's size), the image itself is decoded instead. The image
// chosen is walked down to its coded images first (HeifItems): what libheif will make of them
// is counted, or refused, before it decodes any.
TPicture LoadHeif(const TPictureRequest& request, TFit fit, QFile& file, TFileBytes& all,
                  const THeifCalls& calls, const std::string& format, int threads, QSize& upright) {
    const std::string& path = request.Path;
    // What is not a photo read here is named as what it is, whatever libheif would say of it.
    if (const TMessage why = HeifLayoutRefusal(all.Bytes); !why.IsEmpty())
        Refuse(path, why);
    try {
        const std::unique_ptr<THeifFile, void (*)(THeifFile*)> opened(calls.Open(file, format),
                                                                      calls.Close);
        const THeifFile& heif = *opened;
        QSize shown(heif.Width(), heif.Height());  // libheif turns it as the file says
        upright = shown;
        TPlacement place =
            Place(shown.width(), shown.height(), request.Width, request.Height, fit, request.View);
        const THeifFile::TChoice whole =
            calls.Choose(heif, place.W, place.H, std::numeric_limits<int>::max(),
                         std::numeric_limits<int>::max());
        THeifFile::TChoice choice =
            calls.Choose(heif, place.W, place.H, 2 * place.Width, 2 * place.Height);
        const THeifCost wholeCost = HeifCost(all.Bytes, 0);
        THeifCost cost = choice.Thumbnail ? HeifCost(all.Bytes, choice.Id) : wholeCost;
        if (choice.Thumbnail && !cost.Refusal.IsEmpty()) {
            choice = whole;
            cost = wholeCost;
        }
        all.Release();
        const auto decode = [&](const THeifFile::TChoice& chosen, const THeifCost& counted) {
            if (!counted.Refusal.IsEmpty())
                Refuse(path, counted.Refusal);
            const TNeed need = Need(chosen, counted);
            if (need.Bytes > kMaxDecodeBytes)
                RefuseSize(path, chosen.Width, chosen.Height, need.Bytes);
            const TTaken taken(need.Bytes);
            // While it holds this share of the budget, as many other large decodes wait for
            // theirs: it takes their cores too, for the tiles of a grid.
            const int held = int(double(Cores()) * double(need.Bytes) / double(kMaxDecodeBytes));
            return calls.Decode(heif, chosen, std::min(std::max(threads, held), need.Threads));
        };
        QImage image;
        try {
            image = decode(choice, cost);
        } catch (const EHeifError&) {
            // Whatever keeps a thumbnail from decoding (another size than its header's, a
            // coding libheif has no decoder for), the image itself may still decode.
            if (!choice.Thumbnail)
                throw;
            choice = whole;
            image = decode(choice, wholeCost);
        }
        // Turned a quarter more than its handle said (libheif 1.15: THeifFile::Decode).
        if (image.width() != image.height() && image.width() == choice.Height &&
            image.height() == choice.Width) {
            shown.transpose();
            std::swap(choice.Width, choice.Height);
            place = Place(shown.width(), shown.height(), request.Width, request.Height, fit,
                          request.View);
        }
        upright = shown;
        const double sx = double(choice.Width) / shown.width();
        const double sy = double(choice.Height) / shown.height();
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
