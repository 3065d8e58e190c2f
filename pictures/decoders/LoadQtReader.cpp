#include <QBuffer>
#include <QColorSpace>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/JpegMarkers.h"
#include "pictures/decoders/Loading.h"
#include "pictures/decoders/QtDecoded.h"

namespace kalvoro {

namespace {

// Qt's transformations: mirrored and flipped first, then a quarter turn right, as TOrientation.
TOrientation Orientation(QImageIOHandler::Transformations t) {
    return {bool(t & QImageIOHandler::TransformationMirror),
            bool(t & QImageIOHandler::TransformationFlip),
            bool(t & QImageIOHandler::TransformationRotate90)};
}

}  // namespace

TPicture LoadQtReader(const TPictureRequest& request, TFit fit, QFile& file, TFileBytes& all,
                      const TSniffed& sniffed, const TDecodeGuard& guard, TOrientation exifTurn,
                      TMessage& warning, QSize& upright) {
    const std::string& path = request.Path;
    const std::span<const uint8_t> bytes = all.Bytes;
    const std::string& formatName = sniffed.Name;
    // Only the plug-in of the format found: no other one may claim the file.
    QByteArray bmp = formatName == "BMP" ? BmpForQt(bytes) : QByteArray();
    QBuffer rewritten(&bmp);
    rewritten.open(QIODevice::ReadOnly);
    QImageReader reader(bmp.isEmpty() ? static_cast<QIODevice*>(&file) : &rewritten, sniffed.Qt);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            Refuse(path,
                   Why(QT_TRANSLATE_NOOP("Pictures", "%1 images cannot be read on this system"),
                       formatName));
        Refuse(path, Corrupt(formatName));
    }
    if (formatName == "TIFF")
        TDecodeGuard::HookTiff();
    const bool jpeg = formatName == "JPEG";
    TJpegLayout layout;
    if (jpeg) {
        layout = ReadJpegLayout(bytes);
        // libjpeg here is built for 8 bits a sample, and takes a 12-bit file for a broken one.
        if (layout.Precision != 0 && layout.Precision != 8)
            Refuse(path, Why(QT_TRANSLATE_NOOP(
                                 "Pictures", "it is a %1-bit JPEG, not read (only 8-bit JPEG is)"),
                             std::to_string(layout.Precision)));
        if (!layout.Broken.empty())
            Refuse(path, Corrupt("JPEG", layout.Broken));
    }
    QSize stored = reader.size();
    // Qt gives a top-down BMP's height as it is stored, negative; and a GIF's first frame,
    // while its reader makes every frame as large as the screen the file declares.
    if (formatName == "BMP")
        stored.setHeight(std::abs(stored.height()));
    if (formatName == "GIF" && stored.isValid())
        stored = stored.expandedTo(QSize(GifScreen(bytes).first, GifScreen(bytes).second));
    if (!stored.isValid() || stored.isEmpty() || !Whole(formatName, file, bytes))
        Refuse(path, Corrupt(formatName));
    const QImageIOHandler::Transformations qtTurn = reader.transformation();
    const TOrientation turn =
        qtTurn == QImageIOHandler::TransformationNone ? exifTurn : Orientation(qtTurn);
    const bool quarter = turn.Turn;
    upright = quarter ? stored.transposed() : stored;
    const int tw = quarter ? request.Height : request.Width;
    const int th = quarter ? request.Width : request.Height;
    TPlacement place =
        Place(stored.width(), stored.height(), tw, th, fit, StoredView(request.View, turn));

