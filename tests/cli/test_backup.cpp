// The original is never lost: the backup a patch keeps, restore, --output and --verify, through
// the built kalvoro-cli as a real process.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file/Stream.h"
#include "firmware/uOffsets.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Checks.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Sha256Sum.h"
#include "tests/support/TempDir.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;
using testing::BuildFixtureImage;
using testing::Contains;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::Sha256Sum;
using testing::StatOf;
using testing::TempDir;
using testing::Utf8;
using testing::WriteWholeFile;

const char* const kMethods[] = {"languages", "upper"};

// What the method makes of an unpatched X10XEWK2 image, by the engine's own procedure on a copy.
std::vector<uint8_t> PatchedInMemory(const std::string& method) {
    TMemoryStream image(BuildFixtureImage(0));
    const TOffsetsStruct S = DerivedFirmware(0);
    ApplyPatch(
        image,
        std::string(method) == "languages" ? TPatchMethod::Languages : TPatchMethod::UpperMemory, S,
        MakeIconParams(60, 60, 34, 14));
    return image.Bytes();
}

// The line with the result's SHA-256, in the form sha256sum -c reads, for a file.
std::string ShaLine(const std::string& file) {
    return "SHA256 (" + fs::canonical(file).string() + ") = " + Sha256Sum(file) + "\n";
}

// The original's contents become the backup without a copy: the backup is the original's own
// file, and the patched file a new one, each with one name, so that nothing counts as a file
// with several names at the next patch.
TEST(CliBackup, APatchKeepsTheOriginalAsItsOwnFile) {
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        TempDir dir;
        const std::string file = Utf8(dir / "X10XEWK2.bin");
        const std::string backup = file + ".orig";
        const auto original = BuildFixtureImage(0);
        WriteWholeFile(file, original);
        ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
        const struct stat before = StatOf(file);

        const testing::TExit run = RunCli({"patch", method, file});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, "Original kept as " + fs::canonical(backup).string() + "\n"))
            << run.out;
        EXPECT_TRUE(Contains(run.out, ShaLine(file))) << run.out;
        EXPECT_EQ(run.err, "");

        EXPECT_TRUE(ReadWholeFile(backup) == original);
        EXPECT_TRUE(ReadWholeFile(file) == PatchedInMemory(method));
#ifndef _WIN32
        // Windows has neither inodes nor mode bits; its backup is a copy.
        const struct stat kept = StatOf(backup);
        const struct stat patched = StatOf(file);
        EXPECT_EQ(kept.st_ino, before.st_ino);
        EXPECT_NE(patched.st_ino, before.st_ino);
        EXPECT_EQ(kept.st_nlink, 1u);
        EXPECT_EQ(patched.st_nlink, 1u);
        EXPECT_EQ(kept.st_mode & 07777, 0604u);
        EXPECT_EQ(patched.st_mode & 07777, 0604u);
#else
        (void)before;
#endif
        EXPECT_EQ(testing::FolderEntries(dir.Path()),
                  (std::set<std::string>{"X10XEWK2.bin", "X10XEWK2.bin.orig"}));
    }
}

