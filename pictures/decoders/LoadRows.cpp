#include <algorithm>

#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/Loading.h"
#include "pictures/decoders/RowDecode.h"

namespace kalvoro {

// PNG, TIFF and WebP read by their own libraries, rows straight into the averaging, then
// turned as the file's orientation says (TIFF's own tag, the EXIF of the others).
TPicture LoadRows(const TPictureRequest& request, TFit fit, TRowDecoder& decoder,
                  const TLinearLight& light, const std::string& formatName, int frames, int threads,
                  TOrientation turn, QSize& upright) {
    const QSize stored = decoder.Size();
    upright = turn.Turn ? stored.transposed() : stored;
    const int tw = turn.Turn ? request.Height : request.Width;
    const int th = turn.Turn ? request.Width : request.Height;
    const TPlacement place =
        Place(stored.width(), stored.height(), tw, th, fit, StoredView(request.View, turn));
    const QRect clip = decoder.Aligned(ClipOf(place, stored));
    const QSize decoded = decoder.DecodedSize(clip, 2 * place.Width, 2 * place.Height);
    // The limit stays the size of the whole image decoded, as for Qt's readers, although a few
    // rows of it are all that is held: it bounds the time too.
    const std::size_t whole =
        std::size_t(stored.width()) * std::size_t(stored.height()) * 4 * std::size_t(frames);
    if (whole > kMaxDecodeBytes)
        RefuseSize(request.Path, stored.width(), stored.height(), whole);
    const std::size_t need = decoder.Bytes(clip, decoded);
    if (need > kMaxDecodeBytes)
        RefuseSize(request.Path, stored.width(), stored.height(), need);
    const double sx = double(decoded.width()) / clip.width(),
                 sy = double(decoded.height()) / clip.height();
    const double x = std::max(0.0, (place.X - clip.left()) * sx),
                 y = std::max(0.0, (place.Y - clip.top()) * sy);
    TAreaAverager averager(x, y, std::min(place.W * sx, decoded.width() - x),
                           std::min(place.H * sy, decoded.height() - y), place.Width, place.Height,
                           light);
    std::string why;
    bool decodedWell = false;
    {
        const TTaken taken(need);
        decodedWell = decoder.Decode(clip, decoded, averager, threads, why);
    }
    if (!decodedWell)
        Refuse(request.Path, Corrupt(formatName, why));
    return Transformed(Placed(averager.Result(), place, tw, th), turn);
}

}  // namespace kalvoro
