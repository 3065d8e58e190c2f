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

#include "pictures/Geometry.h"

namespace kalvoro {

// How a row's pixels are laid out: 8 or 16 bits a channel (16 in the host's byte order), with
// or without alpha (not premultiplied).
enum class TPixels { Rgb8, Rgba8, Rgb16, Rgba16 };

// How a colour space's encoded values become linear light in sRGB's primaries: its curve per
// channel, looked up for every source pixel, and a matrix applied to the averages only, which
// is exact since averaging in linear light commutes with a linear map.
struct TLinearLight {
    std::array<const float*, 3> Curve{};  // 65536 entries each, by the 16-bit encoded value
    std::optional<std::array<float, 9>> Matrix;  // row-major, to sRGB's primaries
    std::shared_ptr<const void> Keep;            // holds the curves
};

// The linear light of a colour space (sRGB's for an invalid one); empty when Qt's description
// of it gives no matrix and curves (the caller then converts the pixels with Qt).
std::optional<TLinearLight> LinearLightOf(const QColorSpace& space);

// Averages the source rectangle (x, y, w, h) in linear light into width x height pixels of
// 3 floats, from rows given in order. Each row is reduced across first, then added into the
// destination rows it helps to make: the sums run in the same order whatever the threads.
class TAreaAverager {
  public:
    TAreaAverager(double x, double y, double w, double h, int width, int height,
                  TLinearLight light);

    // The source columns and rows the averaging reads, [first, end).
    int FirstColumn() const { return firstColumn_; }
    int EndColumn() const { return endColumn_; }
    int FirstRow() const { return firstRow_; }
    int EndRow() const { return endRow_; }

    // Pixels of columns [column, column + count) of a row; rows come in increasing order,
    // the parts of a row left to right. Columns and rows outside the rectangle are ignored.
    void Add(int row, int column, int count, const void* pixels, TPixels kind);

    // The averages in sRGB's linear light (not clamped).
    std::vector<float> Result();

  private:
    void Flush();

    TAxis across_, down_;
    int width_, height_;
    TLinearLight light_;
    int firstColumn_, endColumn_, firstRow_, endRow_;
    // For each source column from firstColumn_: its first target and its weights' place.
    std::vector<int> firstTarget_, weightsAt_;
    std::vector<float> weights_;
    std::vector<float> rowSum_;  // the current row reduced across: width_ x 3
    int row_ = -1;
    std::vector<float> out_;
};

// A file read by its own library, rows straight into an averager.
class TRowDecoder {
  public:
    virtual ~TRowDecoder() = default;
    virtual QSize Size() const = 0;
    virtual QColorSpace ColourSpace() const = 0;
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
};

// A decoder for the file when its format (Qt's name: "png", "tiff", "webp") and layout are
// ones read here; null otherwise and for a header it cannot read, which Qt then reads and
// judges. The file is read from its start.
std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice& file, const QByteArray& format);

}  // namespace kalvoro
