#pragma once
// A matrix profile's colorants (XYZ columns, D50) turned into the matrix from its linear RGB to
// linear sRGB, for the Qt-described profiles and for LittleCMS's alike.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace kalvoro {

using TMatrix = std::array<double, 9>;  // row by row

inline std::optional<TMatrix> Inverse(const TMatrix& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
                 i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (std::abs(det) < 1e-12)
        return std::nullopt;
    return TMatrix{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                   (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                   (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

// sRGB's inverse colorants times the source's: linear source RGB to linear sRGB. Empty when
// either is missing or sRGB's cannot be inverted.
inline std::optional<std::array<float, 9>> ToSrgbMatrix(const std::optional<TMatrix>& source,
                                                        const std::optional<TMatrix>& srgb) {
    const std::optional<TMatrix> fromXyz = srgb ? Inverse(*srgb) : std::nullopt;
    if (!source || !fromXyz)
        return std::nullopt;
    std::array<float, 9> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += (*fromXyz)[std::size_t(r * 3 + k)] * (*source)[std::size_t(k * 3 + c)];
            m[std::size_t(r * 3 + c)] = float(sum);
        }
    return m;
}

}  // namespace kalvoro
