// Start-up on Windows: there is always a display; a window program may have no console.

#include <windows.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Startup.h"

namespace kalvoro {

TDisplayCheck CheckDisplay(const std::optional<std::string>&, const std::string&) {
    return {};
}

TDisplayCheck CheckSessionBus() {
    return {};
}

QStringList ProgramArguments(int argc, char** argv) {
    // Qt reads the wide command line, which keeps names outside the ANSI code page; it takes a
    // copy, so that argv stays whole for the QApplication.
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int copyCount = argc;
    const QCoreApplication core(copyCount, copy.data());
    return QCoreApplication::arguments();
}

void StartReadingFontConfiguration() {}

void EndDisplayCheck() {}

void ShowStartupError(const std::string& text) {
    // As QCommandLineParser decides: a console or redirected handles get the text, else a box.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (GetConsoleWindow() != nullptr || (startup.dwFlags & STARTF_USESTDHANDLES) != 0 ||
        GetEnvironmentVariableW(L"QT_COMMAND_LINE_PARSER_NO_GUI_MESSAGE_BOXES", nullptr, 0) != 0) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    MessageBoxW(nullptr, wide.c_str(), L"Kalvoro", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

}  // namespace kalvoro
