#pragma once
// A TPicture as a QImage: shared by the codec module (this folder) and the window (ui/), which
// may not include each other. Header-only, so that it adds no library to either.

#include <QImage>
#include <algorithm>
#include <cstddef>

#include "pictures/Picture.h"

namespace kalvoro {

// The picture as an RGB888 image of its own (a copy, not a view of the picture's bytes).
inline QImage ToImage(const TPicture& picture) {
    QImage image(picture.Width, picture.Height, QImage::Format_RGB888);
    const std::size_t rowBytes = std::size_t(picture.Width) * 3;
    for (int y = 0; y < picture.Height; ++y) {
        std::copy_n(picture.Rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * std::size_t(y)),
                    rowBytes, image.scanLine(y));
    }
    return image;
}

}  // namespace kalvoro
