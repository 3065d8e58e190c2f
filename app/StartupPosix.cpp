// Start-up on POSIX systems: X11 through libxcb, Wayland through its socket.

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
#include <vector>

#include "app/Startup.h"
#include "file/ThreadPlacementPosix.h"

namespace kalvoro {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The check's connection, kept while Qt makes its own: an X server that loses its last client
// resets, and a connection made meanwhile waits for the reset (an Xvfb of its own, as under
// xvfb-run).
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

std::vector<std::string> PlatformsToTry(const std::optional<std::string>& platform) {
    std::string list;
    if (platform) {
        list = *platform;
    } else if (std::string variable = Environment("QT_QPA_PLATFORM"); !variable.empty()) {
        list = variable;
    } else {
#ifdef __APPLE__
        list = "cocoa";
#else
        const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr ||
                             Environment("XDG_SESSION_TYPE") == "wayland";
        list = wayland ? "wayland;xcb" : "xcb";
#endif
    }
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        // Qt skips empty entries and passes what follows a colon to the platform.
        if (!entry.empty())
            names.push_back(entry.substr(0, entry.find(':')));
    }
    return names;
}

TDisplayCheck CheckDisplay(const std::optional<std::string>& platform, const std::string& display) {
    // Qt takes the first platform of the list that starts; the first failure is the one told.
    std::optional<TDisplayCheck> first;
    for (const std::string& name : PlatformsToTry(platform)) {
        TDisplayCheck check;
        if (name == "xcb")
            check = CheckX(display);
        else if (name.rfind("wayland", 0) == 0)
            check = CheckWayland();
        else
            return {};  // offscreen, minimal, eglfs ...: Qt's to judge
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

void StartReadingFontConfiguration() {
#if KALVORO_FONTCONFIG
    static std::jthread reader;  // joined at exit, should it still be running
    if (reader.joinable())
        return;
    // Should Qt's own FcInit come first, fontconfig keeps whichever configuration is made first.
    reader = std::jthread([] { FcInit(); });
    // On the start-up thread's CPU the two would only take turns.
    PlaceBesideCaller(reader.native_handle());
#endif
}

void EndDisplayCheck() {
    if (HeldConnection != nullptr)
        xcb_disconnect(HeldConnection);
    HeldConnection = nullptr;
}

void ShowStartupError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace kalvoro
