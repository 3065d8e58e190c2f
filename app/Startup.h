#pragma once
// What start-up does differently by system: StartupPosix.cpp, StartupWindows.cpp.

#include <QStringList>
#include <string>

namespace kalvoro {

struct TDisplayCheck {
    enum class Result {
        Reachable,          // or not one Kalvoro can test: Qt decides
        NoDisplay,          // X11 is to be used and no display is named
        XUnreachable,       // no X server answers at `name`
        WaylandUnreachable  // no compositor listens at `name`
    };
    Result result = Result::Reachable;
    std::string name;
};

// Whether the platform Qt is going to use (explicit `platform`, else QT_QPA_PLATFORM, else Qt's
// default for the session) can show a window; `display` is Qt's -display, empty for $DISPLAY.
TDisplayCheck CheckDisplay(const std::string& platform, const std::string& display);

// Closes what CheckDisplay kept open for Qt's own connection to the display: called once the
// application object is made.
void EndDisplayCheck();

// The program's arguments as Qt's application object would give them, without making one: an
// application object made and dropped only for them costs half a millisecond of the start.
QStringList ProgramArguments(int argc, char** argv);

// Loads, on a thread of its own while the display is checked and the application object is
// made, what they would otherwise wait for: the X platform's libraries where Qt is going to use
// X first (`platform` as for CheckDisplay; about 2 ms of the application object), then the
// system's font configuration, which the window's first text needs (about 4 ms; where fonts are
// configured by fontconfig). Nothing on Windows.
void StartLoadingAhead(const std::string& platform);

// Connects to the session bus on a thread of its own once the application object is made: Qt's
// accessibility bridge connects at the window's first text and waits for it (3.5 ms where there
// is no bus and libdbus first tries to start one; less in a desktop session), and finds the
// connection made or under way. Only on the platforms whose accessibility goes over D-Bus (X11,
// Wayland); nothing on Windows.
void StartConnectingToSessionBus();

// A start-up error where the person sees it: on the terminal, or in a message box when a
// Windows program has none.
void ShowStartupError(const std::string& text);

}  // namespace kalvoro
