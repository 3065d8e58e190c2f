#include "ui/Application.h"

#include <QFont>
#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>
#include <QWindow>
#include <algorithm>
#include <exception>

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
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // A widget window paints and flushes while it handles its exposure.
        const bool firstExposure =
            !iconSet_ && event->type() == QEvent::Expose && receiver->isWindowType();
        const bool handled = QApplication::notify(receiver, event);
        if (firstExposure && static_cast<QWindow*>(receiver)->isExposed()) {
            iconSet_ = true;
            SetApplicationIcon();
        }
        return handled;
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

QString InstalledFamily(const QString& family) {
#ifdef Q_OS_WIN
    // Windows' font database resolves its own aliases (localised names) for a request.
    return family;
#else
    // Asked for a family that is not installed, Qt first has fontconfig sort every font on the
    // system into a fallback list (FcFontSort, twice a family) and only then takes the first
    // installed substitute (Qt 6.4.2, Debian 12). Naming that substitute at once gives the same
    // font without the sorting; a Qt that tries the substitutes before the fallback list would
    // make this unneeded. The same font either way: tests/app/test_fonts.cpp.
    static const QStringList installed = QFontDatabase::families();
    // As the font database spells it: Qt keeps substitutes in lower case.
    const auto find = [](const QString& name) {
        const auto at = std::find_if(installed.begin(), installed.end(), [&](const QString& f) {
            return f.compare(name, Qt::CaseInsensitive) == 0;
        });
        return at != installed.end() ? *at : QString();
    };
    if (const QString found = find(family); !found.isEmpty())
        return found;
    for (const QString& substitute : QFont::substitutes(family)) {
        if (const QString found = find(substitute); !found.isEmpty())
            return found;
    }
    return family;
#endif
}

// Only Qt's built-in readers: a QIcon or QImage made from a file name first asks every image
// plug-in whether it reads that format, which loads all ten and their libraries (libtiff,
// libwebp, libmng, lcms2). The XPM is compiled in; the PNGs are read with the format named and
// no detection, which goes straight to the built-in reader.
QIcon ApplicationIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(QImage(kalvoro_xpm)));
    for (const int size : {16, 22, 24, 48, 64, 128, 256}) {
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

void SetApplicationIcon() {
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace kalvoro
