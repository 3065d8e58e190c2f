// Start-up on POSIX systems: X11 through libxcb, Wayland through its socket.

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#if KALVORO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <QGuiApplication>
#include <QThread>
#include <QtGlobal>
#if KALVORO_DBUS
#include <QDBusConnection>
#endif

#include "app/Startup.h"
#include "base/ThreadPlacementPosix.h"

namespace kalvoro {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The platforms Qt tries, in order, as QGuiApplication chooses them: -platform, else
// QT_QPA_PLATFORM, else the build's default adjusted to XDG_SESSION_TYPE.
std::string PlatformList(const std::string& platform) {
    if (!platform.empty())
        return platform;
    if (std::string variable = Environment("QT_QPA_PLATFORM"); !variable.empty())
        return variable;
#ifdef __APPLE__
    return "cocoa";
#else
    const std::string session = Environment("XDG_SESSION_TYPE");
    const bool gnome =
        Lower(Environment("XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
        Lower(Environment("XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
    // Qt ignores a Wayland session on GNOME unless told.
    return session == "wayland" && !gnome ? "wayland;xcb" : "xcb";
#endif
}

// The check's connection, kept while Qt makes its own: an X server that loses its last client
// resets, and a connection made meanwhile waits for that (20 to 40 ms on an Xvfb of its own).
xcb_connection_t* HeldConnection = nullptr;

TDisplayCheck CheckX(const std::string& display) {
    const std::string name = display.empty() ? Environment("DISPLAY") : display;
    if (name.empty())
        return {TDisplayCheck::Result::NoDisplay, {}};
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return {TDisplayCheck::Result::XUnreachable, name};
    }
    if (HeldConnection != nullptr)
        xcb_disconnect(HeldConnection);
    HeldConnection = connection;
    return {};
}

TDisplayCheck CheckWayland() {
    // A socket handed over by the compositor is taken as it is.
    if (!Environment("WAYLAND_SOCKET").empty())
        return {};
    std::string name = Environment("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    const std::string folder = Environment("XDG_RUNTIME_DIR");
    if (name.front() != '/' && folder.empty())
        return {TDisplayCheck::Result::WaylandUnreachable, name + " (XDG_RUNTIME_DIR is not set)"};
    const std::string path = name.front() == '/' ? name : folder + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return {TDisplayCheck::Result::WaylandUnreachable, path};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!connected)
        return {TDisplayCheck::Result::WaylandUnreachable, path};
    return {};
}

}  // namespace

TDisplayCheck CheckDisplay(const std::string& platform, const std::string& display) {
    // Qt takes the first platform of the list that starts; the first failure is the one told.
    std::optional<TDisplayCheck> first;
    const std::string list = PlatformList(platform);
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        const std::string name = entry.substr(0, entry.find(':'));
        TDisplayCheck check;
        if (name == "xcb")
            check = CheckX(display);
        else if (name.rfind("wayland", 0) == 0)
            check = CheckWayland();
        else if (!name.empty())
            return {};  // offscreen, minimal, eglfs ...: Qt's to judge
        else
            continue;
        if (check.result == TDisplayCheck::Result::Reachable)
            return check;
        if (!first)
            first = check;
    }
    return first.value_or(TDisplayCheck{});
}

QStringList ProgramArguments(int argc, char** argv) {
    // As QCoreApplication::arguments() decodes them here.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

namespace {

// The X platform's library (with the xcb libraries it needs) and libXcursor, which Qt's xcb
// platform loads while the application object is made; loaded again there, they are only
// counted. The library is taken from the folder of the Qt libraries this program runs with, as
// the platform plug-in takes it; libXcursor by the name Qt opens it with.
void LoadXPlatformLibraries() {
    Dl_info core{};
    if (::dladdr(reinterpret_cast<const void*>(&qVersion), &core) == 0 || core.dli_fname == nullptr)
        return;
    std::string folder = core.dli_fname;
    folder.erase(folder.find_last_of('/') + 1);
    // A library that is not there leaves the loading to Qt, as it was.
    ::dlopen((folder + "libQt6XcbQpa.so.6").c_str(), RTLD_LAZY);
    ::dlopen("libXcursor.so.1", RTLD_LAZY);
}

}  // namespace

void StartLoadingAhead(const std::string& platform) {
    std::string first = PlatformList(platform);
    first = first.substr(0, first.find(';'));
    const bool x = first.substr(0, first.find(':')) == "xcb";
    static std::jthread loader;  // joined at exit, should it still be running
    if (loader.joinable())
        return;
    // Qt takes the first thread that asks for its thread object as its main thread: this one
    // asks before the libraries run their initialisers on the other.
    QThread::currentThread();
    loader = std::jthread([x] {
        // First what the application object needs first.
        if (x)
            LoadXPlatformLibraries();
#if KALVORO_FONTCONFIG
        // Qt's own FcInit later finds the configuration loaded, or loads one of its own if it
        // comes first: fontconfig keeps whichever is made first.
        FcInit();
#endif
    });
    // On the start-up thread's CPU the two would only take turns.
    PlaceBesideCaller(loader.native_handle());
}

void EndDisplayCheck() {
    if (HeldConnection != nullptr)
        xcb_disconnect(HeldConnection);
    HeldConnection = nullptr;
}

void StartConnectingToSessionBus() {
#if KALVORO_DBUS
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return;
    static std::jthread connector;  // joined at exit, should it still be running
    if (!connector.joinable())
        connector = std::jthread([] { QDBusConnection::sessionBus(); });
#endif
}

void ShowStartupError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace kalvoro
