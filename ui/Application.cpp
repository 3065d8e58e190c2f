#include "ui/Application.h"

#include <QFont>
#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>
#include <QThreadPool>
#include <QWindow>
#include <algorithm>
#include <exception>

#include "base/ThreadPlacement.h"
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
        if (!firstExposure)
            return QApplication::notify(receiver, event);
        bool handled = false;
        {
            // The raster engine hands every fill of 96 rows or more to Qt's thread pool and
            // waits for it (the instruction text's scroll bar and the radio group's frame: 29
            // hand-overs). Started on other, idle CPUs, the pool's threads take longer to wake
            // than the fills take; beside this thread they run while it waits.
            const TStayOnCpu stay;
            handled = QApplication::notify(receiver, event);
        }
        // The pool's threads made meanwhile would stay on that one CPU.
        QThreadPool::globalInstance()->waitForDone(0);
        if (static_cast<QWindow*>(receiver)->isExposed()) {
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
    // system into a fallback list (FcFontSort, twice a family: about 2 ms at the window's start)
    // and only then takes the first installed substitute. Naming that substitute at once gives
    // the same font without the sorting.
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
