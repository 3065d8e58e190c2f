#pragma once
// The message boxes of the window, all titled with the application's title, and the default
// error box that every handler's failure ends up in.

#include <QString>
#include <QStringList>
#include <exception>

class QWidget;

namespace kalvoro {

// The error box's text: a final "." is added when the last character sorts after ".".
QString ErrorBoxText(const QString& message);

// One OK button, no icon. details, when given, follow the text in the box (its informative
// text): the system's own message stays as it is, and what the window adds comes after it.
void ShowMessage(QWidget* parent, const QString& text, const QString& details = {});

// Warning icon with exactly Abort and Ignore. True only when Ignore was pressed; closing the
// box counts as Abort.
bool AskAbortIgnore(QWidget* parent, const QString& text, const QString& details = {});

// Question icon with Yes and No, No the default. True only when Yes was pressed.
bool AskYesNo(QWidget* parent, const QString& text);

// Question icon with buttons in the window's own words, in order, and Cancel (the default and the
// escape); the index of the button pressed among `choices`, -1 for Cancel or a closed box.
int AskChoice(QWidget* parent, const QString& text, const QStringList& choices);

enum class TSaveAnswer { Save, Discard, Cancel };

// Question icon with Save, Discard and Cancel; closing the box counts as Cancel.
TSaveAnswer AskSaveChanges(QWidget* parent, const QString& text);

// Question icon with Yes (the default) and Cancel; true only when Yes was pressed, closing the
// box counts as Cancel.
bool AskYesCancel(QWidget* parent, const QString& text);

// Error icon, one OK button, the text as ErrorBoxText makes it.
void ShowErrorBox(QWidget* parent, const QString& message);

// The default error box for an exception that left a handler; modal over the active window.
// A backup that could not be made gets the window's word that the file was not changed.
void ShowException(const std::exception& error);

// Runs a handler and shows its failure in the error box. Qt's own code is built without
// exception support, so an exception must never travel through it: each handler is called
// through this at the boundary where Qt hands control to us.
template <class Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

}  // namespace kalvoro
