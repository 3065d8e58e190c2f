// The commit's options as the engine calls see them: the backup, another destination, the
// read-back, the result it reports, and restoring a backup.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Stream.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Sha256Sum.h"
#include "tests/support/TempDir.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// The eight values all differ, so a comparison with the file shows a moved or swapped byte as well
// as a changed one.
const std::vector<uint8_t> kOriginal = {1, 2, 3, 4, 5, 6, 7, 8};

// Overwrites the bytes at offsets 2 and 3 and keeps the size at 8, so 3 and 4 become 0xAA and
// 0xBB. kEdited spells out this result by hand and has to change together with it.
void Edit(TMemoryStream& m) {
    const uint8_t x[2] = {0xAA, 0xBB};
    m.Seek(2);
    m.Write(x, 2);
}
const std::vector<uint8_t> kEdited = {1, 2, 0xAA, 0xBB, 5, 6, 7, 8};

TEST(CommitOptions, WhatEachWayOfWritingReports) {
    struct TCase {
        const char* name;
        bool backup;
        bool output;
        bool verify;
        TBackupState state;
        const char* notOriginal = "";  // what the engine's look at the file says
        bool existing = false;         // a backup (the original's bytes) is there already
    };
    const TCase cases[] = {
        {"default", true, false, false, TBackupState::Made},
        {"no backup", false, false, false, TBackupState::None},
        {"verified", true, false, true, TBackupState::Made},
        {"elsewhere", true, true, true, TBackupState::None},
        {"no original", true, false, true, TBackupState::NotOriginal, "is patched"},
        {"no original, no backup asked", false, false, false, TBackupState::None, "is patched"},
        {"no original, an existing backup", true, false, false, TBackupState::Kept, "is patched",
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = (dir / "fw.bin").string();
        const std::string output = (dir / "new.bin").string();
        WriteWholeFile(file, kOriginal);
        if (c.existing)
            WriteWholeFile(file + ".orig", kOriginal);
        TCommitOptions options;
        if (*c.notOriginal != 0)
            options.NotOriginal = [&] { return std::string(c.notOriginal); };
        options.Backup = c.backup;
        options.Output = c.output ? output : "";
        options.Verify = c.verify;
        const TCommitResult result = EditFileAtomically(TPath(file), Edit, options);

        const std::string written = c.output ? output : file;
        EXPECT_EQ(result.File, fs::canonical(written).string());
        EXPECT_EQ(ReadWholeFile(written), kEdited);
        EXPECT_EQ(HexDigest(result.Sha256), testing::Sha256Sum(written));
        EXPECT_EQ(result.Backup, c.state);
        EXPECT_EQ(result.NotOriginal, c.state == TBackupState::NotOriginal ? c.notOriginal : "");
        std::set<std::string> names = {"fw.bin"};
        if (c.output) {
            names.insert("new.bin");
            EXPECT_EQ(ReadWholeFile(file), kOriginal);
        }
        if (c.state == TBackupState::Made || c.state == TBackupState::Kept) {
            names.insert("fw.bin.orig");
            EXPECT_EQ(result.BackupFile, fs::canonical(file).string() + ".orig");
            EXPECT_EQ(ReadWholeFile(result.BackupFile), kOriginal);
        } else {
            EXPECT_EQ(result.BackupFile, "");
        }
        EXPECT_EQ(FolderEntries(dir.Path()), names);
    }
}

// A temporary of the commit's own naming for this file, left by a process killed mid-commit, is
// removed by the next commit of the file; names like it but not its own stay.
TEST(CommitOptions, ALeftoverTemporaryOfTheFileIsRemoved) {
    TempDir dir;
    const std::string file = (dir / "fw.bin").string();
    WriteWholeFile(file, kOriginal);
#ifdef _WIN32
    const char* const leftover = ".fw.bin.1234567890.tmp";
    const std::set<std::string> kept = {".fw.bin.12a4.tmp", ".other.bin.1234567890.tmp"};
#else
    const char* const leftover = ".fw.bin.kalvoro-Ab12Cd";
    const std::set<std::string> kept = {".fw.bin.kalvoro-Ab12Cd7", ".other.bin.kalvoro-Ab12Cd",
                                        ".fw.bin.kalvoro-Ab-2Cd"};
#endif
    WriteWholeFile(dir / leftover, kOriginal);
    for (const std::string& name : kept)
        WriteWholeFile(dir / name, {1});
    TCommitOptions options;
    options.Backup = false;
    EditFileAtomically(TPath(file), Edit, options);
    EXPECT_EQ(ReadWholeFile(file), kEdited);
    std::set<std::string> names = kept;
    names.insert("fw.bin");
    EXPECT_EQ(FolderEntries(dir.Path()), names);
}

// Another destination must not exist in any form, not even as a link that leads nowhere.
TEST(CommitOptions, AnExistingDestinationIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const std::string file = (dir / "fw.bin").string();
    WriteWholeFile(file, kOriginal);
#ifdef _WIN32
    // Links need a privilege on Windows: an existing file stands in for one.
    WriteWholeFile(dir / "link.bin", {7});
#else
    // The target does not exist, so a test that follows links, as fs::exists does, would report
    // the destination as free. The refusal has to look at the link itself.
    fs::create_symlink(dir / "nowhere", dir / "link.bin");
#endif
    bool ran = false;
    TCommitOptions options;
    options.Output = (dir / "link.bin").string();
    EXPECT_THROW(EditFileAtomically(
                     TPath(file), [&](TMemoryStream&) { ran = true; }, options),
                 EFileError);
    // The callback's one effect is to set this flag, so a false value shows that the refusal came
    // before the edit was run.
    EXPECT_FALSE(ran);
#ifdef _WIN32
    EXPECT_EQ(ReadWholeFile(dir / "link.bin"), std::vector<uint8_t>{7});
#else
    // Had the commit renamed its result over the destination, a regular file would stand here. Had
    // it written through the link, "nowhere" would appear in the listing below.
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
#endif
    EXPECT_EQ(ReadWholeFile(file), kOriginal);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"fw.bin", "link.bin"}));
}

