#pragma once
// What start-up does differently by system: StartupPosix.cpp, StartupWindows.cpp.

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

// A start-up error where the person sees it: on the terminal, or in a message box when a
// Windows program has none.
void ShowStartupError(const std::string& text);

}  // namespace kalvoro
