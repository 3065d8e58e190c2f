#pragma once
// The window's command line: kalvoro [FILE], with --help and --version.

#include <QApplication>
#include <QString>

namespace kalvoro {

// The firmware file named on the command line, empty for none. --help and --version print their
// text and end the program (exit code 0); an unknown option or a second file prints the error
// and ends it with exit code 1.
QString ParseCommandLine(const QApplication& app);

}  // namespace kalvoro
