#pragma once
// What start-up does differently by system: StartupPosix.cpp, StartupWindows.cpp.

#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kalvoro {

// How long the start waits for the first reply of an X server, a Wayland compositor or the
// session bus.
inline constexpr std::chrono::seconds kDisplayAnswerWait{5};

struct TDisplayCheck {
    enum class Result {
        Reachable,           // or not one Kalvoro can test: Qt decides
        NoDisplay,           // X11 is to be used and no display is named
        XUnreachable,        // no X server answers at `name`
        XSilent,             // the X server at `name` took the connection and sent no reply in
                             // kDisplayAnswerWait
        WaylandUnreachable,  // no compositor listens at `name`
        WaylandSilent,       // the compositor at `name` took the connection (or has no room for
                             // one) and sent no reply in kDisplayAnswerWait
        BusSilent            // the same of the session bus at `name`
    };
    Result result = Result::Reachable;
    std::string name;
    // Reachable after asking the display itself (X11 or Wayland), not left to Qt.
    bool platformChecked = false;
};

// The platforms Qt's application object tries, in order, as Qt 6.4.2 (Debian 12) chooses them:
// `platform` (Qt's -platform, when given), else QT_QPA_PLATFORM, else Wayland first where a
// compositor is named or the session is a Wayland one, then X; each entry's name, without the
// options after its colon. A copy of Qt's rule, needed only because an application object
// that cannot start its platform aborts the program with Qt's text instead of failing in a way
// the program could word; tests/app/test_startup.cpp compares it with the order the Qt in use
// tries. POSIX only.
std::vector<std::string> PlatformsToTry(const std::optional<std::string>& platform);

// Whether the platform Qt is going to use can show a window; `display` is Qt's -display, empty
// for $DISPLAY.
TDisplayCheck CheckDisplay(const std::optional<std::string>& platform, const std::string& display);

// Whether the session bus ($DBUS_SESSION_BUS_ADDRESS, where it is a Unix socket) answers within
// kDisplayAnswerWait. Qt's accessibility bridge connects to it as the first widget is shown on
// X11 and Wayland, and libdbus waits for the bus's first answer without end, so that not even
// Qt's minimal program shows a window (Qt 6.4.2, libdbus 1.14, Debian 12;
// tests/app/test_startup.cpp checks that Qt still waits). Removable when Qt connects with a
// time-out or after the window is shown.
TDisplayCheck CheckSessionBus();

// Closes what CheckDisplay kept open for Qt's own connection to the display: called once the
// application object is made.
void EndDisplayCheck();

// The program's arguments as Qt's application object would give them, without making one
// (which would be made and dropped only for them).
QStringList ProgramArguments(int argc, char** argv);

// Reads the system's font configuration on a thread of its own while the display is checked
// and the application object is made: the window's first text needs it, and Qt reads it then
// through fontconfig's FcInit, which finds it read (Qt 6.4.2, Debian 12;
// tests/app/test_fonts.cpp checks that Qt takes fontconfig's configuration). Where fonts are
// configured by fontconfig; nothing on Windows. A Qt that read its own configuration instead
// would make this useless, though harmless.
void StartReadingFontConfiguration();

// A start-up error where the person sees it: on the terminal, or in a message box when a
// Windows program has none.
void ShowStartupError(const std::string& text);

}  // namespace kalvoro
