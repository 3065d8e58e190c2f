// kalvoro answers its command line on the terminal before anything needs a display, and says
// in a sentence when there is no display to show the window on.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <csignal>
#if KALVORO_TEST_WAYLAND_SERVER
#include <wayland-server-core.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "ui/LocalPath.h"

namespace kalvoro {
namespace {

using testing::RunToEnd;
using testing::TChild;
using testing::TExit;
using testing::TRunOptions;

// No display of any kind, and no platform chosen: what a session over SSH has.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                             "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"};

TRunOptions Without(std::vector<std::string> env = {}) {
    TRunOptions options;
    options.unset = kNoDisplay;
    options.env = std::move(env);
    return options;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Qt's own lines when it starts without a platform plug-in or a display.
void ExpectNoQtText(const TExit& run) {
    for (const char* qt : {"qt.qpa", "Qt platform plugin", "QStandardPaths", "Aborted"}) {
        EXPECT_FALSE(Contains(run.out, qt)) << run.out;
        EXPECT_FALSE(Contains(run.err, qt)) << run.err;
    }
}

struct TCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;  // over the environment without a display
    int code;
    const char* out;  // a part of standard output; "" for none at all
    const char* err;  // a part of standard error; "" for none at all
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.name;
}

class Startup : public ::testing::TestWithParam<TCase> {};

TEST_P(Startup, AnswersWithoutTheToolkit) {
    const TCase& c = GetParam();
    const TExit run = RunToEnd(KALVORO_APP, c.args, Without(c.env));
    ASSERT_TRUE(run.Exited()) << "killed by signal " << -run.code << "\n" << run.err;
    EXPECT_EQ(run.code, c.code) << run.err;
    if (*c.out == '\0')
        EXPECT_EQ(run.out, "");
    else
        EXPECT_TRUE(Contains(run.out, c.out)) << run.out;
    if (*c.err == '\0')
        EXPECT_EQ(run.err, "");
    else
        EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
    ExpectNoQtText(run);
    // What was typed or set is quoted escaped: no ESC, BEL, TAB, DEL, C1 or bidi control raw.
    for (const char* raw : {"\x1b", "\a", "\t", "\x7f", "\u009b", "\u202E", "\u2028"})
        EXPECT_FALSE(Contains(run.err, raw)) << run.err;
}

const std::string kVersionLine = std::string("Kalvoro ") + KALVORO_VERSION + "\n";
const char* const kNoDisplayText = "there is no display to show the window on";

INSTANTIATE_TEST_SUITE_P(
    Cases, Startup,
    ::testing::Values(
        TCase{"Version", {"--version"}, {}, 0, kVersionLine.c_str(), ""},
        TCase{"VersionShort", {"-v"}, {}, 0, kVersionLine.c_str(), ""},
        TCase{"Help", {"--help"}, {}, 0, "--pictures", ""},
        TCase{"HelpShort", {"-h"}, {}, 0, "Usage:", ""},
        TCase{"HelpAllListsQtOptions", {"--help-all"}, {}, 0, "--platform", ""},
        TCase{"HelpWithAFile", {"a.bin", "--help"}, {}, 0, "--pictures", ""},
        TCase{"UnknownOption", {"--bogus"}, {}, 2, "", "Unknown option 'bogus'"},
        TCase{"UnknownOptionBeforeHelp", {"--bogus", "--help"}, {}, 2, "", "Unknown option"},
        TCase{"TwoFiles", {"a.bin", "b.bin"}, {}, 2, "", "Only one file can be opened"},
        TCase{"TwoFilesForPictures",
              {"--pictures", "a.bin", "b.bin"},
              {},
              2,
              "",
              "Only one file can be opened"},
        TCase{"PlatformWithoutValue", {"-platform"}, {}, 2, "", "Missing value"},
        TCase{"HelpNamesLanguage", {"--help"}, {}, 0, "--language <ru|en>", ""},
        TCase{"LanguageUnknown", {"--language", "de"}, {}, 2, "", "--language takes ru or en"},
        TCase{"LanguageHostile",
              {"--language", "x\x1b]0;T\a\u202E\u009b\ty"},
              {},
              2,
              "",
              "not \"x\\033]0;T\\a\\342\\200\\256\\302\\233\\ty\""},
        TCase{"LanguageWithANewline", {"--language", "x\ny"}, {}, 2, "", "not \"x\\ny\"."},
        TCase{"LanguageLiteralEscape", {"--language", "x\\033"}, {}, 2, "", "not \"x\\\\033\""},
        TCase{"UnknownOptionHostile", {"--x\x1b[2J"}, {}, 2, "", "Unknown option 'x\\033[2J'"},
        TCase{"LanguageEmpty", {"--language="}, {}, 2, "", "--language takes ru or en"},
        TCase{"LanguageWithoutValue", {"--language"}, {}, 2, "", "Missing value"},
        TCase{"LanguageRussianNeedsDisplay", {"--language", "ru"}, {}, 1, "", kNoDisplayText},
        TCase{"LanguageEnglishAnyCase", {"--language", "EN", "a.bin"}, {}, 1, "", kNoDisplayText},
        TCase{"Window", {}, {}, 1, "", kNoDisplayText},
        TCase{"WindowWithAFile", {"a.bin"}, {}, 1, "", kNoDisplayText},
        TCase{"PicturesWindow", {"--pictures"}, {}, 1, "", kNoDisplayText},
        TCase{"PlatformXcb", {"-platform", "xcb"}, {}, 1, "", kNoDisplayText},
        TCase{"XcbFromTheEnvironment", {}, {"QT_QPA_PLATFORM=xcb"}, 1, "", kNoDisplayText},
        TCase{"DisplayNamingNoServer",
              {},
              {"DISPLAY=:99"},
              1,
              "",
              "the X display \":99\" does not answer"},
        TCase{"DisplayHostile",
              {},
              {"DISPLAY=:9\x1b]0;T\a\u202E"},
              1,
              "",
              "the X display \":9\\033]0;T\\a\\342\\200\\256\" does not answer"},
        TCase{"DisplayOptionNamingNoServer",
              {"-display", ":98"},
              {},
              1,
              "",
              "the X display \":98\" does not answer"},
        TCase{"WaylandWithoutCompositor",
              {},
              {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/nonexistent/wayland-9"},
              1,
              "",
              "no Wayland compositor listens at /nonexistent/wayland-9"},
        TCase{"WaylandSessionWithoutEither",
              {},
              {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE",
               "WAYLAND_DISPLAY=/nonexistent/wayland-9"},
              1,
              "",
              "no Wayland compositor listens at /nonexistent/wayland-9"},
        TCase{"DisplayAndFallbackNamingNoServer",
              {},
              {"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=/nonexistent/wayland-9",
               "DISPLAY=:99"},
              1,
              "",
              "no Wayland compositor listens at /nonexistent/wayland-9"}),
    [](const auto& info) { return std::string(info.param.name); });

// A platform that needs no display is Qt's to start: the window comes up and stays until it is
// closed (here: killed after a while).
struct TStartsCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

void PrintTo(const TStartsCase& c, std::ostream* os) {
    *os << c.name;
}

class StartsWithoutDisplay : public ::testing::TestWithParam<TStartsCase> {};

TEST_P(StartsWithoutDisplay, KeepsRunning) {
    const TStartsCase& c = GetParam();
    testing::TempDir dir;
    TRunOptions options = Without(c.env);
    options.env.push_back("XDG_RUNTIME_DIR=" + testing::Utf8(dir.Path()));
    TChild child(KALVORO_APP, c.args, options);
    const auto ended = child.Wait(std::chrono::seconds(2));
    EXPECT_FALSE(ended.has_value()) << "ended with " << ended->code << ": " << ended->err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartsWithoutDisplay,
    ::testing::Values(TStartsCase{"OffscreenFromTheEnvironment", {}, {"QT_QPA_PLATFORM=offscreen"}},
                      TStartsCase{"OffscreenAsAnArgument", {"-platform", "offscreen"}, {}},
                      TStartsCase{"MinimalPictures", {"--pictures"}, {"QT_QPA_PLATFORM=minimal"}},
                      TStartsCase{"OffscreenOverAnUnansweringDisplay",
                                  {},
                                  {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:99"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The names of the platforms Qt tried, in order, as its failure to start names them.
std::vector<std::string> PlatformsQtTried(const std::string& err) {
    static const std::regex tried("Qt platform plugin \"([^\"]*)\"");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(err.begin(), err.end(), tried);
         it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

// This process's environment as a child's would be: the variables of kNoDisplay left out, `env`
// put in; the old values come back at the end.
class TEnvironment {
  public:
    explicit TEnvironment(const std::vector<std::string>& env) {
        for (const std::string& name : kNoDisplay)
            Unset(name);
        for (const std::string& entry : env) {
            const std::string name = entry.substr(0, entry.find('='));
            Keep(name);
            ::setenv(name.c_str(), entry.substr(name.size() + 1).c_str(), 1);
        }
    }
    ~TEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

  private:
    void Keep(const std::string& name) {
        if (saved_.count(name) != 0)
            return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    void Unset(const std::string& name) {
        Keep(name);
        ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// The display check's copy of Qt's platform order is the order of the Qt in use: what a small Qt
// program tries (it names every platform when none starts) against PlatformsToTry for the same
// environment and command line, read by the window's own parser.
struct TOrderCase {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::vector<std::string> expected;  // as Qt 6.4.2 has it, to read the case by
};

void PrintTo(const TOrderCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformOrder : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(PlatformOrder, IsQtsOwn) {
    const TOrderCase& c = GetParam();
    std::vector<std::string> probeArgs = {"platforms"};
    probeArgs.insert(probeArgs.end(), c.args.begin(), c.args.end());
    const TExit qt = RunToEnd(KALVORO_QT_PROBE, probeArgs, Without(c.env));
    EXPECT_TRUE(Contains(qt.err, "no Qt platform plugin could be initialized")) << qt.err;
    const std::vector<std::string> tried = PlatformsQtTried(qt.err);
    EXPECT_EQ(tried, c.expected) << qt.err;

    const TEnvironment environment(c.env);
    std::vector<std::string> line = {KALVORO_APP};
    line.insert(line.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& arg : line)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const TCommandLine parsed = ParseCommandLine(static_cast<int>(line.size()), argv.data());
    ASSERT_FALSE(parsed.exitCode);
    EXPECT_EQ(PlatformsToTry(parsed.options.platform), tried);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformOrder,
    ::testing::Values(
        TOrderCase{"NothingNamed", {}, {}, {"xcb"}},
        TOrderCase{"XSession", {"XDG_SESSION_TYPE=x11"}, {}, {"xcb"}},
        TOrderCase{"DisplayNamed", {"DISPLAY=:99"}, {}, {"xcb"}},
        TOrderCase{
            "CompositorNamed", {"WAYLAND_DISPLAY=/nonexistent/wayland-9"}, {}, {"wayland", "xcb"}},
        TOrderCase{"CompositorAndDisplayNamed",
                   {"WAYLAND_DISPLAY=/nonexistent/wayland-9", "DISPLAY=:99"},
                   {},
                   {"wayland", "xcb"}},
        TOrderCase{"CompositorNamedInAnXSession",
                   {"XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=/nonexistent/wayland-9"},
                   {},
                   {"wayland", "xcb"}},
        TOrderCase{"WaylandSession",
                   {"XDG_SESSION_TYPE=wayland", "XDG_RUNTIME_DIR=/nonexistent/runtime"},
                   {},
                   {"wayland", "xcb"}},
        TOrderCase{"WaylandSessionOnGnome",
                   {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME",
                    "WAYLAND_DISPLAY=/nonexistent/wayland-9"},
                   {},
                   {"wayland", "xcb"}},
        TOrderCase{"EnvironmentList",
                   {"QT_QPA_PLATFORM=xcb;;bogus-one; bogus-two:option;", "WAYLAND_DISPLAY=w"},
                   {},
                   {"xcb", "bogus-one", " bogus-two"}},
        TOrderCase{"EmptyEnvironmentIsTheDefault", {"QT_QPA_PLATFORM="}, {}, {"xcb"}},
        TOrderCase{"ArgumentOverEnvironment",
                   {"QT_QPA_PLATFORM=bogus-one"},
                   {"-platform", "bogus-two;xcb:option"},
                   {"bogus-two", "xcb"}},
        TOrderCase{"LastArgument",
                   {},
                   {"-platform", "bogus-one", "--platform", "bogus-two"},
                   {"bogus-two"}},
        TOrderCase{"EmptyArgumentIsNone", {"DISPLAY=:99"}, {"-platform", ""}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's message is about the platform Qt would have failed on first.
struct TFirstCase {
    const char* name;
    std::vector<std::string> env;
    const char* err;
};

void PrintTo(const TFirstCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstFailure : public ::testing::TestWithParam<TFirstCase> {};

TEST_P(FirstFailure, IsTheOneTold) {
    const TFirstCase& c = GetParam();
    const TExit run = RunToEnd(KALVORO_APP, {}, Without(c.env));
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstFailure,
    ::testing::Values(TFirstCase{"NothingNamed", {}, "DISPLAY is not set"},
                      TFirstCase{
                          "WaylandSession",
                          {"XDG_SESSION_TYPE=wayland", "XDG_RUNTIME_DIR=/nonexistent/runtime"},
                          "no Wayland compositor listens at /nonexistent/runtime/wayland-0"},
                      TFirstCase{"CompositorAndDisplayNamed",
                                 {"WAYLAND_DISPLAY=/nonexistent/wayland-9", "DISPLAY=:99"},
                                 "no Wayland compositor listens at /nonexistent/wayland-9"}),
    [](const auto& info) { return std::string(info.param.name); });

// Qt's options, as a --help-all lists them: each name with its value's name ("" for a switch).
std::map<std::string, std::string> ListedOptions(const std::string& help) {
    static const std::regex option(R"(^  (?:-\w, )?--([\w-]+)(?: <([^>]*)>)?(?:  |$))");
    std::map<std::string, std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, option))
            options[match[1]] = match[2];
    }
    for (const char* own : {"help", "help-all", "version", "pictures", "language"})
        options.erase(own);
    return options;
}

// The widget options Qt reads without listing them in its help (Qt 6.4.2).
const std::map<std::string, std::string> kUnlistedWidgetOptions = {
    {"style", "style"}, {"stylesheet", "stylesheet"}, {"widgetcount", ""}};

std::map<std::string, std::string> QtsOptions() {
    // In an X11 session Qt lists its X11 options too.
    const TExit qt = RunToEnd(KALVORO_QT_PROBE, {"options"}, Without({"XDG_SESSION_TYPE=x11"}));
    EXPECT_EQ(qt.code, 0) << qt.err;
    return ListedOptions(qt.out);
}

// Every option of Qt's reaches the application object: the window's command line takes it, with
// one dash or two, where its value goes, before --version.
TEST(QtOptions, AreTakenAsQtTakesThem) {
    std::map<std::string, std::string> options = QtsOptions();
    ASSERT_TRUE(options.count("platform") == 1 && options.count("display") == 1)
        << "no X11 options in Qt's help";
    options.insert(kUnlistedWidgetOptions.begin(), kUnlistedWidgetOptions.end());
    for (const auto& [name, value] : options) {
        for (const char* dashes : {"-", "--"}) {
            std::vector<std::string> args = {dashes + name};
            if (!value.empty())
                args.push_back("x");
            args.push_back("--version");
            const TExit run = RunToEnd(KALVORO_APP, args, Without());
            EXPECT_EQ(run.code, 0) << args.front() << ": " << run.err;
            EXPECT_EQ(run.out, kVersionLine) << args.front();
        }
    }
}

// The window's --help-all lists Qt's options as Qt does, the unlisted widget ones beside them.
TEST(QtOptions, AreTheOnesTheWindowLists) {
    std::map<std::string, std::string> expected = QtsOptions();
    expected.insert(kUnlistedWidgetOptions.begin(), kUnlistedWidgetOptions.end());
    const TExit run = RunToEnd(KALVORO_APP, {"--help-all"}, Without());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ListedOptions(run.out), expected) << run.out;
}

// The options Qt does not list are still read by its widget application object.
TEST(QtOptions, UnlistedWidgetOptionsAreRead) {
    for (const auto& [name, value] : QtsOptions())
        EXPECT_EQ(kUnlistedWidgetOptions.count(name), 0u) << name << " is listed now";
    const TRunOptions env = Without({"QT_QPA_PLATFORM=offscreen"});
    const TExit style = RunToEnd(KALVORO_QT_PROBE, {"widgets", "-style", "windows"}, env);
    EXPECT_TRUE(Contains(style.out, "style: QWindowsStyle")) << style.out << style.err;
    const TExit sheet =
        RunToEnd(KALVORO_QT_PROBE, {"widgets", "-stylesheet", "sheet.qss", "-widgetcount"}, env);
    EXPECT_TRUE(Contains(sheet.out, "stylesheet: file:///sheet.qss")) << sheet.out;
    EXPECT_TRUE(Contains(sheet.err, "Widgets left: 0")) << sheet.err;
}

// The file argument reaches the window as the bytes typed, a name that is not UTF-8 (CP1251, as
// unzip leaves them) too, wherever it stands among the options.
TEST(FileArgument, KeepsItsBytes) {
    const std::string file = "/tmp/\xcf\xf0\xe8.bin";
    const std::vector<std::vector<std::string>> lines = {
        {KALVORO_APP, file},
        {KALVORO_APP, file, "--language", "en"},
        {KALVORO_APP, "--language", "en", "--", file},
        {KALVORO_APP, "--pictures", file},
    };
    for (std::vector<std::string> line : lines) {
        std::vector<char*> argv;
        for (std::string& arg : line)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const TCommandLine parsed = ParseCommandLine(static_cast<int>(line.size()), argv.data());
        ASSERT_FALSE(parsed.exitCode) << line.size();
        EXPECT_EQ(PathBytes(parsed.options.file), file) << line.size();
    }
}

// ProgramArguments decodes argv as Qt's application object does, without making one: the same
// list as a core application's arguments() (which takes no option out, unlike the widget
// application later) for names in UTF-8, names that are not (CP1251, as unzip leaves them) and
// bytes that are no text.
TEST(ProgramArgumentsOfQt, AreQtsOwn) {
    std::vector<std::string> line = {KALVORO_APP,        "plain.bin",  "\xd0\xbf\xd1\x80.bin",
                                     "\xef\xf0\xe8.bin", "\xff",       "-platform",
                                     "offscreen",        "--language", "ru"};
    std::vector<char*> argv;
    for (std::string& arg : line)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const QStringList ours = ProgramArguments(static_cast<int>(line.size()), argv.data());
    std::vector<char*> copy = argv;
    int count = static_cast<int>(line.size());
    const QCoreApplication app(count, copy.data());
    EXPECT_EQ(ours, QCoreApplication::arguments());
}

// An X server that takes the connection and never answers: a socket on the loopback that listens
// and accepts nothing, at the port of display `number` (6000 + number).
class TSilentServer {
  public:
    TSilentServer() {
        for (int number = 40; number < 100 && number_ < 0; ++number) {
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd_, 8) == 0) {
                number_ = number;
            } else {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~TSilentServer() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;
    // DISPLAY's value for it; empty when no port was free.
    std::string Display() const {
        return number_ < 0 ? std::string() : "127.0.0.1:" + std::to_string(number_);
    }

  private:
    int fd_ = -1;
    int number_ = -1;
};

// libxcb waits for such a server without end; the window's start says so after kDisplayAnswerWait.
TEST(Startup, SilentXServerIsTold) {
    const TSilentServer server;
    ASSERT_FALSE(server.Display().empty()) << "no free port for a display on the loopback";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-display", server.Display()}}) {
        TRunOptions options = Without();
        if (args.empty())
            options.env.push_back("DISPLAY=" + server.Display());
        const auto start = std::chrono::steady_clock::now();
        TChild child(KALVORO_APP, args, options);
        const std::optional<TExit> run = child.Wait(kDisplayAnswerWait + std::chrono::seconds(20));
        ASSERT_TRUE(run.has_value()) << "still waiting for the X server";
        EXPECT_GE(std::chrono::steady_clock::now() - start, kDisplayAnswerWait);
        EXPECT_EQ(run->code, 1) << run->err;
        EXPECT_TRUE(Contains(run->err, "the X display \"" + server.Display() +
                                           "\" took the connection but sent no reply in " +
                                           std::to_string(kDisplayAnswerWait.count()) + " seconds"))
            << run->err;
        ExpectNoQtText(*run);
    }
}

// A Unix socket that listens and accepts nothing, at `path`, or in the abstract namespace when
// `path` starts with '@'.
class TSilentSocket {
  public:
    explicit TSilentSocket(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(),
                    std::min(path.size(), sizeof address.sun_path - 1));
        socklen_t length = sizeof address;
        if (path.front() == '@') {
            address.sun_path[0] = '\0';
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
        }
        listening_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                     ::listen(fd_, 8) == 0;
    }
    ~TSilentSocket() { ::close(fd_); }
    TSilentSocket(const TSilentSocket&) = delete;
    TSilentSocket& operator=(const TSilentSocket&) = delete;
    bool Listening() const { return listening_; }

  private:
    int fd_ = -1;
    bool listening_ = false;
};

// A compositor that takes connections and never answers.
TEST(Startup, SilentWaylandCompositorIsTold) {
    testing::TempDir dir;
    const std::string path = testing::Utf8(dir / "wayland-silent");
    const TSilentSocket compositor(path);
    ASSERT_TRUE(compositor.Listening());
    TChild child(KALVORO_APP, {}, Without({"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + path}));
    const std::optional<TExit> run = child.Wait(kDisplayAnswerWait + std::chrono::seconds(20));
    ASSERT_TRUE(run.has_value()) << "still waiting for the compositor";
    EXPECT_EQ(run->code, 1) << run->err;
    EXPECT_TRUE(Contains(run->err, "the Wayland compositor at " + path +
                                       " took the connection but sent no reply in"))
        << run->err;
}

#if KALVORO_TEST_WAYLAND_SERVER
// A compositor made with libwayland-server, offering nothing but its display object: the check's
// request is one a real compositor answers, and the window goes on to Qt's platforms.
TEST(Startup, AnsweringWaylandCompositorPasses) {
    testing::TempDir dir;
    const std::string path = testing::Utf8(dir / "wayland-answering");
    wl_display* display = wl_display_create();
    ASSERT_NE(display, nullptr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 8), 0);
    ASSERT_EQ(wl_display_add_socket_fd(display, fd), 0);  // the display owns fd now
    std::atomic<int> clients = 0;
    struct TCounter {
        wl_listener listener;
        std::atomic<int>* count;
    } counter{{}, &clients};
    counter.listener.notify = [](wl_listener* listener, void*) {
        TCounter* self = wl_container_of(listener, self, listener);
        ++*self->count;
    };
    wl_display_add_client_created_listener(display, &counter.listener);
    std::atomic<bool> stop = false;
    std::thread loop([&] {
        while (!stop) {
            wl_event_loop_dispatch(wl_display_get_event_loop(display), 50);
            wl_display_flush_clients(display);
        }
    });
    {
        // Past the check Qt tries its Wayland platform, which is not made for this compositor
        // (or not installed): whatever Qt does then, it is not the check's sentence.
        TChild child(KALVORO_APP, {},
                     Without({"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + path,
                              "XDG_RUNTIME_DIR=" + testing::Utf8(dir.Path())}));
        const std::optional<TExit> ended = child.Wait(kDisplayAnswerWait / 2);
        if (ended) {
            EXPECT_FALSE(Contains(ended->err, "kalvoro:")) << ended->err;
            EXPECT_TRUE(Contains(ended->err, "Qt platform plugin \"wayland\"")) << ended->err;
        }
    }
    stop = true;
    loop.join();
    EXPECT_GE(clients.load(), 1);
    wl_display_destroy(display);
}
#endif

// An X server of the test's own (Xvfb), at the first free display number from 140.
class TXServer {
  public:
    TXServer() {
        for (int number = 140; number < 200; ++number) {
            const std::string n = std::to_string(number);
            if (std::filesystem::exists("/tmp/.X11-unix/X" + n) ||
                std::filesystem::exists("/tmp/.X" + n + "-lock"))
                continue;
            server_.emplace("/usr/bin/Xvfb", std::vector<std::string>{":" + n, "-nolisten", "tcp"});
            for (int i = 0; i < 200 && !std::filesystem::exists("/tmp/.X11-unix/X" + n); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::filesystem::exists("/tmp/.X11-unix/X" + n))
                display_ = ":" + n;
            return;
        }
    }
    ~TXServer() {
        // Asked to end, the server removes its socket and lock file; killed, it would leave them.
        if (server_) {
            server_->Signal(SIGTERM);
            server_->Wait(std::chrono::seconds(5));
        }
    }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    const std::string& Display() const { return display_; }

  private:
    std::optional<TChild> server_;
    std::string display_;
};

// A session bus (dbus-daemon) of the test's own at `path`.
class TSessionBus {
  public:
    explicit TSessionBus(const std::string& path)
        : daemon_("/usr/bin/dbus-daemon",
                  {"--session", "--nofork", "--nosyslog", "--address=unix:path=" + path}) {
        for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

  private:
    TChild daemon_;
};

// The session bus check, on this process's environment: which addresses it tries, and that it
// tells a bus that takes the connection and never answers.
struct TBusCase {
    const char* name;
    std::string address;  // "SILENT" for the silent socket's path, "BUS" for a real bus's;
                          // "-" for no address at all
    bool silent;
};

void PrintTo(const TBusCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionBus : public ::testing::TestWithParam<TBusCase> {};

TEST_P(SessionBus, SilentOneIsTold) {
    const TBusCase& c = GetParam();
    testing::TempDir dir;
    const std::string silentPath = testing::Utf8(dir / "silent");
    const std::string abstract = "@kalvoro-test-silent-" + std::to_string(::getpid());
    const TSilentSocket silent(silentPath), silentAbstract(abstract);
    ASSERT_TRUE(silent.Listening() && silentAbstract.Listening());
    std::optional<TSessionBus> bus;
    std::string address = c.address;
    for (const auto& [word, value] : {std::pair<std::string, std::string>{"SILENT", silentPath},
                                      {"ABSTRACT", abstract.substr(1)},
                                      {"BUS", testing::Utf8(dir / "bus")}}) {
        for (std::size_t at; (at = address.find(word)) != std::string::npos;)
            address.replace(at, word.size(), value);
    }
    if (c.address.find("BUS") != std::string::npos) {
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/dbus-daemon")) << "no dbus-daemon";
        bus.emplace(testing::Utf8(dir / "bus"));
    }
    const TEnvironment environment(
        c.address == "-" ? std::vector<std::string>{}
                         : std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address});
    if (c.address == "-")
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto start = std::chrono::steady_clock::now();
    const TDisplayCheck check = CheckSessionBus();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(check.result == TDisplayCheck::Result::BusSilent, c.silent) << check.name;
    if (c.silent)
        EXPECT_GE(took, kDisplayAnswerWait);
    else
        EXPECT_LT(took, kDisplayAnswerWait);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionBus,
    ::testing::Values(
        TBusCase{"NoAddress", "-", false}, TBusCase{"Silent", "unix:path=SILENT", true},
        TBusCase{"SilentWithMoreKeys", "unix:guid=0123,path=SILENT", true},
        TBusCase{"SilentAbstract", "unix:abstract=ABSTRACT", true},
        TBusCase{"NoneThere", "unix:path=/nonexistent/bus", false},
        TBusCase{"SilentAfterNoneThere", "unix:path=/nonexistent/bus;unix:path=SILENT", true},
        TBusCase{"OtherTransportFirst", "tcp:host=127.0.0.1,port=1;unix:path=SILENT", false},
        TBusCase{"RealBus", "unix:path=BUS", false},
        TBusCase{"RealBusBeforeSilent", "unix:path=BUS;unix:path=SILENT", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Qt's widget application still waits without end for a session bus that does not answer, as
// it shows its first widget: the check is needed while this holds.
TEST(SessionBusOfQt, IsWaitedForWithoutEnd) {
    const TXServer x;
    ASSERT_FALSE(x.Display().empty()) << "no Xvfb";
    testing::TempDir dir;
    const std::string path = testing::Utf8(dir / "silent");
    const TSilentSocket silent(path);
    ASSERT_TRUE(silent.Listening());
    const auto env = [&](const std::string& bus) {
        return Without({"DISPLAY=" + x.Display(), "DBUS_SESSION_BUS_ADDRESS=" + bus,
                        "XDG_RUNTIME_DIR=" + testing::Utf8(dir.Path())});
    };
    {
        TChild qt(KALVORO_QT_PROBE, {"window"}, env("unix:path=/nonexistent/bus"));
        const std::optional<TExit> ended = qt.Wait(kDisplayAnswerWait);
        ASSERT_TRUE(ended.has_value()) << "Qt's label did not come up without a bus";
        EXPECT_EQ(ended->code, 0) << ended->err;
    }
    TChild qt(KALVORO_QT_PROBE, {"window"}, env("unix:path=" + path));
    const std::optional<TExit> ended = qt.Wait(2 * kDisplayAnswerWait);
    EXPECT_FALSE(ended.has_value()) << "Qt no longer waits for the bus: " << ended->err;

    // The window's start tells it instead.
    TChild window(KALVORO_APP, {}, env("unix:path=" + path));
    const std::optional<TExit> told = window.Wait(kDisplayAnswerWait + std::chrono::seconds(20));
    ASSERT_TRUE(told.has_value()) << "the window's start waits for the bus";
    EXPECT_EQ(told->code, 1);
    EXPECT_TRUE(Contains(told->err, "the session bus at unix:path=" + path +
                                        " took the connection but sent no reply"))
        << told->err;
}

#ifdef __linux__
// The display check sends the program away before Qt has loaded its platform library.
TEST(Startup, LoadsNoQtPlatformBeforeTheDisplayCheck) {
    const TExit run = RunToEnd(KALVORO_APP, {}, Without({"QT_QPA_PLATFORM=xcb", "LD_DEBUG=files"}));
    ASSERT_TRUE(run.Exited()) << "killed by signal " << -run.code << "\n" << run.err;
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "libQt6Core.so.6")) << "no loader log:\n" << run.err;
    EXPECT_FALSE(Contains(run.err, "libQt6XcbQpa.so.6")) << run.err;
}
#endif

}  // namespace
}  // namespace kalvoro
