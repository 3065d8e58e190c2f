#include "pictures/ImageCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/ShownName.h"
#include "pictures/Colour.h"
#include "pictures/DecodeBudget.h"
#include "pictures/Geometry.h"
#include "pictures/qt/RowDecode.h"
#include "qtimage/QtPicture.h"
#include "pictures/qt/CodecPlatform.h"
#include "pictures/qt/DecodeGuard.h"
#include "pictures/qt/QtDecoded.h"
#include "pictures/qt/JpegMarkers.h"
#include "pictures/qt/Sniff.h"
#include "pictures/qt/TgaImage.h"
#ifdef KALVORO_WITH_HEIF
#include "pictures/qt/HeifImage.h"
#endif

namespace kalvoro {

namespace {


// "the PNG image is truncated or corrupt", with the decoder's words when it gave any.
TMessage Corrupt(const std::string& format, const std::string& details = {}) {
    if (details.empty())
        return Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image is truncated or corrupt"), format);
    return Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image is truncated or corrupt (%2)"), format,
               details);
}


// What this build reads of the one list: Qt's formats its plug-ins have here (TGA is read by
// our own decoder), and those of libheif where it is built in.
std::vector<TImageFormat> ReadableFormats() {
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    std::vector<TImageFormat> formats;
    for (const TReadFormat& f : ReadFormatList()) {
#ifndef KALVORO_WITH_HEIF
        if (f.Heif)
            continue;
#endif
        const QByteArray qt = QByteArray::fromStdString(f.Format.Name).toLower();
        if (f.Heif || f.Format.Name == "TGA" || supported.contains(qt))
            formats.push_back(f.Format);
    }
    return formats;
}

// ---- The decode budget, shared by the images decoded at the same time ----

TDecodeBudget gBudget;

// ---- One image ----

std::string Megabytes(std::size_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
}

// Qt's transformations: mirrored and flipped first, then a quarter turn right, as TOrientation.
TOrientation Orientation(QImageIOHandler::Transformations t) {
    return {bool(t & QImageIOHandler::TransformationMirror),
            bool(t & QImageIOHandler::TransformationFlip),
            bool(t & QImageIOHandler::TransformationRotate90)};
}

TPicture Fitted(const QImage& image, double x, double y, double w, double h,
                const TPlacement& place, int tw, int th) {
    const double sx = std::max(0.0, x), sy = std::max(0.0, y);
    return Placed(AreaAverage(image, sx, sy, std::min(w, image.width() - sx),
                              std::min(h, image.height() - sy), place.Width, place.Height),
                  place, tw, th);
}

// A share of the decode budget, given back when it goes.
struct TTaken : TBudgetShare {
    explicit TTaken(std::size_t bytes) : TBudgetShare(gBudget, bytes) {}
};

[[noreturn]] void RefuseSize(const std::string& path, int width, int height, std::size_t need) {
    Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "decoding its %1 x %2 pixels would take %3 MB, "
                                                   "more than the %4 MB allowed"),
                     std::to_string(width), std::to_string(height), Megabytes(need),
                     Megabytes(kMaxDecodeBytes)));
}

#ifdef KALVORO_WITH_HEIF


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

#endif

// Whether a decoder's warning says nothing about the pixels: bytes left between two markers by
// many cameras (libjpeg), libtiff's warnings (unknown tags and the like).
bool Harmless(const TDecodeWarning& w) {
    return w.Text.find("extraneous bytes before marker") != std::string::npos ||
           (w.Category == "tiff" && !w.Error);
}

// Whether it is about the colour profile, which is then ignored while the pixels are used.
bool AboutTheProfile(const TDecodeWarning& w) {
    if (w.Category.rfind("qt.gui.icc", 0) == 0)
        return true;
    for (const char* chunk : {"iCCP", "cHRM", "gAMA", "sRGB", "ICC"})
        if (w.Text.find(chunk) != std::string::npos)
            return true;
    return false;
}

// The decoders' warnings split: about the pixels (damage) and about the colour profile.
struct TJudged {
    std::string Damage, Profile;
};
TJudged Judged(const TDecodeGuard& guard) {
    TJudged j;
    for (const TDecodeWarning& w : guard.Warnings()) {
        if (Harmless(w))
            continue;
        std::string& into = AboutTheProfile(w) ? j.Profile : j.Damage;
        into += (into.empty() ? "" : "; ") + w.Text;
    }
    return j;
}

TMessage ProfileIgnoredText(const std::string& path, const std::string& profile) {
    return Why(QT_TRANSLATE_NOOP("Pictures",
                                 "Image \"%1\": its colour profile is broken and was ignored (%2)"),
               path, profile);
}

