/*
 * Decodes one narrow kind of PNG by hand and stores the Fusion group box picture in QPixmapCache.
 * PreloadGroupBoxFrame reads the resource, tries ReadPlainPng, falls back on QImageReader, and
 * inserts the result under a key it builds itself. ReadPlainPng walks the chunks once to gather
 * size and compressed data, then inflates them and undoes the row filters through Predicted. The
 * preload makes a QPixmap, so the GUI application must exist first.
 */
#include "ui/GroupBoxFrame.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kalvoro {

namespace {

// Needs four readable bytes at the pointer. Each byte is widened before its shift, so one of 0x80
// or more cannot run into an int's sign bit; 00 00 01 02 gives 258.
quint32 BigEndian32(const uchar* at) {
    return quint32{at[0]} << 24 | quint32{at[1]} << 16 | quint32{at[2]} << 8 | at[3];
}

// The PNG filters, undone for one byte: a is the byte to the left, b the one above, c above left.
int Predicted(uchar filter, int a, int b, int c) {
    switch (filter) {
    case 1:
        return a;
    case 2:
        return b;
    case 3:
        return (a + b) / 2;
    case 4: {
        // Distances from the estimate a + b - c to a, b and c, with the sums shortened. For a =
        // 10, b = 20, c = 12 they are 8, 2 and 6, so b is taken; ties go to a, then b.
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default:
        return 0;
    }
}

}  // namespace

QImage ReadPlainPng(const QByteArray& png) {
    const auto* data = reinterpret_cast<const uchar*>(png.constData());
    if (png.size() < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0)
        return {};
    quint32 width = 0, height = 0, dotsX = 0, dotsY = 0;
    QByteArray compressed;
    bool ended = false;
    for (qsizetype at = 8; !ended && at + 12 <= png.size();) {
        const quint32 length = BigEndian32(data + at);
        // A chunk takes 12 bytes besides its body, and the loop condition keeps this subtraction
        // from going below zero.
        if (length > quint32(png.size() - at - 12))
            return {};
        const QByteArrayView type(png.constData() + at + 4, 4);
        const uchar* body = data + at + 8;
        // A chunk type not named here is skipped if its first letter is lower case (bit 0x20 set,
        // as in tEXt) and refuses the file if it is a capital, as in PLTE.
        if (type == "IHDR") {
            // 8 bits a channel, RGBA, deflate, adaptive filters, no interlacing.
            if (length != 13 || body[8] != 8 || body[9] != 6 || body[10] != 0 || body[11] != 0 ||
                body[12] != 0)
                return {};
            width = BigEndian32(body);
            height = BigEndian32(body + 4);
        } else if (type == "IDAT") {
            compressed.append(reinterpret_cast<const char*>(body), length);
        } else if (type == "pHYs") {
            // Unit 1 is the metre. With another unit the dots stay 0 and the image keeps its
            // default density.
            if (length == 9 && body[8] == 1) {
                dotsX = BigEndian32(body);
                dotsY = BigEndian32(body + 4);
            }
        } else if (type == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            // A critical chunk this reader does not know (a palette, say).
            return {};
        }
        at += 12 + qsizetype{length};
    }
    // Checked before the sizes are computed: at 4096 by 4096 the raw data is 67,112,960 bytes,
    // which fits the 32-bit length given to qUncompress.
    if (!ended || width == 0 || height == 0 || width > 4096 || height > 4096)
        return {};
    const qsizetype stride = 4 * qsizetype{width};
    // Each row is led by its filter byte: 2 by 3 pixels make a stride of 8 and a size of 27.
    const qsizetype size = (stride + 1) * qsizetype{height};
    // qUncompress wants the size it is to give first, in four big-endian bytes.
    QByteArray framed(4, '\0');
    for (int i = 0; i < 4; ++i)
        framed[i] = char(quint32(size) >> (24 - 8 * i));
    const QByteArray raw = qUncompress(framed + compressed);
    // qUncompress returns an empty array on failure, so this test covers broken data as well as a
    // wrong length.
    if (raw.size() != size)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // The first row is predicted from a row of zeros.
    std::vector<uchar> above(static_cast<std::size_t>(stride), 0);
    std::vector<uchar> row(static_cast<std::size_t>(stride));
    const auto* in = reinterpret_cast<const uchar*>(raw.constData());
    for (int y = 0; y < int(height); ++y, in += stride + 1) {
        const uchar filter = in[0];
        if (filter > 4)
            return {};
        for (qsizetype i = 0; i < stride; ++i) {
            // Four bytes back is the same channel of the pixel to the left, already undone in this
            // row; the first pixel has zeros there.
            const int a = i >= 4 ? row[i - 4] : 0, c = i >= 4 ? above[i - 4] : 0;
            // The sum wraps at 256, as the filters require: 200 + 100 gives 44.
            row[i] = uchar(in[1 + i] + Predicted(filter, a, above[i], c));
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (quint32 x = 0; x < width; ++x)
            out[x] = qRgba(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
        above.swap(row);
    }
    if (dotsX > 0 && dotsY > 0) {
        image.setDotsPerMeterX(int(dotsX));
        image.setDotsPerMeterY(int(dotsY));
    }
    return image;
}

void PreloadGroupBoxFrame() {
    const QFileInfo info(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QImage image = ReadPlainPng(file.readAll());
    if (image.isNull()) {
        QImageReader reader(info.filePath(), "png");
        // Without detection the reader goes by the format name given above.
        reader.setAutoDetectImageFormat(false);
        image = reader.read();
    }
    if (image.isNull())
        return;
    // QPixmap::load's key in Qt 6: the path, then time, size and pixmap type as little-endian
    // nibbles.
    const auto hex = [](auto value) {
        // Low nibble first within each byte: the uint 0x1a becomes "a1000000".
        QString text;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof value; ++i) {
            text += QLatin1Char("0123456789abcdef"[bytes[i] & 0xf]);
            text += QLatin1Char("0123456789abcdef"[bytes[i] >> 4]);
        }
        return text;
    };
    // The integer types set the key's length (8, 16 and 8 digits), so changing a cast changes the
    // key and the style no longer finds the picture.
    const QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath() +
                        hex(static_cast<uint>(info.lastModified().toSecsSinceEpoch())) +
                        hex(static_cast<quint64>(info.size())) + hex(0u);
    QPixmapCache::insert(key, QPixmap::fromImage(image));
}

}  // namespace kalvoro
