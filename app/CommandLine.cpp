#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

namespace kalvoro {

TStartOptions ParseCommandLine(const QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Patches the firmware image of a phone so that it shows large caller pictures."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption pictures(
        QStringLiteral("pictures"),
        QStringLiteral("Open the caller pictures of the file (of a patched firmware image) "
                       "instead of the main window; without a file, an empty pictures window."));
    parser.addOption(pictures);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The firmware image to open in the path box."),
                                 QStringLiteral("[file]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        // As the parser reports an unknown option.
        std::fprintf(stderr, "%s: Only one file can be opened.\n",
                     qPrintable(QCoreApplication::applicationName()));
        std::exit(EXIT_FAILURE);
    }
    return {files.isEmpty() ? QString() : files.first(), parser.isSet(pictures)};
}

}  // namespace kalvoro
