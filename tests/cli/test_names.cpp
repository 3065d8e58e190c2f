// File names as a person reads them: control characters and invalid UTF-8 escaped in messages
// and listings, and the SHA256 line exactly as GNU sha256sum writes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;
using testing::BuildFixtureImage;
using testing::RunCli;
using testing::RunToEnd;
using testing::TempDir;
using testing::Utf8;
using testing::WriteWholeFile;

struct TNastyName {
    const char* what;
    std::string name;   // as it is on the disk
    std::string shown;  // as every message and listing must print it
};

// Windows takes none of the control characters into a name, nor invalid UTF-8 from the command
// line: the table is POSIX's.
const std::vector<TNastyName> kNames = {
    {"terminal title", "e\x1b]0;PWNED\a.bin", "e\\033]0;PWNED\\a.bin"},
    {"newline", "new\nline.bin", "new\\nline.bin"},
    {"tab", "tab\there.bin", "tab\\there.bin"},
    {"carriage return", "cr\rx.bin", "cr\\rx.bin"},
    {"invalid UTF-8", "bad\xff\xc3.bin", "bad\\377\\303.bin"},
    {"overlong slash", "over\xc0\xaf.bin", "over\\300\\257.bin"},
    {"C1 CSI", "csi\xc2\x9b" "31m.bin", "csi\\302\\23331m.bin"},
    {"DEL", "del\x7f.bin", "del\\177.bin"},
    {"backslash and ESC", "a\\b\x1b.bin", "a\\\\b\\033.bin"},
    {"quote and BEL", "q\"\a.bin", "q\\\"\\a.bin"},
    {"plain backslash", "a\\b.bin", "a\\b.bin"},
    {"Cyrillic", "Прошивка X10.bin", "Прошивка X10.bin"},
};

#ifdef _WIN32
#define POSIX_NAMES_ONLY() GTEST_SKIP() << "Windows takes no control characters into a name"
#else
#define POSIX_NAMES_ONLY() (void)0
#endif

// identify, its error, pictures list and a patch's messages name the file escaped; a normal
// name, Cyrillic included, as it is.
TEST(CliNames, MessagesAndListingsEscapeTheName) {
    POSIX_NAMES_ONLY();
    for (const TNastyName& c : kNames) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = Utf8(fs::canonical(dir.Path()));
        const std::string unknown = folder + "/" + c.name;
        WriteWholeFile(fs::path(unknown), {'x'});

        testing::TExit run = RunCli({"identify", unknown});
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.out, folder + "/" + c.shown + ": unknown\n");

        // A missing name's backslashes are folder separators: those names are named existing.
        const bool separators = c.name.find('\\') != std::string::npos;
        if (!separators) {
            run = RunCli({"identify", unknown + ".none"});
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err, "Cannot open file \"" + folder + "/" + c.shown +
                                   ".none\". No such file or directory\n");
        }

        const std::string fixture = folder + "/fw-" + c.name;
        WriteWholeFile(fs::path(fixture), BuildFixtureImage(0));
        run = RunCli({"pictures", "list", fixture});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
                  folder + "/fw-" + c.shown +
                      ": X10XEWK2 (identified by its signature), icon table at 0x" +
                      run.out.substr(run.out.find("0x") + 2, 8) + "\n");

        run = RunCli({"patch", "upper", fixture});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("Original kept as " + folder + "/fw-" + c.shown + ".orig\n"),
                  std::string::npos)
            << run.out;
        if (!separators) {
            run = RunCli({"restore", fixture + "x"});
            EXPECT_EQ(run.code, 3);
            EXPECT_EQ(run.err, "There is no backup of " + folder + "/fw-" + c.shown + "x: " +
                                   folder + "/fw-" + c.shown +
                                   "x.orig does not exist. Nothing was changed.\n");
        }
    }
}

// What GNU sha256sum --tag prints for the file.
std::string GnuLine(const std::string& file) {
    const testing::TExit run = RunToEnd("/usr/bin/sha256sum", {"--tag", file});
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
}

std::string ShaLineOf(const std::string& out) {
    const std::size_t at = out.find("SHA256 (");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at > 0 && out[at - 1] == '\\' ? at - 1 : at;
    const std::size_t end = out.find(" = ", at);
    return out.substr(from, out.find('\n', end) + 1 - from);
}

// The SHA256 line of a patch is the one GNU sha256sum prints for the same name, and
// sha256sum -c takes it.
TEST(CliNames, TheSha256LineIsGnusOwn) {
    POSIX_NAMES_ONLY();
    std::vector<TNastyName> names = kNames;
    names.push_back({"every escape", "x\\n\n\r\\.bin", ""});
    names.push_back({"plain", "X10XEWK2.bin", ""});
    for (const TNastyName& c : names) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = Utf8(fs::canonical(dir.Path())) + "/" + c.name;
        WriteWholeFile(fs::path(file), BuildFixtureImage(0));
        const testing::TExit run = RunCli({"patch", "upper", file, "--no-backup"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string line = ShaLineOf(run.out);
        EXPECT_EQ(line, GnuLine(file));
        const std::string sums = Utf8(dir.Path() / "sums");
        WriteWholeFile(sums, std::vector<uint8_t>(line.begin(), line.end()));
        const testing::TExit check = RunToEnd("/usr/bin/sha256sum", {"-c", "--strict", sums});
        EXPECT_EQ(check.code, 0) << check.out << check.err;
    }
}

}  // namespace
}  // namespace kalvoro
