#include "pictures/decoders/CodecPlatform.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <thread>

#ifdef KALVORO_WITH_HEIF
#include "pictures/decoders/HeifImage.h"
#endif

namespace kalvoro {

std::unique_ptr<QFile> OpenImage(const std::string& path) {
    const QString name = QString::fromUtf8(path.data(), qsizetype(path.size()));
    const QFileInfo info(name);
    if (!info.exists())
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "No such file")));
    if (!info.isFile())
        Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures", "it is not a regular file")));
    auto file = std::make_unique<QFile>(name);
    if (!file->open(QIODevice::ReadOnly))
        Refuse(path, file->errorString().toStdString());
    return file;
}

#ifdef KALVORO_WITH_HEIF

// Windows builds link libheif in.
const THeifCalls& HeifCalls(const std::string&) {
    return LinkedHeifCalls();
}

#endif

}  // namespace kalvoro