// For a picture decoded without Qt's reader: damage refuses it; a broken profile was already
// left out by the decoder, and the person is told.
void JudgeWarnings(const TDecodeGuard& guard, const std::string& path,
                   const std::string& formatName, TMessage& warning) {
    const TJudged j = Judged(guard);
    if (!j.Damage.empty())
        Refuse(path, Corrupt(formatName, j.Damage));
    if (!j.Profile.empty())
        warning = ProfileIgnoredText(path, j.Profile);
}

// The file's bytes for the checks before decoding: mapped where the system can, else read.
struct TFileBytes {
    explicit TFileBytes(QFile& file) : file_(file) {
        const qint64 size = file.size();
        if (size > 0) {
            if (uchar* mapped = file.map(0, size)) {
                mapped_ = mapped;
                Bytes = {mapped, std::size_t(size)};
                return;
            }
            copy_ = file.readAll();
            file.seek(0);
            Bytes = {reinterpret_cast<const uint8_t*>(copy_.constData()), std::size_t(copy_.size())};
        }
    }
    // Unmapped once checked, so that the pages walked do not count while the decoder runs.
    void Release() {
        if (mapped_ != nullptr)
            file_.unmap(mapped_);
        mapped_ = nullptr;
        copy_.clear();
        Bytes = {};
    }
    std::span<const uint8_t> Bytes;

  private:
    QFile& file_;
    uchar* mapped_ = nullptr;
    QByteArray copy_;
};

// TGA, decoded here; its whole picture at once, without an orientation of its own beyond
// the row and column order TgaImage applies.
TPicture LoadTga(const TPictureRequest& request, TFit fit, std::span<const uint8_t> bytes) {
    const QSize size = TgaSize(bytes);
    const std::size_t need = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    if (need > kMaxDecodeBytes)
        RefuseSize(request.Path, size.width(), size.height(), need);
    const TTaken taken(need);
    std::string why;
    const QImage image = DecodeTga(bytes, &why);
    if (image.isNull())
        Refuse(request.Path, Corrupt("TGA", why));
    const TPlacement place =
        Place(image.width(), image.height(), request.Width, request.Height, fit, request.View);
    return Fitted(image, place.X, place.Y, place.W, place.H, place, request.Width,
                  request.Height);
}

// The part of the stored image a placement needs, in whole pixels.
QRect ClipOf(const TPlacement& place, const QSize& stored) {
    const int x0 = static_cast<int>(std::floor(place.X)),
              y0 = static_cast<int>(std::floor(place.Y));
    const QRect clip(x0, y0, static_cast<int>(std::ceil(place.X + place.W)) - x0,
                     static_cast<int>(std::ceil(place.Y + place.H)) - y0);
    return clip & QRect(QPoint(0, 0), stored);
}

// PNG, TIFF and WebP read by their own libraries, rows straight into the averaging (stored
// upright: the readers here take no turned image).
TPicture LoadRows(const TPictureRequest& request, TFit fit, TRowDecoder& decoder,
                  const TLinearLight& light, const std::string& formatName, int frames,
                  int threads) {
    const QSize stored = decoder.Size();
    const TPlacement place =
        Place(stored.width(), stored.height(), request.Width, request.Height, fit, request.View);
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
                           std::min(place.H * sy, decoded.height() - y), place.Width,
                           place.Height, light);
    std::string why;
    bool decodedWell = false;
    {
        const TTaken taken(need);
        decodedWell = decoder.Decode(clip, decoded, averager, threads, why);
    }
    if (!decodedWell)
        Refuse(request.Path, Corrupt(formatName, why));
    return Placed(averager.Result(), place, request.Width, request.Height);
}

