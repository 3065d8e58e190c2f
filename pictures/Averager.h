#pragma once
// Area averaging in linear light fed row by row: plain C++, shared by the Qt codec and the
// JPEG reader without Qt, so that both give the same pixels.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/Geometry.h"

namespace kalvoro {

// How a row's pixels are laid out: 8 or 16 bits a channel (16 in the host's byte order), with
// or without alpha (not premultiplied). CMYK only where a converter (below) takes it.
enum class TPixels { Rgb8, Rgba8, Rgb16, Rgba16, Cmyk8, Cmyk16 };

// The bytes of one pixel of a layout.
int PixelBytes(TPixels kind);

// Pixels of a colour space no curves and matrix describe (a LUT-based profile, CMYK), each
// made 16-bit sRGB with its alpha (65535 where it has none) before it is averaged.
class TPixelConverter {
  public:
    virtual ~TPixelConverter() = default;
    virtual void ToSrgb(const void* pixels, TPixels kind, int count, uint16_t* rgba) const = 0;
};

// How a colour space's encoded values become linear light in sRGB's primaries: its curve per
// channel, looked up for every source pixel, and a matrix applied to the averages only, which
// is exact since averaging in linear light commutes with a linear map.
struct TLinearLight {
    std::array<const float*, 3> Curve{};         // 65536 entries each, by the 16-bit encoded value
    std::optional<std::array<float, 9>> Matrix;  // row-major, to sRGB's primaries
    std::shared_ptr<const void> Keep;            // holds the curves
    // When set, every pixel goes through it first and the curves are sRGB's.
    std::shared_ptr<const TPixelConverter> Convert;
};

// sRGB's own curve and no matrix: the light of an image without a colour profile.
TLinearLight SrgbLight();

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
    int width_;
    TLinearLight light_;
    int firstColumn_, endColumn_, firstRow_, endRow_;
    // For each source column from firstColumn_: its first target and its weights' place.
    std::vector<int> firstTarget_, weightsAt_;
    std::vector<float> weights_;
    std::vector<float> rowSum_;  // the current row reduced across: width_ x 3
    int row_ = -1;
    std::vector<float> out_;
    std::vector<uint16_t> converted_;  // a row's part through light_.Convert
};

// The averages (in linear light) of a placement, in sRGB, in their place in a black slot of
// tw x th pixels.
TPicture Placed(const std::vector<float>& area, const TPlacement& place, int tw, int th);

}  // namespace kalvoro