    // Only the part the fit needs, at the smallest size that still leaves two pixels to each
    // pixel of the slot: JPEG shrinks while it decodes, by 2, 4 or 8.
    QRect clip = ClipOf(place, stored);
    int shrink = 1;
    if (jpeg) {
        for (int d = 8; d > 1 && shrink == 1; d /= 2) {
            const QRect aligned(
                QPoint(clip.left() / d * d, clip.top() / d * d),
                QPoint(std::min((clip.right() + d) / d * d, stored.width() / d * d) - 1,
                       std::min((clip.bottom() + d) / d * d, stored.height() / d * d) - 1));
            if (aligned.width() / d >= 2 * place.Width &&
                aligned.height() / d >= 2 * place.Height && aligned.width() > 0 &&
                aligned.height() > 0) {
                shrink = d;
                clip = aligned;
            }
        }
    }
    const QSize decoded = clip.size() / shrink;
    std::size_t need = std::size_t(decoded.width()) * std::size_t(decoded.height()) * 4;
    if (jpeg) {
        need += layout.CoefficientBytes;
    } else {
        // Most plug-ins decode the whole image before the part is cut out, some keep two.
        const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
        need = std::size_t(stored.width()) * std::size_t(stored.height()) *
               std::size_t(std::max(depth, 32) / 8) * std::size_t(FramesHeld(formatName, bytes));
    }
    need += std::size_t(bmp.size());
    if (need > kMaxDecodeBytes)
        RefuseSize(path, stored.width(), stored.height(), need);
    if (layout.BlockPasses > kMaxJpegBlockPasses)
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures",
                                           "the JPEG image's %1 scans would take too long "
                                           "to decode (%2 blocks to decode, at most %3)"),
                         std::to_string(layout.Scans), std::to_string(layout.BlockPasses),
                         std::to_string(kMaxJpegBlockPasses)));
    if (clip != QRect(QPoint(0, 0), stored))
        reader.setClipRect(clip);
    if (shrink > 1)
        reader.setScaledSize(decoded);

    const TGifFrame frame = formatName == "GIF" ? GifFirstFrame(bytes) : TGifFrame{};
    all.Release();
    QImage image;
    {
        const TTaken taken(need);
        image = reader.read();
    }
    // Damage is judged alike in every format: what the decoder said about the pixels refuses
    // the image; about the colour profile, the profile is ignored and the pixels used.
    const TJudged judged = Judged(guard);
    const std::string& damage = judged.Damage;
    const std::string& profile = judged.Profile;
    if (image.isNull()) {
        const std::string reason = reader.errorString().toStdString();
        if (guard.Warnings().empty())
            Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image cannot be decoded: %2"),
                             formatName, reason));
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image cannot be decoded: %2 (%3)"),
                         formatName, reason, guard.Text()));
    }
    if (!damage.empty() || image.size() != decoded)
        Refuse(path, Corrupt(formatName, damage));
    // Qt's reader (seen on 6.4) fills the screen around a GIF's first frame with the
    // background colour; browsers show it empty, and so is it made here, whatever Qt fills.
    const QRect onScreen =
        QRect(frame.Left, frame.Top, frame.Width, frame.Height).translated(-clip.topLeft()) &
        image.rect();
    if (frame.Width > 0 && frame.Height > 0 && onScreen != image.rect()) {
        image.convertTo(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (!onScreen.contains(x, y))
                    line[x] = 0;
        }
    }
    // A JPEG's profile by LittleCMS, as the JPEG reader without Qt applies it: Qt's own
    // complaints about it, if any, then do not count.
    const std::optional<TLinearLight> iccLight = IccLightOf(image, layout.Icc);
    if (!profile.empty() && !iccLight) {
        image.setColorSpace(QColorSpace());
        warning = ProfileIgnoredText(path, profile);
    }

    // The fit's rectangle in the decoded pixels; JPEG's shrinking may have dropped a few
    // pixels at the right and bottom edges.
    const double scale = 1.0 / shrink;
    return Transformed(
        Fitted(image, (place.X - clip.left()) * scale, (place.Y - clip.top()) * scale,
               place.W * scale, place.H * scale, place, tw, th, iccLight ? &*iccLight : nullptr),
        turn);
}

}  // namespace kalvoro