TPicture LoadOne(const TPictureRequest& request, TFit fit, int threads, TMessage& warning) {
    const std::string& path = request.Path;
    const std::unique_ptr<QFile> file = OpenImage(path);
    const TDecodeGuard guard;  // from the first header read on
    TFileBytes all(*file);
    const std::span<const uint8_t> bytes = all.Bytes;
    const TSniffed sniffed = Sniff(bytes.first(std::min<std::size_t>(bytes.size(), 4096)));
    if (sniffed.Heif) {
#ifdef KALVORO_WITH_HEIF
        const THeifCalls& calls = HeifCalls(path);
        const QByteArray head = file->peek(64);
        return LoadHeif(request, fit, *file, calls, calls.Format(head), threads);
#else
        Refuse(path, sniffed.Name == "HEIC"
                         ? Why(QT_TRANSLATE_NOOP("Pictures", "HEIC images are not supported on this "
                                                             "system (no HEIC plug-in for Qt)"))
                         : Why(QT_TRANSLATE_NOOP("Pictures", "%1 images cannot be read on this system"),
                               sniffed.Name));
#endif
    }
    (void)threads;
    if (sniffed.Name.empty())
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the format is unknown; %1"), ReadFormats()));
    if (*sniffed.Qt == '\0')
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the %1 format is not read; %2"), sniffed.Name,
                         ReadFormats()));
    const std::string& formatName = sniffed.Name;

    if (formatName == "TGA")
        return LoadTga(request, fit, bytes);

    // PNG, TIFF and WebP a row at a time through their own libraries, where they take the
    // file and its colour space has curves to linearise by.
    if (const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(*file, sniffed.Qt)) {
        if (const std::optional<TLinearLight> light = LinearLightOf(rows->ColourSpace())) {
            const int frames = FramesHeld(formatName, bytes);
            all.Release();
            TPicture picture = LoadRows(request, fit, *rows, *light, formatName, frames, threads);
            JudgeWarnings(guard, path, formatName, warning);
            return picture;
        }
        file->seek(0);
    }

    // Only the plug-in of the format found: no other one may claim the file.
    QImageReader reader(file.get(), sniffed.Qt);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "%1 images cannot be read on this system"),
                             formatName));
        Refuse(path, Corrupt(formatName));
    }
    if (formatName == "TIFF")
        TDecodeGuard::HookTiff();
    const bool jpeg = formatName == "JPEG";
    TJpegLayout layout;
    if (jpeg) {
        layout = ReadJpegLayout(bytes);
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
    if (!stored.isValid() || stored.isEmpty() || !Whole(formatName, *file, bytes))
        Refuse(path, Corrupt(formatName));
    const TOrientation turn = Orientation(reader.transformation());
    const bool quarter = turn.Turn;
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
    if (need > kMaxDecodeBytes)
        RefuseSize(path, stored.width(), stored.height(), need);
    if (layout.BlockPasses > kMaxJpegBlockPasses)
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the JPEG image's %1 scans would take too long "
                                                       "to decode (%2 blocks to decode, at most %3)"),
                         std::to_string(layout.Scans), std::to_string(layout.BlockPasses),
                         std::to_string(kMaxJpegBlockPasses)));
    if (clip != QRect(QPoint(0, 0), stored))
        reader.setClipRect(clip);
    if (shrink > 1)
        reader.setScaledSize(decoded);

    all.Release();
    gBudget.Take(need);
    QImage image = reader.read();
    gBudget.Give(need);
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
    if (!profile.empty()) {
        image.setColorSpace(QColorSpace());
        warning = ProfileIgnoredText(path, profile);
    }

    // The fit's rectangle in the decoded pixels; JPEG's shrinking may have dropped a few
    // pixels at the right and bottom edges.
    const double scale = 1.0 / shrink;
    return Transformed(
        Fitted(image, (place.X - clip.left()) * scale, (place.Y - clip.top()) * scale,
               place.W * scale, place.H * scale, place, tw, th),
        turn);
}

// ---- All of them ----


std::vector<TLoadedPicture> LoadWithQt(std::span<const TPictureRequest> requests, TFit fit) {
    static std::once_flag setUp;
    std::call_once(setUp, [] {
        // The budget above is the limit; Qt's own is set above it so that it never refuses first.
        QImageReader::setAllocationLimit(int(kMaxDecodeBytes >> 20) + 64);
        // Qt makes its named colour spaces on first use without a lock; the decoders of the
        // threads below ask for them, so they are made here, once.
        for (const auto named : {QColorSpace::SRgb, QColorSpace::SRgbLinear, QColorSpace::AdobeRgb,
                                 QColorSpace::DisplayP3, QColorSpace::ProPhotoRgb})
            (void)QColorSpace(named).iccProfile();
    });
    std::vector<TLoadedPicture> results(requests.size());
    const std::size_t threads = std::min<std::size_t>(Cores(), requests.size());
    // The cores no other image's thread takes, for a decoder that can use more than one.
    const int share = int(std::max<std::size_t>(1, Cores() / std::max<std::size_t>(threads, 1)));
    ForEachIndex(requests.size(), threads, [&](std::size_t i) {
        try {
            results[i].Picture = LoadOne(requests[i], fit, share, results[i].Warning);
        } catch (const TRefusal& refusal) {
            results[i].Error = refusal.Message;
        } catch (const std::bad_alloc&) {
            results[i].Error =
                Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "Cannot read image \"%1\": %2"),
                    requests[i].Path, Why(QT_TRANSLATE_NOOP("Pictures", "out of memory")));
        }
    });
    return results;
}

bool EncodeWithQt(const TPicture& picture, std::vector<uint8_t>& png, std::string* why) {
    const QImage image = ToImage(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        if (why)
            *why = writer.errorString().toStdString();
        return false;
    }
    png.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

}  // namespace kalvoro

#if defined(__GNUC__)
#define KALVORO_EXPORT __attribute__((visibility("default")))
#else
#define KALVORO_EXPORT
#endif

extern "C" KALVORO_EXPORT const kalvoro::TImageCodec* KALVORO_IMAGE_CODEC_ENTRY() {
    static const kalvoro::TImageCodec codec{&kalvoro::LoadWithQt, &kalvoro::EncodeWithQt,
                                                 &kalvoro::ReadableFormats};
    return &codec;
}
