#include "pictures/decoders/QtDecoded.h"

#include <QByteArray>
#include <QColorSpace>
#include <QColorTransform>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "pictures/Averager.h"
#include "pictures/decoders/IccColour.h"
#include "pictures/decoders/RowDecode.h"
#include "pictures/decoders/Sniff.h"

namespace kalvoro {

// False when the file ends before its own header says it does: a GIF whose blocks or pixels
// stop short, a BMP shorter than its pixel rows or its compressed data. Qt shows what arrived
// and says nothing.
bool Whole(const std::string& format, QFile& file, std::span<const uint8_t> bytes) {
    const qint64 size = file.size();
    const auto bytesAt = [&file](qint64 at, int n) {
        file.seek(at);
        QByteArray bytes = file.read(n);
        file.seek(0);
        return bytes;
    };
    if (format == "GIF")
        return GifWhole(bytes);
    if (format != "BMP")
        return true;
    const QByteArray head = bytesAt(0, 54);
    if (head.size() < 54)
        return false;
    const auto u32 = [&head](int at) {
        return uint32_t(uint8_t(head[at])) | uint32_t(uint8_t(head[at + 1])) << 8 |
               uint32_t(uint8_t(head[at + 2])) << 16 | uint32_t(uint8_t(head[at + 3])) << 24;
    };
    if (u32(14) < 40)
        return true;  // the old OS/2 header
    const qint64 offset = u32(10), width = int32_t(u32(18)), height = int32_t(u32(22));
    const qint64 bits = uint8_t(head[28]) | uint8_t(head[29]) << 8;
    const uint32_t compression = u32(30);
    const qint64 imageSize = u32(34);
    if (compression == 1 || compression == 2) {  // run lengths, ending in "end of bitmap"
        const qint64 end = imageSize > 0 ? offset + imageSize : size;
        return end <= size && bytesAt(end - 2, 2) == QByteArray("\0\1", 2);
    }
    if (compression == 0 || compression == 3 || compression == 6)
        return offset + (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height) <= size;
    return true;
}

// Qt's reader (seen on 6.4.2) takes info headers of 12, 40, 64, 108 and 124 bytes, and bit
// fields of compression 3 only. Adobe's headers of 52 and 56 bytes are the 40-byte one with the
// colour masks (and alpha's) inside it, as the 108-byte header has them at the same places; and
// compression 6 is 3 with an alpha mask. Such a file becomes the 108-byte header, compression 3,
// the rest of it as it was. Once Qt reads them all, this goes; EveryBmpHeaderIsRead then still
// passes.
QByteArray BmpForQt(std::span<const uint8_t> bytes) {
    const auto u32 = [&bytes](std::size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    const uint32_t size = u32(14), compression = u32(30);
    const auto put32 = [](QByteArray& b, qsizetype at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = char(uint8_t(v >> (8 * k)));
    };
    if (size >= 108 && compression == 6) {
        QByteArray copy(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        put32(copy, 30, 3);
        return copy;
    }
    // The masks: inside a 52- or 56-byte header, after a 40-byte one.
    const std::size_t after = size == 40 && compression == 6 ? 16 : 0;
    if (!(size == 52 || size == 56 || after > 0) || bytes.size() < 14 + size + after)
        return {};
    QByteArray b(reinterpret_cast<const char*>(bytes.data()), 14 + 40);
    b.append(reinterpret_cast<const char*>(bytes.data()) + 54, qsizetype(size + after - 40));
    b.append(QByteArray(qsizetype(14 + 108) - b.size(), '\0'));
    put32(b, 14 + 56, 0x73524742);  // "sRGB", the colour space a 40-byte header implies
    const uint32_t grown = 108 - size - uint32_t(after);
    put32(b, 2, u32(2) + grown);
    put32(b, 10, u32(10) + grown);
    put32(b, 14, 108);
    if (compression == 6)
        put32(b, 30, 3);
    b.append(reinterpret_cast<const char*>(bytes.data()) + 14 + size + after,
             qsizetype(bytes.size() - 14 - size - after));
    return b;
}

// Averages the source rectangle (inside the image) in linear light into width x height pixels
// of 3 floats, a row at a time, in stripes of columns so that no converted copy of a row of a
// very wide image is ever whole. A profile Qt describes by matrix and curves is applied as the
// averaging goes (TLinearLight); any other is applied to each pixel by Qt.
namespace {

// 16 bits for deep images, alpha and Qt's transform; 8 for the rest.
bool Deep(const QImage& image, bool qtTransform) {
    return image.depth() > 32 || image.hasAlphaChannel() || qtTransform;
}

}  // namespace

#ifdef KALVORO_WITH_LCMS

std::optional<TLinearLight> IccLightOf(const QImage& image, std::span<const uint8_t> icc) {
    if (icc.empty())
        return std::nullopt;
    const bool grey =
        image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    return IccLight(icc, grey ? TIccPixels::Grey : TIccPixels::Rgb,
                    Deep(image, false) ? TPixels::Rgba16 : TPixels::Rgb8)
        .Light;
}

#else

std::optional<TLinearLight> IccLightOf(const QImage&, std::span<const uint8_t>) {
    return std::nullopt;
}

#endif

std::vector<float> AreaAverage(const QImage& image, double x, double y, double w, double h,
                               int width, int height, const TLinearLight* profile) {
    const QColorSpace space = image.colorSpace();
    std::optional<TLinearLight> light = profile ? *profile : LinearLightOf(space);
    std::optional<QColorTransform> toSrgb;
    if (!light) {
        toSrgb = space.transformationToColorSpace(QColorSpace::SRgb);
        light = LinearLightOf(QColorSpace());
    }
    TAreaAverager averager(x, y, w, h, width, height, *light);
    const bool deep = Deep(image, toSrgb.has_value());
    const QImage::Format format = deep ? QImage::Format_RGBA64 : QImage::Format_RGB888;
    const TPixels kind = deep ? TPixels::Rgba16 : TPixels::Rgb8;
    const int left = averager.FirstColumn(), right = std::min(averager.EndColumn(), image.width());
    const int top = averager.FirstRow(), bottom = std::min(averager.EndRow(), image.height());
    constexpr int kStripe = 4096;
    const bool whole = image.depth() >= 8 && image.colorCount() == 0;  // no palette to carry
    for (int r = top; r < bottom; ++r) {
        for (int c0 = left; c0 < right; c0 += kStripe) {
            const int n = std::min(kStripe, right - c0);
            QImage part;
            if (whole && image.format() == format) {
                part = QImage(image.constScanLine(r) + std::size_t(c0) * (image.depth() / 8), n, 1,
                              image.bytesPerLine(), image.format());
            } else if (whole) {
                part = QImage(image.constScanLine(r) + std::size_t(c0) * (image.depth() / 8), n, 1,
                              image.bytesPerLine(), image.format())
                           .convertToFormat(format);
            } else {
                part = image.copy(c0, r, n, 1).convertToFormat(format);
            }
            if (toSrgb)
                part.applyColorTransform(*toSrgb);
            averager.Add(r, c0, n, part.constScanLine(0), kind);
        }
    }
    return averager.Result();
}

}  // namespace kalvoro
