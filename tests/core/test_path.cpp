// The path type the front ends make from what the user typed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file/Path.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;

// Absolute paths are in the system's own form: "\" between folders on Windows.
const std::string kSep(1, static_cast<char>(fs::path::preferred_separator));

// Made once from the typed text: absolute against the current folder, backslashes taken as
// separators, "." and ".." resolved; the typed text is kept for messages.
TEST(Path, IsMadeAbsoluteOnceAndKeepsWhatWasTyped) {
    testing::TempDir dir;
    const fs::path old = fs::current_path();
    fs::current_path(dir.Path());
    struct TCase {
        std::string typed;
        std::string absolute;
    };
    const std::string here = testing::Utf8(dir.Path());
    const TCase cases[] = {
        {"X10XEWK2.bin", here + kSep + "X10XEWK2.bin"},
        {".\\X10XEWK2.bin", here + kSep + "X10XEWK2.bin"},
        {"sub/../a.bin", here + kSep + "a.bin"},
        {"sub\\b.bin", here + kSep + "sub" + kSep + "b.bin"},
        // On Windows: on the current folder's drive.
        {"/tmp/./c.bin", testing::Utf8(fs::absolute("/tmp/c.bin"))},
        {"", ""},
    };
    for (const TCase& c : cases) {
        const TPath path(c.typed);
        EXPECT_EQ(path.String(), c.absolute) << c.typed;
        EXPECT_EQ(path.Shown(), c.typed);
        EXPECT_EQ(path.Empty(), c.typed.empty());
    }
    // Made before the current folder changes, it still names the same file.
    const TPath early("d.bin");
    fs::current_path(old);
    EXPECT_EQ(early.String(), here + kSep + "d.bin");
}

#ifndef _WIN32
// The system resolves ".." after a symbolic link from where the link leads: so does the path,
// and a patch through it changes the file the system names, not a namesake beside the link.
TEST(Path, DotDotAfterALinkIsLeftToTheSystem) {
    testing::TempDir dir;
    fs::create_directories(dir / "real" / "inner");
    fs::create_directory_symlink(dir / "real" / "inner", dir / "link");
    const std::string here = testing::Utf8(dir.Path());
    const TPath path(here + "/link/../x.bin");
    EXPECT_EQ(path.String(), here + "/link/../x.bin");
    EXPECT_EQ(fs::weakly_canonical(path.String()), fs::weakly_canonical(dir / "real" / "x.bin"));
    EXPECT_EQ(TPath(here + "/real/inner/../x.bin").String(), here + "/real/x.bin");
}
#endif

// A file in a folder: opened by the absolute path, shown as the typed folder and the name.
TEST(Path, ChildJoinsTheNameToBothForms) {
    const TPath folder("pictures\\out");
    const TPath file = folder.Child("01.png");
    EXPECT_EQ(file.String(), folder.String() + kSep + "01.png");
    EXPECT_EQ(file.Shown(), "pictures" + kSep + "out" + kSep + "01.png");
}

}  // namespace
}  // namespace kalvoro