// The oldest original is the one worth keeping: a second patch leaves it as it is and says so;
// a patch that finds an unrelated file of the backup's name refuses, as it is no original.
TEST(CliBackup, AnExistingBackupIsNeverOverwritten) {
    TempDir dir;
    const std::string file = Utf8(dir / "fw.bin");
    const std::string backup = file + ".orig";
    const auto original = BuildFixtureImage(0);
    WriteWholeFile(file, original);
    ASSERT_EQ(RunCli({"patch", "upper", file}).code, 0);
    const auto once = ReadWholeFile(file);

    const testing::TExit again = RunCli({"patch", "upper", file, "--pos", "1,1"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_FALSE(Contains(again.out, "Original kept")) << again.out;
    EXPECT_TRUE(Contains(again.err, fs::canonical(backup).string() + " exists already"))
        << again.err;
    EXPECT_TRUE(Contains(again.out, ShaLine(file))) << again.out;
    EXPECT_TRUE(ReadWholeFile(backup) == original);
    EXPECT_TRUE(ReadWholeFile(file) != once);
    EXPECT_EQ(StatOf(file).st_nlink, 1u);

    const std::string other = Utf8(dir / "other.bin");
    WriteWholeFile(other, original);
    WriteWholeFile(other + ".orig", {1, 2, 3});
    const testing::TExit unrelated = RunCli({"patch", "languages", other});
    ASSERT_EQ(unrelated.code, 3) << unrelated.err;
    EXPECT_TRUE(Contains(unrelated.err, "exists already and is no known version")) << unrelated.err;
    EXPECT_TRUE(Contains(unrelated.err, "--no-backup")) << unrelated.err;
    EXPECT_EQ(ReadWholeFile(other + ".orig"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(ReadWholeFile(other) == original);
}

// A backup is kept only if a restore would take it back: an existing NAME.orig counts as the
// original only when it is unpatched and of the file's version, or, for a file of no known
// version, the file's own bytes; a patched file gets no new NAME.orig, and no line says that an
// original was kept. What is kept, restore --force puts back.
TEST(CliBackup, ABackupIsKeptOnlyIfARestoreWouldTakeIt) {
    const auto original = BuildFixtureImage(0);
    const auto upper = PatchedInMemory("upper");
    const std::vector<uint8_t> unknown(70000, 0xA5);
    const std::vector<uint8_t> hello = {'h', 'e', 'l', 'l', 'o', '\n'};
    const std::vector<std::string> forced = {"patch",      "upper",    "FILE",
                                             "--firmware", "x10xewk2", "--force"};
    struct TCase {
        const char* name;
        std::vector<uint8_t> file;
        std::optional<std::vector<uint8_t>> backup;  // none: there is no NAME.orig
        std::vector<std::string> args;               // FILE stands for the file
        const char* says;  // on the error stream; refused unless kept or none is made
        bool kept;         // the backup is kept as the original
    };
    const TCase cases[] = {
        {"a patched backup of a fresh original",
         original,
         upper,
         {"patch", "upper", "FILE"},
         "exists already and is an upper-memory-patched X10XEWK2, not an original",
         false},
        {"a backup of no known version beside a known file",
         original,
         hello,
         {"patch", "upper", "FILE"},
         "exists already and is no known version while the file is an unpatched X10XEWK2",
         false},
        {"another file beside one of no known version", unknown, hello, forced,
         "exists already and is not the same as the file, which is of no known version", false},
        {"the same bytes beside one of no known version", unknown, unknown, forced,
         "exists already and was left as it was", true},
        {"the original beside its patched file",
         upper,
         original,
         {"patch", "upper", "FILE", "--pos", "1,1"},
         "exists already and was left as it was",
         true},
        {"a patched file without one",
         upper,
         std::nullopt,
         {"patch", "upper", "FILE", "--pos", "1,1"},
         "is an upper-memory-patched X10XEWK2, not an original: no backup of it was made",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        const std::string backup = file + ".orig";
        WriteWholeFile(file, c.file);
        if (c.backup)
            WriteWholeFile(backup, *c.backup);
        std::vector<std::string> args = c.args;
        std::replace(args.begin(), args.end(), std::string("FILE"), file);
        const testing::TExit run = RunCli(args);
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        EXPECT_FALSE(Contains(run.out, "Original kept")) << run.out;
        if (!c.backup) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_FALSE(fs::exists(fs::symlink_status(backup)));
            EXPECT_TRUE(ReadWholeFile(file) != c.file);
            continue;
        }
        EXPECT_TRUE(ReadWholeFile(backup) == *c.backup);
        if (!c.kept) {
            EXPECT_EQ(run.code, 3) << run.err;
            EXPECT_TRUE(Contains(
                run.err,
                "Move it away; the file was not changed. Or, to keep no copy, add --no-backup"))
                << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(ReadWholeFile(file) == c.file);
            continue;
        }
        EXPECT_EQ(run.code, 0) << run.err;
        const testing::TExit restore = RunCli({"restore", file, "--force"});
        EXPECT_EQ(restore.code, 0) << restore.err;
        EXPECT_TRUE(ReadWholeFile(file) == *c.backup);
    }
}

// --no-backup keeps nothing; a refused or failed patch keeps nothing either.
TEST(CliBackup, NoBackupWhenAskedOrWhenNothingWasWritten) {
    struct TCase {
        const char* name;
        std::vector<std::string> args;  // FILE stands for the file
        int profile;
        int exitCode;
        uint64_t fileSizeLimit = 0;
    };
    const TCase cases[] = {
        {"--no-backup", {"patch", "languages", "FILE", "--no-backup"}, 0, 0},
        {"unknown version", {"patch", "languages", "FILE"}, -1, 3},
        {"another version", {"patch", "upper", "FILE", "--firmware", "X100XEDC2"}, 0, 3},
        {"no room for the new contents", {"patch", "upper", "FILE"}, 0, 1, 1u << 20},
        {"pictures into an unpatched file", {"pictures", "import", "FILE", "FILE"}, 0, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileSizeLimit > 0 && !testing::kPosixChildren)
            continue;  // Windows: no file-size limit to make the write fail
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        const auto original =
            c.profile < 0 ? std::vector<uint8_t>(100000, 0x5A) : BuildFixtureImage(c.profile);
        WriteWholeFile(file, original);
        std::vector<std::string> args = c.args;
        for (auto& a : args)
            a = a == "FILE" ? file : a;
        testing::TRunOptions options;
        if (c.fileSizeLimit > 0)
            options.fileSizeLimit = c.fileSizeLimit;
        const testing::TExit run = RunCli(args, options);
        EXPECT_EQ(run.code, c.exitCode) << run.err;
        EXPECT_FALSE(Contains(run.out, "Original kept")) << run.out;
        EXPECT_EQ(testing::FolderEntries(dir.Path()), std::set<std::string>{"fw.bin"});
        if (c.exitCode == 0) {
            EXPECT_TRUE(Contains(run.out, ShaLine(file))) << run.out;
        } else {
            EXPECT_TRUE(ReadWholeFile(file) == original);
        }
    }
}

// restore puts the original back, whole, and keeps the backup; the next patch works as on a
// file never patched.
TEST(CliRestore, RoundTrip) {
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        const auto original = BuildFixtureImage(0);
        WriteWholeFile(file, original);
        ASSERT_EQ(RunCli({"patch", method, file}).code, 0);
        ASSERT_TRUE(ReadWholeFile(file) != original);

        const testing::TExit restore = RunCli({"restore", file, "--verify"});
        ASSERT_EQ(restore.code, 0) << restore.err;
        EXPECT_TRUE(ReadWholeFile(file) == original);
        EXPECT_TRUE(ReadWholeFile(file + ".orig") == original);
        EXPECT_TRUE(Contains(restore.out,
                             "restored from " + fs::canonical(file).string() + ".orig (X10XEWK2)"))
            << restore.out;
        EXPECT_TRUE(Contains(restore.out, ShaLine(file))) << restore.out;
        // The patched file it replaced is kept.
        EXPECT_TRUE(Contains(restore.out,
                             "Patched file kept as " + fs::canonical(file).string() + ".patched"))
            << restore.out;
        EXPECT_TRUE(ReadWholeFile(file + ".patched") == PatchedInMemory(method));
        EXPECT_EQ(testing::FolderEntries(dir.Path()),
                  (std::set<std::string>{"fw.bin", "fw.bin.orig", "fw.bin.patched"}));

        const testing::TExit again = RunCli({"patch", method, file});
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_TRUE(ReadWholeFile(file) == PatchedInMemory(method));
        EXPECT_TRUE(ReadWholeFile(file + ".orig") == original);
    }
}

TEST(CliRestore, RefusesWithoutABackupOrWithAPatchedOne) {
    TempDir dir;
    const std::string file = Utf8(dir / "fw.bin");
    const auto patched = PatchedInMemory("languages");
    WriteWholeFile(file, patched);

    const testing::TExit none = RunCli({"restore", file});
    EXPECT_EQ(none.code, 3);
    EXPECT_TRUE(Contains(none.err, "There is no backup of " + file)) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(ReadWholeFile(file) == patched);
    EXPECT_EQ(testing::FolderEntries(dir.Path()), std::set<std::string>{"fw.bin"});

    // A backup that carries no version's signature is no original.
    const std::vector<uint8_t> other(50000, 0x11);
    WriteWholeFile(file + ".orig", other);
    const testing::TExit refused = RunCli({"restore", file});
    EXPECT_EQ(refused.code, 3);
    EXPECT_TRUE(Contains(refused.err, "--force")) << refused.err;
    EXPECT_TRUE(ReadWholeFile(file) == patched);

    const testing::TExit forced = RunCli({"restore", file, "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_TRUE(Contains(forced.out, "(no known version)")) << forced.out;
    EXPECT_TRUE(ReadWholeFile(file) == other);
    EXPECT_TRUE(ReadWholeFile(file + ".patched") == patched);
    EXPECT_EQ(testing::FolderEntries(dir.Path()),
              (std::set<std::string>{"fw.bin", "fw.bin.orig", "fw.bin.patched"}));
}

TEST(CliRestore, RemakesADeletedFile) {
    TempDir dir;
    const std::string file = Utf8(dir / "fw.bin");
    const auto original = BuildFixtureImage(2);
    WriteWholeFile(file, original);
    ASSERT_EQ(RunCli({"patch", "languages", file}).code, 0);
    fs::remove(file);

    const testing::TExit restore = RunCli({"restore", file});
    EXPECT_EQ(restore.code, 0) << restore.err;
    EXPECT_TRUE(ReadWholeFile(file) == original);
    EXPECT_EQ(testing::FolderEntries(dir.Path()), (std::set<std::string>{"fw.bin", "fw.bin.orig"}));
}

// --output: the result goes to a new file; the original's bytes and times stay as they were.
TEST(CliOutput, TheOriginalIsOnlyRead) {
#ifdef _WIN32
    GTEST_SKIP() << "the original's times, inode and mode are checked with POSIX calls";
#else
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        const std::string result = Utf8(dir / "out" / "patched.bin");
        fs::create_directory(dir / "out");
        const auto original = BuildFixtureImage(0);
        WriteWholeFile(file, original);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        // Times long past, so that any read that touched the access time would show.
        const struct timespec times[2] = {{1000000000, 123}, {1100000000, 456}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        const struct stat before = StatOf(file);

        const testing::TExit run = RunCli({"patch", method, file, "--output", result, "--verify"});
        const struct stat after = StatOf(file);  // before this test reads the file itself
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, ShaLine(result))) << run.out;
        EXPECT_FALSE(Contains(run.out, "Original kept")) << run.out;

        EXPECT_TRUE(ReadWholeFile(result) == PatchedInMemory(method));
        EXPECT_TRUE(ReadWholeFile(file) == original);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
        EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        EXPECT_EQ(StatOf(result).st_mode & 07777, 0640u);
        EXPECT_EQ(testing::FolderEntries(dir.Path()), (std::set<std::string>{"fw.bin", "out"}));
        EXPECT_EQ(testing::FolderEntries(dir / "out"), std::set<std::string>{"patched.bin"});
    }
#endif
}

// An existing file is not overwritten, whatever it is; a missing folder is no place for it.
TEST(CliOutput, RefusesAFileThatExists) {
    TempDir dir;
    const std::string file = Utf8(dir / "fw.bin");
    const auto original = BuildFixtureImage(0);
    WriteWholeFile(file, original);
    const std::string existing = Utf8(dir / "existing.bin");
    WriteWholeFile(existing, {9, 9, 9});

    struct TCase {
        std::string output;
        std::string errHas;
    };
    const TCase cases[] = {
        {existing, "exists already"},
        {file, "exists already"},
        {Utf8(dir / "missing" / "new.bin"), "missing"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.output);
        const testing::TExit run = RunCli({"patch", "languages", file, "--output", c.output});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(Contains(run.err, c.errHas)) << run.err;
        EXPECT_TRUE(ReadWholeFile(file) == original);
        EXPECT_EQ(ReadWholeFile(existing), (std::vector<uint8_t>{9, 9, 9}));
        EXPECT_EQ(testing::FolderEntries(dir.Path()),
                  (std::set<std::string>{"existing.bin", "fw.bin"}));
    }
}

// A verified write that nothing disturbed succeeds like any other.
TEST(CliVerify, AGoodWriteVerifies) {
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        WriteWholeFile(file, BuildFixtureImage(0));
        const testing::TExit run = RunCli({"patch", method, file, "--verify"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, ShaLine(file))) << run.out;
        EXPECT_TRUE(ReadWholeFile(file) == PatchedInMemory(method));
    }
}

}  // namespace
}  // namespace kalvoro
