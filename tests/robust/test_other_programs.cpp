// Another program that ignores the lock and changes the file while a patch runs: the patch
// notices before it replaces anything and refuses with the "changed meanwhile" error; whatever
// that program did stays. A file cut under the patch is such a change too, not a crash.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"

namespace kalvoro::robust {
namespace {

// Grows the same file in place through a descriptor of its own; O_APPEND puts the bytes at
// whatever the end is at that moment. The helper returns void because the ASSERT macros need that,
// and a failed one leaves only this helper, not the calling test.
void Append(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Opened without O_TRUNC, so a write inside the file keeps its length and leaves contents and
// times as the only difference.
void WriteAt(const fs::path& path, off_t at, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

const std::vector<uint8_t> kForeign = {'o', 't', 'h', 'e', 'r'};

// `phase` names the point where the patching child pauses, `make` runs while it is stopped there,
// and `result` computes the whole expected file afresh from the untouched original.
struct TChange {
    const char* name;
    const char* phase;
    std::function<void(const fs::path&)> make;
    std::function<std::vector<uint8_t>()> result;  // the file afterwards: what that program made
};

const std::vector<TChange>& Changes() {
    static const std::vector<TChange> changes = {
        {"AppendedWhileEditing", "after-read", [](const fs::path& p) { Append(p, kForeign); },
         [] {
             auto bytes = Original();
             bytes.insert(bytes.end(), kForeign.begin(), kForeign.end());
             return bytes;
         }},
        {"AppendedBeforeTheRename", "before-rename", [](const fs::path& p) { Append(p, kForeign); },
         [] {
             auto bytes = Original();
             bytes.insert(bytes.end(), kForeign.begin(), kForeign.end());
             return bytes;
         }},
        {"OverwrittenWhileEditing", "after-read",
         [](const fs::path& p) { WriteAt(p, 4096, kForeign); },
         [] {
             // Five bytes at offsets 4096 to 4100 are replaced and the size stays equal, so this
             // case can't be noticed by comparing sizes.
             auto bytes = Original();
             std::copy(kForeign.begin(), kForeign.end(), bytes.begin() + 4096);
             return bytes;
         }},
        {"CutWhileEditing", "after-read", [](const fs::path& p) { fs::resize_file(p, 1000); },
         [] { return std::vector<uint8_t>(Original().begin(), Original().begin() + 1000); }},
        {"CutAfterTheNewCopyWasWritten", "temp-written",
         [](const fs::path& p) { fs::resize_file(p, 1000); },
         [] { return std::vector<uint8_t>(Original().begin(), Original().begin() + 1000); }},
        {"ReplacedBeforeTheRename", "before-rename",
         [](const fs::path& p) {
             // The new file is made in the same folder and renamed over the image, so the name
             // then leads to a different file instead of to changed bytes in the old one. The
             // rename also uses up other.tmp, which the folder check at the end relies on.
             const fs::path other = p.parent_path() / "other.tmp";
             WriteWholeFile(other, kForeign);
             fs::rename(other, p);
         },
         [] { return kForeign; }},
    };
    return changes;
}

using TParam = TCaseAndMethod;

class OtherPrograms : public ::testing::TestWithParam<TParam> {};

TEST_P(OtherPrograms, AChangeMeanwhileIsRefusedAndKept) {
    const TChange& change = Changes()[std::get<0>(GetParam())];
    const std::string method = std::get<1>(GetParam());
    TempDir dir;
    const fs::path path = dir / "image.bin";
    WriteWholeFile(path, Original());
    TChild child(HookedCli(), {"patch", method, path.string()},
                 {.env = {std::string("KALVORO_TEST_PAUSE=") + change.phase}});
    // The change must wait for this stop; made earlier, it could land before the child reached the
    // phase under test.
    ASSERT_TRUE(child.WaitStopped(std::chrono::seconds(60)));
    // Past the file system's timestamp granularity, so that the change shows in the times as it
    // would for any change made later than the open.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    change.make(path);
    child.Continue();
    const auto exit = child.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(exit.has_value());
    // Checked before the exit code, because for a child killed by a signal `code` holds the
    // signal's number instead.
    ASSERT_TRUE(exit->Exited()) << "killed by signal " << exit->code;
    EXPECT_EQ(exit->code, 1);
    EXPECT_EQ(exit->err, "The file \"" + path.string() +
                             "\" was changed by another program after it was identified; nothing "
                             "was written\n");
    EXPECT_TRUE(ReadWholeFile(path) == change.result()) << "the other program's change was lost";
    // One entry means that neither a temporary copy nor an image.bin.orig is left behind by the
    // refused patch.
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"image.bin"});
}

// Pairs each index into Changes() with each method, so a row added there is tested without
// touching this.
std::vector<TParam> Params() {
    return EachCaseAndMethod(Changes().size());
}

INSTANTIATE_TEST_SUITE_P(EachChange, OtherPrograms, ::testing::ValuesIn(Params()),
                         [](const ::testing::TestParamInfo<TParam>& info) {
                             return CaseAndMethodName(Changes(), info.param);
                         });

}  // namespace
}  // namespace kalvoro::robust
