#include "ui/Language.h"

#include "base/Error.h"
#include "base/ShownName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <memory>
#include <vector>

#include "file/Errors.h"
#include "pictures/ImageCodec.h"
#include "ui/SettingFile.h"

namespace kalvoro {

namespace {

// Set by ApplyLanguage alone; until its first call this is Russian whatever ChooseLanguage
// returned.
TLanguage current = TLanguage::Russian;
// Owns the translators, since QCoreApplication keeps bare pointers to them.
std::vector<std::unique_ptr<QTranslator>> installed;

const char* const SettingsName = "language";

QString PortableMarker() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kalvoro.portable");
}

}  // namespace

std::optional<TLanguage> ParseLanguage(const QString& code) {
    // Trimming matters for the stored file, where StoreLanguage ends the code with a newline.
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("ru"))
        return TLanguage::Russian;
    if (c == QLatin1String("en"))
        return TLanguage::English;
    return std::nullopt;
}

QString LanguageCode(TLanguage language) {
    return language == TLanguage::Russian ? QStringLiteral("ru") : QStringLiteral("en");
}

TLanguage LanguageForUiLanguages(const QStringList& uiLanguages) {
    if (uiLanguages.isEmpty())
        return TLanguage::Russian;
    const QString first = uiLanguages.first();
    // The dot or hyphen is part of the test, so "C.UTF-8" counts as the C locale while a language
    // code merely beginning with C does not.
    if (first == QLatin1String("C") || first == QLatin1String("POSIX") ||
        first.startsWith(QLatin1String("C.")) || first.startsWith(QLatin1String("C-")))
        return TLanguage::Russian;
    // Cuts at the first hyphen, then at the first underscore: "uk-UA" gives "uk" and "ru_RU" gives
    // "ru".
    const QString language = first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    for (const char* russian : {"ru", "uk", "be", "kk"}) {
        if (language.compare(QLatin1String(russian), Qt::CaseInsensitive) == 0)
            return TLanguage::Russian;
    }
    return TLanguage::English;
}

TLanguage SystemLanguage() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return TLanguage::Russian;
    return LanguageForUiLanguages(system.uiLanguages());
}

QString LanguageSettingsFile() {
    if (QFileInfo::exists(PortableMarker()))
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') +
               QStringLiteral("kalvoro-language");
#ifdef _WIN32
    // %LOCALAPPDATA%, as the documents name it. Qt asks the shell for the known folder and
    // never reads the variable, which Windows sets to the same folder; read first, it lets a
    // session (the tests) keep its setting elsewhere, as $XDG_CONFIG_HOME does on Linux.
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return QDir::fromNativeSeparators(local) + QStringLiteral("/kalvoro/") +
               QLatin1String(SettingsName);
#endif
    // $XDG_CONFIG_HOME (~/.config) on Linux, the known folder LocalAppData on Windows.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kalvoro/") + QLatin1String(SettingsName);
}

std::optional<TLanguage> StoredLanguage() {
    const std::optional<QByteArray> stored = ReadSettingFile(LanguageSettingsFile(), 16);
    if (!stored)
        return std::nullopt;
    return ParseLanguage(QString::fromUtf8(*stored));
}

bool StoreLanguage(TLanguage language) {
    const QString path = LanguageSettingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteSettingFile(path, (LanguageCode(language) + QLatin1Char('\n')).toUtf8());
}

TLanguage ChooseLanguage(std::optional<TLanguage> commandLine) {
    if (commandLine)
        return *commandLine;
    if (const std::optional<TLanguage> stored = StoredLanguage())
        return *stored;
    return SystemLanguage();
}

void ApplyLanguage(TLanguage language) {
    // The application must let go of the translators before clear() deletes them.
    for (const std::unique_ptr<QTranslator>& translator : installed)
        QCoreApplication::removeTranslator(translator.get());
    installed.clear();
    // Set before the installs below, because each sends a LanguageChange and a handler may ask
    // CurrentLanguage.
    current = language;
    QStringList files{QStringLiteral(":/i18n/kalvoro_") + LanguageCode(language)};
    if (language == TLanguage::Russian)
        files << QStringLiteral(":/i18n/qtbase_ru");
    for (const QString& name : files) {
        auto translator = std::make_unique<QTranslator>();
        // A translator that fails to load or install is deleted here, and its texts stay as
        // written in the source.
        if (translator->load(name) && QCoreApplication::installTranslator(translator.get()))
            installed.push_back(std::move(translator));
    }
}

TLanguage CurrentLanguage() {
    return current;
}

QFileDialog::Options FileDialogOptions() {
    return current == SystemLanguage() ? QFileDialog::Options()
                                       : QFileDialog::Options(QFileDialog::DontUseNativeDialog);
}

QString Translated(const TMessage& message) {
    if (!message.IsTemplate())
        return QString::fromStdString(message.Literal);
    const QString text =
        QCoreApplication::translate(message.Context, message.Text, nullptr, message.Count);
    QStringList args;
    // Names escaped as the command line shows them.
    for (const TMessage& arg : message.Args)
        args << (arg.IsTemplate() ? Translated(arg)
                                  : QString::fromStdString(ShownName(arg.Literal)));
    // One pass, as FillTemplate: an argument holding "%2" stays as it is.
    QString out;
    out.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        const int index = next.unicode() - u'1';
        if (text.at(i) == u'%' && index >= 0 && index < 9 && index < args.size()) {
            out += args.at(index);
            ++i;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QString ErrorText(const std::exception& error) {
    if (const auto* engine = dynamic_cast<const EKalvoroError*>(&error))
        return Translated(engine->Words());
    return QString::fromUtf8(error.what());
}

}  // namespace kalvoro
