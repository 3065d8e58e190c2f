#pragma once
// Area averaging in linear light fed row by row, and PNG, TIFF and WebP decoded by their own
// libraries row by row straight into it, in the file's 8 (or 16) bits: no full-resolution copy
// of the image is ever made, so that a small share of the decode budget is enough for each.

#include <QColorSpace>
#include <QIODevice>
#include <QRect>
#include <QSize>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictures/Averager.h"
#include "pictures/Geometry.h"
#include "pictures/decoders/IccColour.h"

namespace kalvoro {

// The linear light of a colour space (sRGB's for an invalid one); empty when Qt's description
// of it gives no matrix and curves (the caller then converts the pixels with Qt).
std::optional<TLinearLight> LinearLightOf(const QColorSpace& space);

// A file read by its own library, rows straight into an averager.
class TRowDecoder {
  public:
    virtual ~TRowDecoder() = default;
    virtual QSize Size() const = 0;
    // The file's colour space when it holds no ICC profile (or one that a cICP chunk
    // overrides); an ICC profile is LittleCMS's, below.
    virtual QColorSpace ColourSpace() const = 0;
    // The light of the file's ICC profile, when that is what its colours are in.
    const std::optional<TIccLight>& Icc() const { return icc_; }
    // The orientation the format itself stores (TIFF's tag), applied in place of any other.
    virtual std::optional<TOrientation> OwnOrientation() const { return std::nullopt; }
    // The clip grown to what the decoder can cut out.
    virtual QRect Aligned(const QRect& clip) const;
    // The size the clip is decoded at: its own, or for WebP, which scales while it decodes,
    // the smallest with at least (minWidth, minHeight) pixels that an eighth, a quarter or a
    // half of it gives, as for JPEG.
    virtual QSize DecodedSize(const QRect& clip, int minWidth, int minHeight) const;
    // The memory the decoding takes at most.
    virtual std::size_t Bytes(const QRect& clip, const QSize& decoded) const = 0;
    // Decodes the clip at the given size into the averager, rows numbered from the clip's
    // top and columns from its left; false, with why, when the file is damaged.
    virtual bool Decode(const QRect& clip, const QSize& decoded, TAreaAverager& averager,
                        int threads, std::string& why) = 0;

  protected:
    std::optional<TIccLight> icc_;
};

// A decoder for the file when its format (Qt's name: "png", "tiff", "webp") and layout are
// ones read here; null otherwise and for a header it cannot read, which Qt then reads and
// judges. The file is read from its start. A header its library finds broken gives null with
// the library's words in broken: Qt's reader would print them on the terminal (its PNG
// reader leaves libpng's errors to libpng, which prints them to stderr). A PNG header libpng
// would refuse is refused so also where there are no row decoders (Windows; PngHeader.h).
std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice& file, const QByteArray& format,
                                            std::string& broken);

}  // namespace kalvoro
