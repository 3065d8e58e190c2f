#pragma once
// The window's command line: kalvoro [--pictures] [--language ru|en] [FILE], with --help,
// --help-all and --version. It is read before the window toolkit starts, so that none of it needs a
// display.

#include <QString>
#include <optional>
#include <string>

#include "ui/Language.h"

namespace kalvoro {

struct TStartOptions {
    // The firmware file named on the command line (or opened from the desktop), empty for none.
    QString file;
    // --pictures: the caller pictures window on the file (or empty) instead of the main window.
    bool pictures = false;
    // --language: the window's language for this run, over the remembered and the system's.
    std::optional<TLanguage> language;
    // Qt's -platform (the last one given, nullopt for none) and -display (empty for none), for
    // the display check.
    std::optional<std::string> platform;
    std::string display;
};

struct TCommandLine {
    TStartOptions options;
    // Set when the program ends here: 0 after --help or --version, 2 after a usage error; the
    // text has been shown.
    std::optional<int> exitCode;
};

// Reads argv without a QApplication; Qt's own options (-platform, -style ...) are accepted and
// left in argv for the QApplication that starts the window.
TCommandLine ParseCommandLine(int argc, char** argv);

// Why the window cannot be shown here, in a sentence, or empty when it can (as far as can be
// told before Qt starts: a platform other than xcb and wayland is left to Qt).
std::string WindowProblem(const TStartOptions& options);

}  // namespace kalvoro
