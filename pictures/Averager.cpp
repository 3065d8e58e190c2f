#include "pictures/Averager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "pictures/Colour.h"

namespace kalvoro {

TLinearLight SrgbLight() {
    const float* curve = LinearOf16Bit().data();
    return {{curve, curve, curve}, std::nullopt, nullptr, nullptr};
}

int PixelBytes(TPixels kind) {
    switch (kind) {
        case TPixels::Rgb8:
            return 3;
        case TPixels::Rgba8:
        case TPixels::Cmyk8:
            return 4;
        case TPixels::Rgb16:
            return 6;
        case TPixels::Rgba16:
        case TPixels::Cmyk16:
            return 8;
    }
    return 4;
}

// ---- Averaging ----

TAreaAverager::TAreaAverager(double x, double y, double w, double h, int width, int height,
                             TLinearLight light)
    : across_{x, w / width, width},
      down_{y, h / height, height},
      width_(width),
      light_(std::move(light)),
      firstColumn_(std::max(0, across_.Sources(0).first)),
      endColumn_(across_.Sources(width - 1).second + 1),
      firstRow_(std::max(0, down_.Sources(0).first)),
      endRow_(down_.Sources(height - 1).second + 1),
      rowSum_(std::size_t(width) * 3),
      out_(std::size_t(width) * std::size_t(height) * 3, 0.0f) {
    for (int c = firstColumn_; c < endColumn_; ++c) {
        const auto [j0, j1] = across_.Targets(c);
        firstTarget_.push_back(j0);
        weightsAt_.push_back(int(weights_.size()));
        for (int j = j0; j <= j1; ++j)
            weights_.push_back(across_.Weight(c, j));
    }
    weightsAt_.push_back(int(weights_.size()));
}

namespace {

// The 16-bit encoded values of a pixel laid on black (as viewers show it), then in linear light.
template <TPixels Kind>
inline void Linear(const void* pixels, int i, const std::array<const float*, 3>& curve,
                   float* lin) {
    if constexpr (Kind == TPixels::Rgb8 || Kind == TPixels::Rgba8) {
        constexpr int n = Kind == TPixels::Rgb8 ? 3 : 4;
        const uint8_t* p = static_cast<const uint8_t*>(pixels) + std::size_t(i) * n;
        // The size test comes first, so a three-channel pixel never has a fourth byte read.
        // Multiplying by 257 maps 0..255 exactly onto 0..65535.
        if (n == 3 || p[3] == 255) {
            for (int c = 0; c < 3; ++c)
                lin[c] = curve[std::size_t(c)][p[c] * 257u];
        } else {
            // Rounded product of two 16-bit values. For value 200 and alpha 128 it is (51400 *
            // 32896 + 32767) / 65535 = 25801. The largest case, 65535 * 65535 + 32767, still fits
            // in 32 bits.
            const uint32_t a = p[3] * 257u;
            for (int c = 0; c < 3; ++c)
                lin[c] = curve[std::size_t(c)][(p[c] * 257u * a + 32767) / 65535];
        }
    } else {
        constexpr int n = Kind == TPixels::Rgb16 ? 3 : 4;
        const uint16_t* p = static_cast<const uint16_t*>(pixels) + std::size_t(i) * n;
        // Without alpha the factor 65535 makes the formula return the value unchanged.
        const uint32_t a = n == 3 ? 65535u : p[3];
        for (int c = 0; c < 3; ++c)
            lin[c] = curve[std::size_t(c)][(p[c] * a + 32767) / 65535];
    }
}

}  // namespace

template <TPixels Kind>
static void AddColumns(const void* pixels, int column, int c0, int c1, int firstColumn,
                       const std::array<const float*, 3>& curve, const std::vector<int>& first,
                       const std::vector<int>& at, const std::vector<float>& weights, float* sum) {
    for (int c = c0; c < c1; ++c) {
        float lin[3];
        Linear<Kind>(pixels, c - column, curve, lin);
        const std::size_t k = std::size_t(c - firstColumn);
        const float* w = &weights[std::size_t(at[k])];
        float* o = sum + std::size_t(first[k]) * 3;
        for (int t = 0, n = at[k + 1] - at[k]; t < n; ++t, o += 3) {
            o[0] += w[t] * lin[0];
            o[1] += w[t] * lin[1];
            o[2] += w[t] * lin[2];
        }
    }
}

void TAreaAverager::Add(int row, int column, int count, const void* pixels, TPixels kind) {
    if (row < firstRow_ || row >= endRow_)
        return;
    if (row != row_) {
        Flush();
        row_ = row;
        std::fill(rowSum_.begin(), rowSum_.end(), 0.0f);
    }
    const int c0 = std::max(column, firstColumn_), c1 = std::min(column + count, endColumn_);
    if (light_.Convert) {
        // Only the columns the averaging reads are converted.
        if (c1 <= c0)
            return;
        converted_.resize(std::size_t(c1 - c0) * 4);
        light_.Convert->ToSrgb(static_cast<const uint8_t*>(pixels) +
                                   std::size_t(c0 - column) * std::size_t(PixelBytes(kind)),
                               kind, c1 - c0, converted_.data());
        AddColumns<TPixels::Rgba16>(converted_.data(), c0, c0, c1, firstColumn_, light_.Curve,
                                    firstTarget_, weightsAt_, weights_, rowSum_.data());
        return;
    }
    switch (kind) {
        case TPixels::Rgb8:
            AddColumns<TPixels::Rgb8>(pixels, column, c0, c1, firstColumn_, light_.Curve,
                                      firstTarget_, weightsAt_, weights_, rowSum_.data());
            break;
        case TPixels::Rgba8:
            AddColumns<TPixels::Rgba8>(pixels, column, c0, c1, firstColumn_, light_.Curve,
                                       firstTarget_, weightsAt_, weights_, rowSum_.data());
            break;
        case TPixels::Rgb16:
            AddColumns<TPixels::Rgb16>(pixels, column, c0, c1, firstColumn_, light_.Curve,
                                       firstTarget_, weightsAt_, weights_, rowSum_.data());
            break;
        case TPixels::Rgba16:
            AddColumns<TPixels::Rgba16>(pixels, column, c0, c1, firstColumn_, light_.Curve,
                                        firstTarget_, weightsAt_, weights_, rowSum_.data());
            break;
        case TPixels::Cmyk8:
        case TPixels::Cmyk16:
            break;  // never without a converter
    }
}

void TAreaAverager::Flush() {
    if (row_ < 0)
        return;
    const auto [i0, i1] = down_.Targets(row_);
    for (int i = i0; i <= i1; ++i) {
        const float weight = down_.Weight(row_, i);
        if (weight <= 0)
            continue;
        float* o = &out_[std::size_t(i) * std::size_t(width_) * 3];
        for (std::size_t k = 0; k < rowSum_.size(); ++k)
            o[k] += weight * rowSum_[k];
    }
    // Marks the row as spent, so a second Flush cannot add it twice.
    row_ = -1;
}

// No later row arrives to push out the last one, so it is flushed here. The output is moved away,
// so call this once, after the final Add.
std::vector<float> TAreaAverager::Result() {
    Flush();
    if (light_.Matrix) {
        const std::array<float, 9>& m = *light_.Matrix;
        for (std::size_t p = 0; p < out_.size(); p += 3) {
            // The three averages are read before being overwritten, as each output needs them all.
            const float r = out_[p], g = out_[p + 1], b = out_[p + 2];
            out_[p] = m[0] * r + m[1] * g + m[2] * b;
            out_[p + 1] = m[3] * r + m[4] * g + m[5] * b;
            out_[p + 2] = m[6] * r + m[7] * g + m[8] * b;
        }
    }
    return std::move(out_);
}

TPicture Placed(const std::vector<float>& area, const TPlacement& place, int tw, int th) {
    // The bytes start at zero, which leaves the border black. The placement must lie within the
    // slot, since the indices below are not checked.
    TPicture picture{tw, th, std::vector<uint8_t>(std::size_t(tw) * std::size_t(th) * 3)};
    for (int y = 0; y < place.Height; ++y) {
        for (int x = 0; x < place.Width; ++x) {
            const float* in =
                &area[(std::size_t(y) * std::size_t(place.Width) + std::size_t(x)) * 3];
            // With Left = 1, Top = 1 and tw = 4, area pixel (1, 0) lands on slot pixel (2, 1), at
            // byte (4 + 2) * 3 = 18.
            uint8_t* o = &picture.Rgb[(std::size_t(y + place.Top) * std::size_t(tw) +
                                       std::size_t(x + place.Left)) *
                                      3];
            for (int c = 0; c < 3; ++c)
                o[c] = LinearToSrgb8(in[c]);
        }
    }
    return picture;
}

}  // namespace kalvoro
