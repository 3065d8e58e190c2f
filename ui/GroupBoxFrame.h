#pragma once
// The picture the Fusion style draws a group box's frame from, read before the first paint
// without Qt's image plug-ins.

#include <QByteArray>
#include <QImage>

namespace kalvoro {

// Puts the frame's picture into the pixmap cache under the key the style looks for, so that its
// first paint does not read it through QImageReader (whose first use asks every image plug-in,
// about 0.6 ms at the window's start). Should the key ever differ, the style reads it as before.
void PreloadGroupBoxFrame();

// A PNG of 8-bit RGBA without interlacing, the kind Qt's resources hold, as Format_ARGB32; a
// null image for any other kind (the caller then uses QImageReader) or a damaged file.
QImage ReadPlainPng(const QByteArray& png);

}  // namespace kalvoro
