// kalvoro answers its command line on the terminal before anything needs a display, and says
// in a sentence when there is no display to show the window on.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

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

// The display check tries the platforms in the order Qt itself does, so that its message is
// about the one Qt would have failed on first: Qt's own order read from its failure (it names
// every platform it tries), as Qt 6.4.2 has it, and the window's message about the same one.
struct TOrderCase {
    const char* name;
    std::vector<std::string> env;
    bool waylandFirst;
};

void PrintTo(const TOrderCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformOrder : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(PlatformOrder, IsQtsOwn) {
    const TOrderCase& c = GetParam();
    const TExit qt = RunToEnd(KALVORO_QT_PROBE, {}, Without(c.env));
    const std::size_t x = qt.err.find("plugin \"xcb\"");
    const std::size_t wayland = qt.err.find("plugin \"wayland\"");
    ASSERT_NE(x, std::string::npos) << qt.err;
    EXPECT_EQ(wayland < x, c.waylandFirst) << qt.err;
    const TExit run = RunToEnd(KALVORO_APP, {}, Without(c.env));
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, wayland < x ? "no Wayland compositor listens at"
                                              : "DISPLAY is not set"))
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformOrder,
    ::testing::Values(
        TOrderCase{"NothingNamed", {}, false},
        TOrderCase{"XSession", {"XDG_SESSION_TYPE=x11"}, false},
        TOrderCase{"CompositorNamed", {"WAYLAND_DISPLAY=/nonexistent/wayland-9"}, true},
        TOrderCase{"CompositorNamedInAnXSession",
                   {"XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=/nonexistent/wayland-9"},
                   true},
        TOrderCase{"WaylandSession",
                   {"XDG_SESSION_TYPE=wayland", "XDG_RUNTIME_DIR=/nonexistent/runtime"},
                   true},
        TOrderCase{"WaylandSessionOnGnome",
                   {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME",
                    "WAYLAND_DISPLAY=/nonexistent/wayland-9"},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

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
