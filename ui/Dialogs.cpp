#include "ui/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "file/Errors.h"
#include "texts/Messages.h"
#include "ui/Language.h"

namespace kalvoro {

namespace {

QString Title() {
    return QString::fromUtf8(msg::ApplicationTitle);
}

}  // namespace

QString ErrorBoxText(const QString& message) {
    // The comparison is by UTF-16 code: "failed" gains a full stop because "d" sorts above it,
    // while text ending in "." or "!" stays as it is. The empty check comes first because back()
    // needs a character.
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

void ShowMessage(QWidget* parent, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::NoIcon, Title(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(details);
    box.exec();
}

namespace {

// A question of two buttons where Enter and Escape both take `safe`; true when `other` is
// clicked.
bool AskSafeOrOther(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                    QMessageBox::StandardButton safe, QMessageBox::StandardButton other,
                    const QString& details = {}) {
    QMessageBox box(icon, Title(), text, safe | other, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(details);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.exec();
    return box.clickedButton() == box.button(other);
}

}  // namespace

bool AskAbortIgnore(QWidget* parent, const QString& text, const QString& details) {
    return AskSafeOrOther(parent, QMessageBox::Warning, text, QMessageBox::Abort,
                          QMessageBox::Ignore, details);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    return AskSafeOrOther(parent, QMessageBox::Question, text, QMessageBox::No, QMessageBox::Yes);
}

int AskChoice(QWidget* parent, const QString& text, const QStringList& choices) {
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

TSaveAnswer AskSaveChanges(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, Title(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Save))
        return TSaveAnswer::Save;
    if (box.clickedButton() == box.button(QMessageBox::Discard))
        return TSaveAnswer::Discard;
    return TSaveAnswer::Cancel;
}

// Enter accepts here, whereas in AskYesNo it declines.
bool AskYesCancel(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::Yes | QMessageBox::Cancel,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, Title(), ErrorBoxText(message), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowException(const std::exception& error) {
    QString text = ErrorText(error);
    if (dynamic_cast<const EBackupError*>(&error) != nullptr) {
        // The error's own sentence is ended before the new paragraph is added. ShowErrorBox runs
        // ErrorBoxText again, which leaves the Russian text alone because it already ends in a
        // full stop.
        text = ErrorBoxText(text) +
               QCoreApplication::translate(
                   "kalvoro::Dialogs",
                   "\n\nКопию исходного файла сделать нельзя, поэтому файл не изменён. Если имя "
                   "файла слишком длинное, сократите его и повторите.");
    }
    // With no active window this is null, and the box opens without a parent.
    ShowErrorBox(QApplication::activeWindow(), text);
}

}  // namespace kalvoro
