#include "ui/GroupBoxFrame.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QStyle>

namespace kalvoro {

namespace {

const QString FramePath =
    QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");

}  // namespace

QString GroupBoxFrameCacheKey() {
    const QFileInfo info(FramePath);
    // QPixmap::load's key in Qt 6: the path, then time, size and pixmap type as little-endian
    // nibbles.
    const auto hex = [](auto value) {
        QString text;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof value; ++i) {
            text += QLatin1Char("0123456789abcdef"[bytes[i] & 0xf]);
            text += QLatin1Char("0123456789abcdef"[bytes[i] >> 4]);
        }
        return text;
    };
    return QStringLiteral("qt_pixmap") + info.absoluteFilePath() +
           hex(static_cast<uint>(info.lastModified().toSecsSinceEpoch())) +
           hex(static_cast<quint64>(info.size())) + hex(0u);
}

QPixmap PreloadGroupBoxFrame() {
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return {};
    QImageReader reader(FramePath, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    const QPixmap pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(GroupBoxFrameCacheKey(), pixmap);
    return pixmap;
}

}  // namespace kalvoro
