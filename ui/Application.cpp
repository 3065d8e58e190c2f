#include "ui/Application.h"

#include <QFont>
#include <QImageReader>
#include <QPixmap>
#include <QThread>
#include <algorithm>
#include <exception>
#include <future>
#include <vector>

#include "texts/Messages.h"
#include "ui/Dialogs.h"
#include "ui/kalvoro.xpm"

namespace kalvoro {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(msg::ApplicationTitle));
    setApplicationVersion(QStringLiteral(KALVORO_VERSION));
    // Names the desktop entry: a Wayland compositor shows the window with its icon and name.
    setDesktopFileName(QStringLiteral(KALVORO_APP_ID));
    RegisterFontSubstitutes();
    setWindowIcon(ApplicationIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

void RegisterFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
}

// Only Qt's built-in readers: a QIcon or QImage made from a file name first asks every image
// plug-in whether it reads that format, which loads all ten and their libraries (libtiff,
// libwebp, libmng, lcms2) before the window's first paint. The XPM is compiled in; the PNGs are
// read with the format named and no detection, which goes straight to the built-in reader.
namespace {

// The XPM, then the PNGs; QImage, unlike QPixmap, may be made on any thread.
std::vector<QImage> DecodeIconImages() {
    std::vector<QImage> images{QImage(kalvoro_xpm)};
    for (const int size : {16, 22, 24, 48, 64, 128, 256}) {
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        images.push_back(reader.read());
    }
    return images;
}

std::future<std::vector<QImage>>& PendingIcon() {
    static std::future<std::vector<QImage>> pending;
    return pending;
}

}  // namespace

void StartDecodingIcon() {
    // Qt takes the first thread that asks for its thread data as the main thread.
    (void)QThread::currentThread();
    PendingIcon() = std::async(std::launch::async, DecodeIconImages);
}

QIcon ApplicationIcon() {
    std::future<std::vector<QImage>>& pending = PendingIcon();
    std::vector<QImage> images = pending.valid() ? pending.get() : DecodeIconImages();
    if (std::any_of(images.begin(), images.end(), [](const QImage& i) { return i.isNull(); }))
        images = DecodeIconImages();
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace kalvoro
