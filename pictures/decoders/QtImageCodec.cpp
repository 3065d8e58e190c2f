#include "pictures/ImageCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pictures/DecodeBudget.h"
#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/DecodeGuard.h"
#include "pictures/decoders/Loading.h"
#include "pictures/decoders/QtPicture.h"
#include "pictures/decoders/RowDecode.h"
#include "pictures/decoders/Sniff.h"
#include "pictures/decoders/StoredOrientation.h"
#ifdef KALVORO_WITH_HEIF
#include "pictures/decoders/HeifImage.h"
#endif

namespace kalvoro {

namespace {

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

// One file: its format by its bytes, then the reader of that format.
TPicture LoadOne(const TPictureRequest& request, TFit fit, int threads, TMessage& warning,
                 QSize& upright) {
    const std::string& path = request.Path;
    const std::unique_ptr<QFile> file = OpenImage(path);
    const TDecodeGuard guard;  // from the first header read on
    TFileBytes all(*file);
    const std::span<const uint8_t> bytes = all.Bytes;
    const TSniffed sniffed = Sniff(bytes.first(std::min<std::size_t>(bytes.size(), 4096)));
    if (sniffed.Heif) {
#ifdef KALVORO_WITH_HEIF
        const THeifCalls& calls = HeifCalls(path);
        // By its brands as libheif's side reads them; a file cut before them keeps the sniffed
        // name.
        const std::string format = calls.Format(file->peek(64));
        return LoadHeif(request, fit, *file, all, calls, format.empty() ? sniffed.Name : format,
                        threads, upright);
#else
        Refuse(path,
               sniffed.Name == "HEIC"
                   ? Why(QT_TRANSLATE_NOOP("Pictures",
                                           "HEIC images are not supported on this "
                                           "system (no HEIC plug-in for Qt)"))
                   : Why(QT_TRANSLATE_NOOP("Pictures", "%1 images cannot be read on this system"),
                         sniffed.Name));
#endif
    }
    (void)threads;
    if (sniffed.Name.empty())
        Refuse(path,
               Why(QT_TRANSLATE_NOOP("Pictures", "the format is unknown; %1"), ReadFormats()));
    if (*sniffed.Qt == '\0')
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "the %1 format is not read; %2"),
                         sniffed.Name, ReadFormats()));
    const std::string& formatName = sniffed.Name;
    const TOrientation stored = StoredOrientation(formatName, bytes);

    if (formatName == "TGA")
        return LoadTga(request, fit, bytes, upright);

    // PNG, TIFF and WebP a row at a time through their own libraries, where they take the
    // file and its colour space has curves to linearise by (an ICC profile: LittleCMS's).
    std::string broken;
    if (const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(*file, sniffed.Qt, broken)) {
        // An ICC profile LittleCMS cannot apply leaves the pixels as they are, and says so.
        const std::optional<TIccLight>& icc = rows->Icc();
        const std::optional<TLinearLight> light =
            icc ? (icc->Light ? icc->Light : SrgbLight()) : LinearLightOf(rows->ColourSpace());
        if (light) {
            const int frames = FramesHeld(formatName, bytes);
            all.Release();
            TPicture picture = LoadRows(request, fit, *rows, *light, formatName, frames, threads,
                                        rows->OwnOrientation().value_or(stored), upright);
            JudgeWarnings(guard, path, formatName, warning);
            if (icc && !icc->Light && warning.IsEmpty())
                warning = ProfileIgnoredText(path, icc->Problem);
            return picture;
        }
        file->seek(0);
    }
    if (!broken.empty())
        Refuse(path, Corrupt(formatName, broken));

    return LoadQtReader(request, fit, *file, all, sniffed, guard, stored, warning, upright);
}

// ---- All of them ----

std::vector<TLoadedPicture> LoadWithQt(std::span<const TPictureRequest> requests, TFit fit,
                                       const TLoadWatch& watch) {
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
        if (watch.Stopped && watch.Stopped())
            return;
        try {
            QSize upright;
            results[i].Picture = LoadOne(requests[i], fit, share, results[i].Warning, upright);
            results[i].Width = upright.width();
            results[i].Height = upright.height();
        } catch (const TRefusal& refusal) {
            results[i].Error = refusal.Message;
        } catch (const std::bad_alloc&) {
            results[i].Error =
                Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "Cannot read image \"%1\": %2"),
                    requests[i].Path, Why(QT_TRANSLATE_NOOP("Pictures", "out of memory")));
        }
        if (watch.Finished)
            watch.Finished();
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
