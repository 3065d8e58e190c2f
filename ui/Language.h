#pragma once
// The window's language: Russian (the system's own) or English. The first of the system's UI
// languages decides, unless `kalvoro --language` or the choice remembered from the window's
// context menu says otherwise. Engine messages (TMessage) are worded here in that language.

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "base/Message.h"

namespace kalvoro {

enum class TLanguage { Russian, English };

// "ru" / "en" (any case), nullopt for anything else.
std::optional<TLanguage> ParseLanguage(const QString& code);
QString LanguageCode(TLanguage language);

// Russian for Russian, Ukrainian, Belarusian and Kazakh and for the C/POSIX locale (the tool's
// own default), English for every other; the first entry decides.
TLanguage LanguageForUiLanguages(const QStringList& uiLanguages);
TLanguage SystemLanguage();

// Where the choice made in the window is kept: beside the program when a file
// kalvoro.portable is there (the portable ZIP), else the user's configuration folder.
QString LanguageSettingsFile();
std::optional<TLanguage> StoredLanguage();
// Writes the choice; false (and nothing kept) when it cannot be written.
bool StoreLanguage(TLanguage language);

// The language: the command line's, else the stored one, else the system's.
TLanguage ChooseLanguage(std::optional<TLanguage> commandLine);

// Installs the window's translation and, for Russian, Qt's own (dialogs, standard buttons) in
// the running application, replacing any installed before; windows get a LanguageChange event.
void ApplyLanguage(TLanguage language);
TLanguage CurrentLanguage();

// Qt's own file dialogs when the window's language is not the system's: a native dialog
// speaks the system's.
QFileDialog::Options FileDialogOptions();

// The message in the window's language: its template translated, its arguments put in.
QString Translated(const TMessage& message);
// An engine error in the window's language (what() for an error that carries no template).
QString ErrorText(const std::exception& error);

}  // namespace kalvoro
