// Start-up on POSIX systems: X11 through libxcb, Wayland through its socket.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#if KALVORO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Startup.h"
#include "base/ThreadPlacementPosix.h"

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

// The result of a connection made on a thread of its own, for as long as either side needs it.
struct TConnecting {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;
};

// xcb_connect, or nullopt when no answer comes within kDisplayAnswerWait: libxcb waits without end
// for a server that takes the connection and never answers. The thread is left to itself then,
// blocked until the program ends (which it is about to) or the answer comes.
std::optional<xcb_connection_t*> ConnectWithin(const std::string& name) {
    auto state = std::make_shared<TConnecting>();
    std::thread([state, name] {
        xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
        const std::lock_guard lock(state->mutex);
        if (state->abandoned) {
            xcb_disconnect(connection);
            return;
        }
        state->connection = connection;
        state->finished = true;
        state->done.notify_one();
    }).detach();
    std::unique_lock lock(state->mutex);
    if (!state->done.wait_for(lock, kDisplayAnswerWait, [&] { return state->finished; })) {
        state->abandoned = true;
        return std::nullopt;
    }
    return state->connection;
}

TDisplayCheck CheckX(const std::string& display) {
    const std::string name = display.empty() ? Environment("DISPLAY") : display;
    if (name.empty())
        return {TDisplayCheck::Result::NoDisplay, {}};
    const std::optional<xcb_connection_t*> connection = ConnectWithin(name);
    if (!connection)
        return {TDisplayCheck::Result::XSilent, name};
    if (xcb_connection_has_error(*connection) != 0) {
        xcb_disconnect(*connection);
        return {TDisplayCheck::Result::XUnreachable, name};
    }
    if (HeldConnection != nullptr)
        xcb_disconnect(HeldConnection);
    HeldConnection = *connection;
    return {};
}

// Whether the compositor at the other end of `fd` answers a wl_display.sync within
// kDisplayAnswerWait: Qt's Wayland platform waits for its first answers without end.
bool WaylandAnswers(int fd) {
    // The wire format, in this machine's byte order: the object (1, the display), the size and
    // the request (0, sync), the new callback's id (2, a connection's first). The answer is the
    // callback's first event (0, done), before anything else on a new connection.
    const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
    if (::send(fd, sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync))
        return false;
    std::uint32_t header[2] = {};
    std::size_t received = 0;
    const auto deadline = std::chrono::steady_clock::now() + kDisplayAnswerWait;
    while (received < sizeof header) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd answer{fd, POLLIN, 0};
        const int ready =
            ::poll(&answer, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t count =
            ::recv(fd, reinterpret_cast<char*>(header) + received, sizeof header - received, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            return false;
        received += static_cast<std::size_t>(count);
    }
    return header[0] == 2 && (header[1] & 0xffffu) == 0;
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
    // Not blocking: a compositor that accepts no more connections fails the connect at once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {TDisplayCheck::Result::WaylandUnreachable, path};
    TDisplayCheck check;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        check = {errno == EAGAIN ? TDisplayCheck::Result::WaylandSilent
                                 : TDisplayCheck::Result::WaylandUnreachable,
                 path};
    else if (!WaylandAnswers(fd))
        check = {TDisplayCheck::Result::WaylandSilent, path};
    ::close(fd);
    return check;
}

// Whether something at the other end of `fd` sends a byte within kDisplayAnswerWait.
bool Answers(int fd) {
    pollfd answer{fd, POLLIN, 0};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kDisplayAnswerWait);
    int ready = 0;
    do
        ready = ::poll(&answer, 1, static_cast<int>(wait.count()));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The value of `key` in a D-Bus address entry's "key=value,..." list, nullopt without it.
std::optional<std::string> AddressValue(const std::string& entry, const std::string& key) {
    const std::size_t colon = entry.find(':');
    std::size_t at = colon == std::string::npos ? entry.size() : colon + 1;
    while (at < entry.size()) {
        const std::size_t end = std::min(entry.find(',', at), entry.size());
        const std::string pair = entry.substr(at, end - at);
        if (pair.rfind(key + "=", 0) == 0)
            return pair.substr(key.size() + 1);
        at = end + 1;
    }
    return std::nullopt;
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
        if (check.result == TDisplayCheck::Result::Reachable) {
            check.platformChecked = true;
            return check;
        }
        if (!first)
            first = check;
    }
    return first.value_or(TDisplayCheck{});
}

TDisplayCheck CheckSessionBus() {
    // libdbus takes the first entry it can connect to; only Unix sockets are tried here, the
    // rest is libdbus's to judge. Escapes (%xx) in a path are not undone.
    const std::string address = Environment("DBUS_SESSION_BUS_ADDRESS");
    for (std::size_t start = 0; start < address.size();) {
        const std::size_t end = std::min(address.find(';', start), address.size());
        const std::string entry = address.substr(start, end - start);
        start = end + 1;
        if (entry.rfind("unix:", 0) != 0)
            return {};
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        std::size_t length = 0;
        if (const auto path = AddressValue(entry, "path")) {
            if (path->size() >= sizeof socketAddress.sun_path)
                continue;
            std::memcpy(socketAddress.sun_path, path->c_str(), path->size() + 1);
            length = offsetof(sockaddr_un, sun_path) + path->size() + 1;
        } else if (const auto name = AddressValue(entry, "abstract")) {
            if (name->size() + 1 > sizeof socketAddress.sun_path)
                continue;
            std::memcpy(socketAddress.sun_path + 1, name->data(), name->size());
            length = offsetof(sockaddr_un, sun_path) + 1 + name->size();
        } else {
            return {};
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return {};
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress),
                      static_cast<socklen_t>(length)) != 0) {
            const bool full = errno == EAGAIN;
            ::close(fd);
            if (full)
                return {TDisplayCheck::Result::BusSilent, entry};
            continue;  // libdbus goes on to the next entry
        }
        // The authentication's start: a zero byte, then a request the bus answers with the
        // mechanisms it takes.
        static const char kAuth[] = "\0AUTH\r\n";
        const auto authLength = static_cast<ssize_t>(sizeof kAuth - 1);
        const bool answered =
            ::send(fd, kAuth, sizeof kAuth - 1, MSG_NOSIGNAL) == authLength && Answers(fd);
        ::close(fd);
        if (!answered)
            return {TDisplayCheck::Result::BusSilent, entry};
        return {};
    }
    return {};
}

QStringList ProgramArguments(int argc, char** argv) {
    // As QCoreApplication::arguments() decodes them here (tests/app/test_startup.cpp compares).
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