// The check sees the backup's contents; what it raises leaves everything as it was.
TEST(CommitOptions, RestoreRunsTheCheckFirst) {
    TempDir dir;
    const std::string file = (dir / "fw.bin").string();
    WriteWholeFile(file, kOriginal);
    // The default options make the backup that both restores below depend on.
    EditFileAtomically(TPath(file), Edit);
    ASSERT_EQ(ReadWholeFile(file), kEdited);

    std::vector<uint8_t> seen;
    // The callback copies the contents out before it raises, so the test can tell that the check
    // received the backup and not the edited file.
    EXPECT_THROW(RestoreBackup(TPath(file),
                               [&](TMemoryStream& backup, TStream*) {
                                   seen = backup.Bytes();
                                   throw std::runtime_error("no");
                               }),
                 std::runtime_error);
    EXPECT_EQ(seen, kOriginal);
    EXPECT_EQ(ReadWholeFile(file), kEdited);

    // A check that returns normally lets the restore go ahead.
    const TCommitResult result = RestoreBackup(TPath(file), [](TMemoryStream&, TStream*) {});
    EXPECT_EQ(ReadWholeFile(file), kOriginal);
    // Restoring leaves the backup in place with its contents unchanged.
    EXPECT_EQ(ReadWholeFile(file + ".orig"), kOriginal);
    // The file the backup replaced is kept, not lost.
    EXPECT_EQ(result.Backup, TBackupState::Made);
    EXPECT_EQ(result.BackupFile, fs::canonical(file).string() + ".patched");
    EXPECT_EQ(ReadWholeFile(file + ".patched"), kEdited);
    EXPECT_EQ(HexDigest(result.Sha256), testing::Sha256Sum(file));
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::set<std::string>{"fw.bin", "fw.bin.orig", "fw.bin.patched"}));
}

}  // namespace
}  // namespace kalvoro
