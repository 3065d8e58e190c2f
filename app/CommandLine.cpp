#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <optional>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "base/ShownName.h"
#include "texts/Messages.h"
#include "ui/LocalPath.h"

namespace kalvoro {

namespace {

struct TQtOption {
    const char* name;
    const char* valueName;  // nullptr for a switch
    const char* description;
    bool listedByCore = false;  // QCoreApplication's --help-all lists it already
};

// The options QApplication takes from the command line itself, accepted here so that they reach
// it, and listed in --help-all only. A copy of Qt 6.4.2's (Debian 12): what its --help-all lists
// (the X11 ones in an X11 session), then the widget options it reads without listing them.
// Needed as long as the command line is read before the application object is made (which
// would need the display); tests/app/test_startup.cpp compares it with the Qt in use.
const TQtOption kQtOptions[] = {
    {"qmljsdebugger", "value", "Activates the QML/JS debugger.", true},
    {"platform", "platformName[:options]",
     "QPA plugin. See QGuiApplication documentation for available options for each plugin."},
    {"platformpluginpath", "path", "Path to the platform plugins."},
    {"platformtheme", "theme", "Platform theme."},
    {"plugin", "plugin", "Additional plugins to load, can be specified multiple times."},
    {"qwindowgeometry", "geometry",
     "Window geometry for the main window, using the X11-syntax, like 100x100+50+50."},
    {"qwindowicon", "icon", "Default window icon."},
    {"qwindowtitle", "title", "Title of the first window."},
    {"reverse", nullptr,
     "Sets the application's layout direction to Qt::RightToLeft (debugging helper)."},
    {"session", "session", "Restores the application from an earlier session."},
    {"display", "display", "Display name, overrides $DISPLAY."},
    {"name", "name", "Instance name according to ICCCM 4.1.2.5."},
    {"nograb", nullptr, "Disable mouse grabbing (useful in debuggers)."},
    {"dograb", nullptr, "Force mouse grabbing (even when running in a debugger)."},
    {"visual", "id", "ID of the X11 Visual to use."},
    {"geometry", "geometry", "Alias for --qwindowgeometry."},
    {"icon", "icon", "Alias for --qwindowicon."},
    {"title", "title", "Alias for --qwindowtitle."},
    {"style", "style", "The widget style."},
    {"stylesheet", "stylesheet", "The application's style sheet."},
    {"widgetcount", nullptr, "Prints the number of widgets left at the end (debugging helper)."},
};

// Declaring and querying the option share these constants; a name that differed between the two
// would make isSet() false.
const QString kPictures = QStringLiteral("pictures");
const QString kLanguage = QStringLiteral("language");

// Runs on both the ordinary parser and the one for --help-all, so the two accept the same
// arguments and differ only in what their help lists.
void Describe(QCommandLineParser& parser, bool qtOptionsShown) {
    parser.setApplicationDescription(QStringLiteral(
        "Patches the firmware image of a phone so that it shows large caller pictures."));
    // Qt's options are written with one dash (-platform offscreen), as QApplication reads them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // This also registers --help-all, which ParseCommandLine asks for by name.
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        kPictures,
        QStringLiteral("Open the caller pictures of the file (of a patched firmware image) "
                       "instead of the main window; without a file, an empty pictures window.")));
    parser.addOption(QCommandLineOption(
        kLanguage,
        QStringLiteral("The window's language, ru or en, for this run (otherwise the one chosen "
                       "in the window's context menu, else the system's)."),
        QStringLiteral("ru|en")));
    // An undeclared option would be a usage error. The value name makes the parser take the next
    // argument too: in "-platform offscreen a.bin" only a.bin remains as the file.
    for (const TQtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name),
                                  QString::fromLatin1(qt.description));
        if (qt.valueName != nullptr)
            option.setValueName(QString::fromLatin1(qt.valueName));
        // With qtOptionsShown false all entries are hidden; with it true only qmljsdebugger is,
        // which would otherwise appear twice.
        if (!qtOptionsShown || qt.listedByCore)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // This only shapes the help text; the limit of one file is enforced in ParseCommandLine.
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The firmware image to open in the path box."),
                                 QStringLiteral("[file]"));
}

