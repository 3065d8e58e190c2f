#pragma once
// The window's command line: kalvoro [--pictures] [FILE], with --help and --version.

#include <QApplication>
#include <QString>

namespace kalvoro {

struct TStartOptions {
    // The firmware file named on the command line (or opened from the desktop), empty for none.
    QString file;
    // --pictures: the caller pictures window on the file (or empty) instead of the main window.
    bool pictures = false;
};

// --help and --version print their text and end the program (exit code 0); an unknown option
// or a second file prints the error and ends it with exit code 1.
TStartOptions ParseCommandLine(const QApplication& app);

}  // namespace kalvoro
