#pragma once
// What the codec's readers share on the way from a file to a slot: the decode budget, the
// refusals every format words alike, the decoders' warnings judged, the fit's part of an image
// and its averaging, and the file's bytes for the checks before decoding. One reader a file:
// TGA (LoadTga.cpp), PNG, TIFF and WebP row by row (LoadRows.cpp), HEIC and AVIF
// (LoadHeif.cpp), the rest through Qt's readers (LoadQtReader.cpp); QtImageCodec.cpp chooses.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/Message.h"
#include "pictures/DecodeBudget.h"
#include "pictures/Geometry.h"
#include "pictures/ImageCodec.h"
#include "pictures/decoders/DecodeGuard.h"
#include "pictures/decoders/Sniff.h"

namespace kalvoro {

class TRowDecoder;
struct TLinearLight;
struct THeifCalls;

// The decode budget, shared by the images this module decodes at the same time.
TDecodeBudget& Budget();

// A share of the decode budget, given back when it goes.
struct TTaken : TBudgetShare {
    explicit TTaken(std::size_t bytes) : TBudgetShare(Budget(), bytes) {}
};

// "the PNG image is truncated or corrupt", with the decoder's words when it gave any.
TMessage Corrupt(const std::string& format, const std::string& details = {});

// Refuses an image whose decoding would take more than the budget.
[[noreturn]] void RefuseSize(const std::string& path, int width, int height, std::size_t need);

// The part x, y, w, h of the image (clipped to it) averaged to the placement and laid into
// the slot of tw x th.
TPicture Fitted(const QImage& image, double x, double y, double w, double h,
                const TPlacement& place, int tw, int th, const TLinearLight* profile = nullptr);

// The part of the stored image a placement needs, in whole pixels.
QRect ClipOf(const TPlacement& place, const QSize& stored);

// The decoders' warnings split: about the pixels (damage) and about the colour profile.
struct TJudged {
    std::string Damage, Profile;
};
TJudged Judged(const TDecodeGuard& guard);

// "its colour profile is broken and was ignored", the warning given with the picture.
TMessage ProfileIgnoredText(const std::string& path, const std::string& profile);

// For a picture decoded without Qt's reader: damage refuses it; a broken profile was already
// left out by the decoder, and the person is told.
void JudgeWarnings(const TDecodeGuard& guard, const std::string& path,
                   const std::string& formatName, TMessage& warning);

// The file's bytes for the checks before decoding: mapped where the system can, else read.
struct TFileBytes {
    explicit TFileBytes(QFile& file);
    // Unmapped once checked, so that the pages walked do not count while the decoder runs.
    void Release();
    std::span<const uint8_t> Bytes;

  private:
    QFile& file_;
    uchar* mapped_ = nullptr;
    QByteArray copy_;
};

// The readers, each from the open file to the slot's picture; upright is set to the image's
// own size as shown, once it is known.
TPicture LoadTga(const TPictureRequest& request, TFit fit, std::span<const uint8_t> bytes,
                 QSize& upright);
TPicture LoadRows(const TPictureRequest& request, TFit fit, TRowDecoder& decoder,
                  const TLinearLight& light, const std::string& formatName, int frames, int threads,
                  TOrientation turn, QSize& upright);
// Releases all once the file's boxes are walked.
TPicture LoadHeif(const TPictureRequest& request, TFit fit, QFile& file, TFileBytes& all,
                  const THeifCalls& calls, const std::string& format, int threads, QSize& upright);
// Qt's reader of the sniffed format; all is released before the decoding starts. The EXIF
// orientation stored is applied where Qt's reader gives none of its own.
TPicture LoadQtReader(const TPictureRequest& request, TFit fit, QFile& file, TFileBytes& all,
                      const TSniffed& sniffed, const TDecodeGuard& guard, TOrientation exifTurn,
                      TMessage& warning, QSize& upright);

}  // namespace kalvoro
