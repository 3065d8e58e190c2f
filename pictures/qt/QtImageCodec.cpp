#include "pictures/ImageCodec.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>
#include <QString>
#include <algorithm>

namespace kalvoro {

namespace {

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The size the image is scaled to before it is cut or padded; never empty, since Qt scales to
// an empty size as a null image.
QSize ScaledSize(const QSize& source, int width, int height, TFit fit) {
    const Qt::AspectRatioMode mode = fit == TFit::Crop  ? Qt::KeepAspectRatioByExpanding
                                     : fit == TFit::Pad ? Qt::KeepAspectRatio
                                                        : Qt::IgnoreAspectRatio;
    const QSize size = source.scaled(width, height, mode);
    return {std::max(size.width(), 1), std::max(size.height(), 1)};
}

TPicture LoadWithQt(const std::string& path, int width, int height, TFit fit) {
    QImageReader reader(QtPath(path));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        throw EImageError("Cannot read image \"" + path +
                          "\": " + reader.errorString().toStdString());
    }
    // Premultiplied colour is the colour laid on black, and it is what smooth scaling averages.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image = image.scaled(ScaledSize(image.size(), width, height, fit), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
    // Centred in a width x height window: a crop cuts the overflow, a pad leaves the rest
    // outside the image, which copy() fills with zero, transparent black.
    image = image.copy((image.width() - width) / 2, (image.height() - height) / 2, width, height)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);

    TPicture picture{width, height, std::vector<uint8_t>(std::size_t(width) * height * 3)};
    auto out = picture.Rgb.begin();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<uint8_t>(qRed(row[x]));
            *out++ = static_cast<uint8_t>(qGreen(row[x]));
            *out++ = static_cast<uint8_t>(qBlue(row[x]));
        }
    }
    return picture;
}

void SaveWithQt(const TPicture& picture, const std::string& path) {
    QImage image(picture.Width, picture.Height, QImage::Format_RGB888);
    const std::size_t rowBytes = std::size_t(picture.Width) * 3;
    for (int y = 0; y < picture.Height; ++y) {
        std::copy_n(picture.Rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * y), rowBytes,
                    image.scanLine(y));
    }
    QImageWriter writer(QtPath(path), "png");
    if (!writer.write(image)) {
        throw EImageError("Cannot write image \"" + path +
                          "\": " + writer.errorString().toStdString());
    }
}

}  // namespace

}  // namespace kalvoro

#if defined(__GNUC__)
#define KALVORO_EXPORT __attribute__((visibility("default")))
#else
#define KALVORO_EXPORT
#endif

extern "C" KALVORO_EXPORT const kalvoro::TImageCodec* KalvoroImageCodec() {
    static const kalvoro::TImageCodec codec{&kalvoro::LoadWithQt,
                                                 &kalvoro::SaveWithQt};
    return &codec;
}
