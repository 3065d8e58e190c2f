#include "ui/Application.h"

#include <QFont>
#include <exception>

#include "texts/Messages.h"
#include "ui/Dialogs.h"

namespace kalvoro {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(msg::ApplicationTitle));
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
    return QIcon(QStringLiteral(":/kalvoro.xpm"));
}

}  // namespace kalvoro
