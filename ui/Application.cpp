#include "ui/Application.h"

#include <QFont>
#include <exception>

#include "texts/Messages.h"
#include "ui/Dialogs.h"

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

QIcon ApplicationIcon() {
    QIcon icon(QStringLiteral(":/kalvoro.xpm"));
    for (const int size : {16, 22, 24, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace kalvoro
