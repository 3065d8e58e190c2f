#pragma once
// Images the picture tests and the HEIF sample writer make.

#include <QImage>

namespace kalvoro::testing {

inline QImage Solid(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Something in every pixel, so that a cut-off file misses real data.
inline QImage Busy(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x * x + y) & 255, (y * 11) & 255));
    return image;
}

}  // namespace kalvoro::testing