TCommandLine UsageError(const QString& error) {
    // Qt's messages and ours quote what was typed (an option, a value) as it is; a line break
    // in one is the typed text's own.
    ShowStartupError("kalvoro: " + ShownText(error.toStdString(), false) +
                     "\nRun with --help for more information.");
    return {{}, 2};
}

// The file argument with the bytes it was typed as: Qt decoded them (ProgramArguments), a name that
// is not UTF-8 with U+FFFD. The last argument that decodes as it did is the one; names that
// differ only in bytes that are not UTF-8 do not appear as two arguments of one command.
QString FileArgument(const QString& decoded, int argc, char** argv) {
#ifdef _WIN32
    // There the arguments are UTF-16 (ProgramArguments), whole already.
    (void)argc, (void)argv;
#else
    for (int i = argc - 1; i > 0; --i) {
        if (QString::fromLocal8Bit(argv[i]) == decoded)
            return PathText(argv[i]);
    }
#endif
    return decoded;
}

}  // namespace

TCommandLine ParseCommandLine(int argc, char** argv) {
    // As TApplication names itself: --version prints these.
    QCoreApplication::setApplicationName(QString::fromUtf8(msg::ApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(KALVORO_VERSION));
    const QStringList arguments = ProgramArguments(argc, argv);

    QCommandLineParser parser;
    Describe(parser, false);
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    // The help names the program as an application object gives it; one needs no display, and
    // takes a copy, so that argv stays whole for the QApplication.
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int copyCount = argc;
    std::optional<QCoreApplication> core;
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version")))
        core.emplace(copyCount, copy.data());
    if (parser.isSet(QStringLiteral("help-all"))) {
        QCommandLineParser all;
        Describe(all, true);
        all.process(arguments);  // prints the help with Qt's options and exits 0
    }
    parser.process(arguments);  // --help and --version print and exit 0
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return UsageError(QStringLiteral("Only one file can be opened."));
    TStartOptions options;
    options.file = files.isEmpty() ? QString() : FileArgument(files.first(), argc, argv);
    options.pictures = parser.isSet(kPictures);
    if (parser.isSet(kLanguage)) {
        options.language = ParseLanguage(parser.value(kLanguage));
        if (!options.language)
            return UsageError(QStringLiteral("--language takes ru or en, not \"%1\".")
                                  .arg(parser.value(kLanguage)));
    }
    if (parser.isSet(QStringLiteral("platform")))
        options.platform = parser.value(QStringLiteral("platform")).toStdString();
    options.display = parser.value(QStringLiteral("display")).toStdString();
    return {options, std::nullopt};
}

std::string WindowProblem(const TStartOptions& options) {
    TDisplayCheck check = CheckDisplay(options.platform, options.display);
    if (check.result == TDisplayCheck::Result::Reachable && check.platformChecked)
        check = CheckSessionBus();
    const std::string way =
        " Start it within a desktop session, or use kalvoro-cli, which needs no display.";
    switch (check.result) {
        case TDisplayCheck::Result::Reachable:
            return {};
        case TDisplayCheck::Result::NoDisplay:
            return "kalvoro: there is no display to show the window on (DISPLAY is not set)." + way;
        case TDisplayCheck::Result::XUnreachable:
            return "kalvoro: the X display \"" + ShownName(check.name) +
                   "\" does not answer, so the window cannot be shown." + way;
        case TDisplayCheck::Result::XSilent:
            return "kalvoro: the X display \"" + ShownName(check.name) +
                   "\" took the connection but sent no reply in " +
                   std::to_string(kDisplayAnswerWait.count()) +
                   " seconds, so the window cannot be shown." + way;
        case TDisplayCheck::Result::WaylandUnreachable:
            return "kalvoro: no Wayland compositor listens at " + ShownName(check.name) +
                   ", so the window cannot be shown." + way;
        case TDisplayCheck::Result::WaylandSilent:
            return "kalvoro: the Wayland compositor at " + ShownName(check.name) +
                   " took the connection but sent no reply in " +
                   std::to_string(kDisplayAnswerWait.count()) +
                   " seconds, so the window cannot be shown." + way;
        case TDisplayCheck::Result::BusSilent:
            return "kalvoro: the session bus at " + ShownName(check.name) +
                   " took the connection but sent no reply in " +
                   std::to_string(kDisplayAnswerWait.count()) +
                   " seconds, and the window's toolkit would wait for it without end." + way;
    }
    return {};
}

}  // namespace kalvoro
