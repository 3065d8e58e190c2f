// The backup and the read-back under faults, through the test copy of the command line: a file
// system without hard links gets a copy; a replacement that fails takes its backup away again;
// a result changed on the disk between the flush and the read-back is caught.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"

namespace kalvoro::robust {
namespace {

// Where a second name cannot be made (EPERM: FAT, or another user's file under
// protected_hardlinks; EMLINK: too many names), the backup is a copy with the original's bytes,
// permissions and modification time.
TEST(Backup, WithoutHardLinksItIsACopy) {
    for (const char* error : {"EPERM", "EMLINK"}) {
        SCOPED_TRACE(error);
        TempDir dir;
        const fs::path path = dir / "image.bin";
        const auto original = BuildFixtureImage(0);
        WriteWholeFile(path, original);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const struct timespec times[2] = {{1000000000, 0}, {1100000000, 789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        const struct stat before = StatOf(path);

        const TExit run = RunToEnd(HookedCli(), {"patch", "languages", path.string()},
                                   {.env = {std::string("KALVORO_TEST_FAULT=link=") + error}});
        ASSERT_TRUE(run.Exited() && run.code == 0) << run.err;
        const fs::path backup = path.string() + ".orig";
        EXPECT_TRUE(Contains(run.out, "Original kept as " + backup.string())) << run.out;
        EXPECT_TRUE(ReadWholeFile(backup) == original);
        const struct stat copy = StatOf(backup);
        EXPECT_NE(copy.st_ino, before.st_ino);
        EXPECT_EQ(copy.st_mode & 07777, 0640u);
        EXPECT_EQ(copy.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(copy.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_TRUE(ReadWholeFile(path) != original);
        EXPECT_EQ(FolderEntries(dir.Path()),
                  (std::set<std::string>{"image.bin", "image.bin.orig"}));
    }
}

// Any other failure to make the backup stops the patch before the file is replaced.
TEST(Backup, AFailedBackupStopsThePatch) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    const auto original = BuildFixtureImage(0);
    WriteWholeFile(path, original);
    const TExit run = RunToEnd(HookedCli(), {"patch", "upper", path.string()},
                               {.env = {"KALVORO_TEST_FAULT=link=EACCES"}});
    ASSERT_TRUE(run.Exited());
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Contains(run.err, "Cannot keep the original of \"" + path.string() + "\" as \"" +
                                      path.string() + ".orig\""))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "the file was not changed")) << run.err;
    EXPECT_TRUE(ReadWholeFile(path) == original);
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"image.bin"});
}

// The backup is made just before the replacement; when the replacement fails, the backup of
// this attempt goes too, by link or by copy.
TEST(Backup, AFailedReplacementLeavesNoBackup) {
    for (const char* faults : {"rename=EACCES", "rename=EACCES,link=EPERM"}) {
        SCOPED_TRACE(faults);
        TempDir dir;
        const fs::path path = dir / "image.bin";
        const auto original = BuildFixtureImage(0);
        WriteWholeFile(path, original);
        const TExit run = RunToEnd(HookedCli(), {"patch", "languages", path.string()},
                                   {.env = {std::string("KALVORO_TEST_FAULT=") + faults}});
        ASSERT_TRUE(run.Exited());
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_TRUE(Contains(run.err, "Cannot rename file")) << run.err;
        EXPECT_TRUE(ReadWholeFile(path) == original);
        EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"image.bin"});
    }
}

// Killed between the backup and the replacement, the file and its backup are two names of the
// original's own contents. The next patch takes that for the backup it is (not for a file with
// several names that a patch would split), keeps it and replaces the file.
TEST(Backup, APatchAfterAKillBetweenBackupAndReplacementGoesOn) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    const fs::path backup = path.string() + ".orig";
    const auto original = BuildFixtureImage(0);
    WriteWholeFile(path, original);
    {
        TChild child(HookedCli(), {"patch", "upper", path.string()},
                     {.env = {"KALVORO_TEST_PAUSE=backup-made"}});
        ASSERT_TRUE(child.WaitStopped(std::chrono::seconds(60)));
        child.Kill();
        ASSERT_TRUE(child.Wait(std::chrono::seconds(60)).has_value());
    }
    RemoveTemporaries(dir.Path());
    ASSERT_EQ(StatOf(path).st_ino, StatOf(backup).st_ino);
    ASSERT_EQ(StatOf(path).st_nlink, 2u);

    const TExit run = RunToEnd(Cli(), {"patch", "upper", path.string()});
    ASSERT_TRUE(run.Exited());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "exists already")) << run.err;
    EXPECT_TRUE(ReadWholeFile(backup) == original);
    EXPECT_TRUE(ReadWholeFile(path) != original);
    EXPECT_EQ(StatOf(path).st_nlink, 1u);
    EXPECT_EQ(StatOf(backup).st_nlink, 1u);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"image.bin", "image.bin.orig"}));
}

// Stopped after the flush, the result is changed on the disk (a byte, or its length) before it
// is read back: the read-back names the first offset that differs, exits 1 and keeps the backup.
TEST(Verify, AResultChangedBeforeTheReadBackIsCaught) {
    struct TCase {
        const char* name;
        int64_t offset;  // the byte changed, or with cut, the new length
        bool cut;
    };
    const TCase cases[] = {
        {"one byte in the middle", 5000001, false},
        {"the first byte", 0, false},
        {"cut short", 4096, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "image.bin";
        const auto original = BuildFixtureImage(0);
        WriteWholeFile(path, original);
        TChild child(HookedCli(), {"patch", "languages", path.string(), "--verify"},
                     {.env = {"KALVORO_TEST_PAUSE=before-verify"}});
        ASSERT_TRUE(child.WaitStopped(std::chrono::seconds(60)));

        const int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        if (c.cut) {
            ASSERT_EQ(::ftruncate(fd, c.offset), 0);
        } else {
            uint8_t byte = 0;
            ASSERT_EQ(::pread(fd, &byte, 1, c.offset), 1);
            byte ^= 0x5A;
            ASSERT_EQ(::pwrite(fd, &byte, 1, c.offset), 1);
        }
        ASSERT_EQ(::fsync(fd), 0);
        ::close(fd);

        child.Continue();
        const auto exit = child.Wait(std::chrono::seconds(60));
        ASSERT_TRUE(exit.has_value() && exit->Exited());
        EXPECT_EQ(exit->code, 1);
        EXPECT_TRUE(Contains(exit->err, "Verification of file \"" + path.string() + "\" failed"))
            << exit->err;
        EXPECT_TRUE(Contains(exit->err, "first at offset " + std::to_string(c.offset) + " ("))
            << exit->err;
        EXPECT_TRUE(Contains(exit->err, "The original is kept as \"" + path.string() + ".orig\""))
            << exit->err;
        EXPECT_FALSE(Contains(exit->out, "SHA256")) << exit->out;
        EXPECT_TRUE(ReadWholeFile(path.string() + ".orig") == original);
    }
}

}  // namespace
}  // namespace kalvoro::robust
