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
    const std::string here = dir.Path().string();
    const TCase cases[] = {
        {"X10XEWK2.bin", here + "/X10XEWK2.bin"},
        {".\\X10XEWK2.bin", here + "/X10XEWK2.bin"},
        {"sub/../a.bin", here + "/a.bin"},
        {"sub\\b.bin", here + "/sub/b.bin"},
        {"/tmp/./c.bin", "/tmp/c.bin"},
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
    EXPECT_EQ(early.String(), here + "/d.bin");
}

// A file in a folder: opened by the absolute path, shown as the typed folder and the name.
TEST(Path, ChildJoinsTheNameToBothForms) {
    const TPath folder("pictures\\out");
    const TPath file = folder.Child("01.png");
    EXPECT_EQ(file.String(), folder.String() + "/01.png");
    EXPECT_EQ(file.Shown(), "pictures/out/01.png");
}

}  // namespace
}  // namespace kalvoro
