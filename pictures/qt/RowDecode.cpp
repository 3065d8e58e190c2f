#include "pictures/qt/RowDecode.h"

#include <QColorTransform>
#include <QImage>
#include <QRgba64>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "pictures/Colour.h"
#include "pictures/qt/RowDecoders.h"

namespace kalvoro {

// ---- Linear light ----

namespace {

using TMatrix = std::array<double, 9>;

uint32_t Be32(const QByteArray& b, qsizetype at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// The columns rXYZ, gXYZ, bXYZ of a matrix-and-curves ICC profile (in its D50 connection
// space), as Qt too converts through them.
std::optional<TMatrix> IccToXyz(const QByteArray& icc) {
    if (icc.size() < 132)
        return std::nullopt;
    const uint32_t count = Be32(icc, 128);
    TMatrix m{};
    int found = 0;
    for (uint32_t t = 0; t < count && 132 + 12 * qsizetype(t) + 12 <= icc.size(); ++t) {
        const qsizetype entry = 132 + 12 * qsizetype(t);
        const QByteArray sig = icc.mid(entry, 4);
        const int column = sig == "rXYZ" ? 0 : sig == "gXYZ" ? 1 : sig == "bXYZ" ? 2 : -1;
        if (column < 0)
            continue;
        const qsizetype at = Be32(icc, entry + 4);
        if (at < 0 || at + 20 > icc.size() || icc.mid(at, 4) != "XYZ ")
            return std::nullopt;
        for (int k = 0; k < 3; ++k)
            m[std::size_t(k * 3 + column)] = int32_t(Be32(icc, at + 8 + 4 * k)) / 65536.0;
        ++found;
    }
    if (found != 3)
        return std::nullopt;
    return m;
}

std::optional<TMatrix> Inverse(const TMatrix& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
                 i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (std::abs(det) < 1e-12)
        return std::nullopt;
    return TMatrix{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                   (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                   (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

TLinearLight SrgbLight() {
    const float* curve = LinearOf16Bit().data();
    return {{curve, curve, curve}, std::nullopt, nullptr};
}

struct TCachedLight {
    QColorSpace Space;
    std::optional<TLinearLight> Light;
};

// Photos of one camera share their profile: made once each.
std::optional<TLinearLight> MakeLight(const QColorSpace& space) {
    const QColorSpace linear = space.withTransferFunction(QColorSpace::TransferFunction::Linear);
    const std::optional<TMatrix> source = IccToXyz(space.iccProfile());
    const std::optional<TMatrix> srgb = IccToXyz(QColorSpace(QColorSpace::SRgb).iccProfile());
    const std::optional<TMatrix> fromXyz = srgb ? Inverse(*srgb) : std::nullopt;
    if (!linear.isValid() || !source || !fromXyz)
        return std::nullopt;
    std::array<float, 9> matrix{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += (*fromXyz)[std::size_t(r * 3 + k)] * (*source)[std::size_t(k * 3 + c)];
            matrix[std::size_t(r * 3 + c)] = float(sum);
        }
    // The curves, by Qt: every 16-bit grey through the space's own transfer to linear.
    QImage greys(256, 256, QImage::Format_RGBA64);
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(greys.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            const auto v = quint16(y * 256 + x);
            line[x] = QRgba64::fromRgba64(v, v, v, 65535);
        }
    }
    greys.applyColorTransform(space.transformationToColorSpace(linear));
    auto tables = std::make_shared<std::vector<float>>(3 * 65536);
    for (int y = 0; y < 256; ++y) {
        const auto* line = reinterpret_cast<const QRgba64*>(greys.constScanLine(y));
        for (int x = 0; x < 256; ++x) {
            const std::size_t i = std::size_t(y * 256 + x);
            (*tables)[i] = line[x].red() / 65535.0f;
            (*tables)[65536 + i] = line[x].green() / 65535.0f;
            (*tables)[2 * 65536 + i] = line[x].blue() / 65535.0f;
        }
    }
    const float* t = tables->data();
    return TLinearLight{{t, t + 65536, t + 2 * 65536}, matrix, tables};
}

}  // namespace

std::optional<TLinearLight> LinearLightOf(const QColorSpace& space) {
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return SrgbLight();
    static std::mutex mutex;
    static std::vector<TCachedLight> cache;
    const std::lock_guard lock(mutex);
    for (const TCachedLight& c : cache)
        if (c.Space == space)
            return c.Light;
    if (cache.size() >= 8)
        cache.erase(cache.begin());
    cache.push_back({space, MakeLight(space)});
    return cache.back().Light;
}

// ---- Averaging ----

TAreaAverager::TAreaAverager(double x, double y, double w, double h, int width, int height,
                             TLinearLight light)
    : across_{x, w / width, width}, down_{y, h / height, height}, width_(width),
      height_(height), light_(std::move(light)),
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
        if (n == 3 || p[3] == 255) {
            for (int c = 0; c < 3; ++c)
                lin[c] = curve[std::size_t(c)][p[c] * 257u];
        } else {
            const uint32_t a = p[3] * 257u;
            for (int c = 0; c < 3; ++c)
                lin[c] = curve[std::size_t(c)][(p[c] * 257u * a + 32767) / 65535];
        }
    } else {
        constexpr int n = Kind == TPixels::Rgb16 ? 3 : 4;
        const uint16_t* p = static_cast<const uint16_t*>(pixels) + std::size_t(i) * n;
        const uint32_t a = n == 3 ? 65535u : p[3];
        for (int c = 0; c < 3; ++c)
            lin[c] = curve[std::size_t(c)][(p[c] * a + 32767) / 65535];
    }
}

}  // namespace

template <TPixels Kind>
static void AddColumns(const void* pixels, int column, int c0, int c1, int firstColumn,
                       const std::array<const float*, 3>& curve, const std::vector<int>& first,
                       const std::vector<int>& at, const std::vector<float>& weights,
                       float* sum) {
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
    row_ = -1;
}

std::vector<float> TAreaAverager::Result() {
    Flush();
    if (light_.Matrix) {
        const std::array<float, 9>& m = *light_.Matrix;
        for (std::size_t p = 0; p < out_.size(); p += 3) {
            const float r = out_[p], g = out_[p + 1], b = out_[p + 2];
            out_[p] = m[0] * r + m[1] * g + m[2] * b;
            out_[p + 1] = m[3] * r + m[4] * g + m[5] * b;
            out_[p + 2] = m[6] * r + m[7] * g + m[8] * b;
        }
    }
    return std::move(out_);
}

QSize TRowDecoder::DecodedSize(const QRect& clip, int, int) const {
    return clip.size();
}

QRect TRowDecoder::Aligned(const QRect& clip) const {
    return clip;
}

#ifdef KALVORO_WITH_ROW_DECODE

std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice& file, const QByteArray& format) {
    file.seek(0);
    std::unique_ptr<TRowDecoder> decoder;
    if (format == "png")
        decoder = OpenPngRows(file);
    else if (format == "tiff")
        decoder = OpenTiffRows(file);
    else if (format == "webp")
        decoder = OpenWebpRows(file);
    if (decoder == nullptr)
        file.seek(0);
    return decoder;
}

#else

std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice&, const QByteArray&) {
    return nullptr;
}

#endif

}  // namespace kalvoro
