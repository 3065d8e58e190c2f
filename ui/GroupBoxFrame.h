#pragma once
// The picture the Fusion style draws a group box's frame from, read before the first paint
// with its format named.

#include <QPixmap>
#include <QString>

namespace kalvoro {

// Under the Fusion style, reads the frame's picture through QImageReader with its format named
// and puts it into the pixmap cache under the key QPixmap::load looks for, so that the style's
// first paint takes it from there. The style loads it by file name, which first asks every image
// plug-in whether it reads the file and so loads them all with their libraries (Qt 6.4.2,
// Debian 12). Should a later Qt form the key differently, the style reads the picture as
// before; a style that named the format itself would make this unneeded. Returns the picture
// put into the cache; a null one under any other style, which does not draw it.
QPixmap PreloadGroupBoxFrame();

// The key QPixmap::load keeps the frame's picture under in the pixmap cache.
QString GroupBoxFrameCacheKey();

}  // namespace kalvoro
