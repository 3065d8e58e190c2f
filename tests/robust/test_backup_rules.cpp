// Which existing NAME.orig is the original, restore's care, links whose targets hold "..", and
// a file system whose hard links report another inode: through the real command line, as root
// and as an unprivileged user.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"

namespace kalvoro::robust {
namespace {

// `image` patched by the command line with `method`, as bytes.
std::vector<uint8_t> Patched(const std::vector<uint8_t>& image, const char* method,
                             const fs::path& scratch) {
    const fs::path in = scratch / "in.bin", out = scratch / "out.bin";
    WriteWholeFile(in, image);
    const TExit run =
        RunToEnd(Cli(), {"patch", method, in.string(), "--output", out.string(), "--no-backup"});
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<uint8_t> bytes = ReadWholeFile(out);
    fs::remove(in);
    fs::remove(out);
    return bytes;
}

// The SHA line as `sha256sum -c` takes it: exit 0 when it matches the file it names.
int CheckedBySha256sum(const std::string& out, const fs::path& scratch) {
    const auto from = out.find("SHA256 (");
    if (from == std::string::npos)
        return -1;
    const std::string line = out.substr(from, out.find('\n', from) + 1 - from);
    const fs::path sums = scratch / "sums";
    WriteWholeFile(sums, std::vector<uint8_t>(line.begin(), line.end()));
    const TExit run = RunToEnd("/usr/bin/sha256sum", {"-c", sums.string()});
    fs::remove(sums);
    return run.code;
}

// A link "sub/../fw.bin" is resolved from where sub leads (E), not by its letters (A): the file
// patched, its backup, the SHA line, the read-back and the restore all follow the system, and a
// namesake where the letters lead stays as it was.
TEST(BackupRules, LinksWithDotDotLeadWhereTheSystemResolvesThem) {
    struct TCase {
        const char* name;
        const char* typed;                                       // relative to the test folder
        std::vector<std::pair<const char*, std::string>> links;  // name, target ("@" the folder)
    };
    const TCase cases[] = {
        {"typed .. after a linked folder", "A/sub/../fw.bin", {}},
        {".. in a link's target", "A/link", {{"A/link", "sub/../fw.bin"}}},
        {"an absolute target with ..", "A/abs", {{"A/abs", "@/A/sub/../fw.bin"}}},
        {"a link to such a link", "A/hop", {{"A/link", "sub/../fw.bin"}, {"A/hop", "link"}}},
        {"typed .. to a link with ..", "A/sub/../../A/link", {{"A/link", "sub/../fw.bin"}}},
    };
    const std::vector<uint8_t> other = BuildFixtureImage(2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir / "A");
        fs::create_directories(dir / "E" / "deep");
        fs::create_symlink("../E/deep", dir / "A" / "sub");
        for (const auto& [name, target] : c.links) {
            const std::string t =
                target[0] == '@' ? dir.Path().string() + target.substr(1) : target;
            fs::create_symlink(t, dir / name);
        }
        WriteWholeFile(dir / "E" / "fw.bin", Original());
        WriteWholeFile(dir / "A" / "fw.bin", other);
        const std::string typed = (dir.Path() / c.typed).string();
        const std::string real = (fs::canonical(dir.Path()) / "E" / "fw.bin").string();

        const TExit patch = RunToEnd(Cli(), {"patch", "languages", typed, "--verify"});
        ASSERT_EQ(patch.code, 0) << patch.err;
        EXPECT_TRUE(Contains(patch.out, "Original kept as " + real + ".orig\n")) << patch.out;
        EXPECT_TRUE(Contains(patch.out, "SHA256 (" + real + ") = ")) << patch.out;
        EXPECT_EQ(CheckedBySha256sum(patch.out, dir.Path()), 0) << patch.out;
        EXPECT_TRUE(ReadWholeFile(real + ".orig") == Original());
        EXPECT_TRUE(ReadWholeFile(real) != Original());
        EXPECT_TRUE(ReadWholeFile(dir / "A" / "fw.bin") == other);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "A" / "fw.bin.orig")));

        const TExit restore = RunToEnd(Cli(), {"restore", typed, "--verify"});
        ASSERT_EQ(restore.code, 0) << restore.err;
        EXPECT_TRUE(Contains(restore.out, "restored from " + real + ".orig (X10XEWK2)"))
            << restore.out;
        EXPECT_EQ(CheckedBySha256sum(restore.out, dir.Path()), 0) << restore.out;
        EXPECT_TRUE(ReadWholeFile(real) == Original());
        EXPECT_TRUE(ReadWholeFile(dir / "A" / "fw.bin") == other);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real + ".patched")));
    }
}

// What a planted or broken NAME.orig is, and what a patch and a restore say of it.
struct TBad {
    const char* name;
    // Makes `backup` beside `file`, both in `folder`; `other` is another firmware there.
    std::function<void(const fs::path& backup, const fs::path& file, const fs::path& other)> plant;
    const char* patchSays;    // a patch refuses, saying this
    const char* restoreSays;  // a restore refuses, saying this
    bool forceable;           // restore --force lets it through
};

constexpr unsigned kOtherOwner = 1001;

const std::vector<TBad>& BadBackups() {
    static const std::vector<TBad> cases = {
        {"a folder", [](const fs::path& b, auto&, auto&) { fs::create_directory(b); },
         "is a folder", "is a folder", false},
        {"a dangling link",
         [](const fs::path& b, auto&, auto&) { fs::create_symlink("nowhere", b); },
         "is a symbolic link", "is a symbolic link", false},
        {"a FIFO", [](const fs::path& b, auto&, auto&) { ASSERT_EQ(::mkfifo(b.c_str(), 0644), 0); },
         "is not a regular file", "is not a regular file", false},
        {"an empty file", [](const fs::path& b, auto&, auto&) { WriteWholeFile(b, {}); },
         "is no known version", "is no known version", true},
        {"a link to the file",
         [](const fs::path& b, const fs::path& f, auto&) { fs::create_symlink(f.filename(), b); },
         "is a symbolic link", "is a symbolic link", false},
        {"a link to another firmware",
         [](const fs::path& b, auto&, const fs::path& o) { fs::create_symlink(o.filename(), b); },
         "is a symbolic link", "is a symbolic link", false},
        {"a second name of another file",
         [](const fs::path& b, auto&, const fs::path& o) { fs::create_hard_link(o, b); },
         "has 2 names", "has 2 names", false},
        {"another owner's file",
         [](const fs::path& b, auto&, auto&) {
             WriteWholeFile(b, Original());
             ASSERT_EQ(::chown(b.c_str(), kOtherOwner, kOtherOwner), 0);
         },
         "belongs to user 1001", "belongs to user 1001", false},
        {"another version",
         [](const fs::path& b, auto&, auto&) { WriteWholeFile(b, BuildFixtureImage(2)); },
         "is an unpatched X600XEDC2 while the file is", "is an unpatched X600XEDC2", false},
        {"a patched copy of the same version",
         [](const fs::path& b, auto&, auto&) {
             WriteWholeFile(b, Patched(Original(), "upper", b.parent_path().parent_path()));
         },
         "is an upper-memory-patched X10XEWK2, not an original",
         "is an upper-memory-patched X10XEWK2", false},
    };
    return cases;
}

// The users the cases run as: root, and an unprivileged one that owns the folder and the file.
std::vector<std::optional<unsigned>> Users() {
    std::vector<std::optional<unsigned>> users = {std::nullopt};
    if (::geteuid() == 0 && CanDropPrivileges())
        users.push_back(kUnprivilegedId);
    return users;
}

struct TScene {
    TempDir dir;
    fs::path folder, file, backup, other;
};

// A folder of `user` holding the file (`contents`), another firmware and the bad backup.
void Set(TScene& s, const TBad& bad, std::optional<unsigned> user,
         const std::vector<uint8_t>& contents) {
    s.folder = s.dir / "shared";
    fs::create_directory(s.folder);
    s.file = s.folder / "fw.bin";
    s.backup = s.folder / "fw.bin.orig";
    s.other = s.folder / "other.bin";
    WriteWholeFile(s.file, contents);
    WriteWholeFile(s.other, BuildFixtureImage(2));
    if (user) {
        for (const fs::path& p : {s.folder, s.file, s.other})
            ASSERT_EQ(::chown(p.c_str(), *user, *user), 0);
    }
    bad.plant(s.backup, s.file, s.other);
    if (user && bad.name != std::string("another owner's file"))
        (void)::lchown(s.backup.c_str(), *user, *user);
}

TRunOptions As(std::optional<unsigned> user) {
    TRunOptions options;
    if (user)
        options.user = std::make_pair(*user, *user);
    return options;
}

TEST(BackupRules, APatchKeepsOnlyABackupThatCanBeTheOriginal) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another owner's backup needs root to make";
    for (const TBad& bad : BadBackups()) {
        for (const std::optional<unsigned> user : Users()) {
            SCOPED_TRACE(std::string(bad.name) + (user ? " as a user" : " as root"));
            TScene s;
            Set(s, bad, user, Original());
            const TExit run = RunToEnd(Cli(), {"patch", "upper", s.file.string()}, As(user));
            EXPECT_EQ(run.code, 3) << run.err;
            EXPECT_TRUE(Contains(run.err, bad.patchSays)) << run.err;
            EXPECT_TRUE(Contains(run.err, "--no-backup")) << run.err;
            EXPECT_TRUE(ReadWholeFile(s.file) == Original());
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(BackupRules, ARestoreTakesOnlyABackupThatCanBeTheOriginal) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another owner's backup needs root to make";
    TempDir scratch;
    const std::vector<uint8_t> patched = Patched(Original(), "upper", scratch.Path());
    for (const TBad& bad : BadBackups()) {
        for (const std::optional<unsigned> user : Users()) {
            for (const bool force : {false, true}) {
                SCOPED_TRACE(std::string(bad.name) + (user ? " as a user" : " as root") +
                             (force ? " --force" : ""));
                TScene s;
                Set(s, bad, user, patched);
                std::vector<std::string> args = {"restore", s.file.string()};
                if (force)
                    args.push_back("--force");
                const TExit run = RunToEnd(Cli(), args, As(user));
                if (force && bad.forceable) {
                    EXPECT_EQ(run.code, 0) << run.err;
                    EXPECT_TRUE(ReadWholeFile(s.file.string() + ".patched") == patched);
                    continue;
                }
                EXPECT_EQ(run.code, 3) << run.err;
                EXPECT_TRUE(Contains(run.err, bad.restoreSays)) << run.err;
                EXPECT_EQ(Contains(run.err, "--force"), bad.forceable) << run.err;
                EXPECT_TRUE(ReadWholeFile(s.file) == patched);
                EXPECT_FALSE(fs::exists(fs::symlink_status(s.file.string() + ".patched")));
            }
        }
    }
}

// The command line stopped at `phase` and killed there, as a crash would stop it.
void KilledAt(const char* phase, const std::vector<std::string>& args) {
    TChild child(HookedCli(), args, {.env = {std::string("KALVORO_TEST_PAUSE=") + phase}});
    ASSERT_TRUE(child.WaitStopped(std::chrono::seconds(60)));
    child.Kill();
    ASSERT_TRUE(child.Wait(std::chrono::seconds(60)).has_value());
}

bool SameInode(const fs::path& a, const fs::path& b) {
    return StatOf(a.string()).st_ino == StatOf(b.string()).st_ino;
}

// Every state a command killed between its second name and its rename leaves, and what a
// planted temporary of the tool's own naming is, leads on: the next restore or patch works, and
// removes the leftover temporary of that file (only that file's, only of the tool's naming).
TEST(BackupRules, CrashStatesLeadOn) {
    TempDir scratch;
    const std::vector<uint8_t> patched = Patched(Original(), "upper", scratch.Path());
    struct TCase {
        const char* name;
        // Makes the state in the folder of `file`.
        std::function<void(const fs::path& file)> make;
        std::vector<std::string> next;             // FILE stands for the file
        const char* says;                          // on the output stream
        std::vector<uint8_t> file;                 // what the file holds after it
        std::optional<std::vector<uint8_t>> kept;  // NAME.patched after it
        std::set<std::string> others = {};         // other files in the folder after it
    };
    const auto patchKilled = [](const fs::path& file) {
        WriteWholeFile(file, Original());
        KilledAt("backup-made", {"patch", "upper", file.string()});
        ASSERT_TRUE(SameInode(file, file.string() + ".orig"));
    };
    const auto restoreKilled = [&](const fs::path& file) {
        WriteWholeFile(file, patched);
        WriteWholeFile(file.string() + ".orig", Original());
        KilledAt("backup-made", {"restore", file.string()});
        ASSERT_TRUE(SameInode(file, file.string() + ".patched"));
    };
    // What an earlier restore of the first state left: the backup and NAME.patched one file.
    const auto backupTwins = [](const fs::path& file) {
        WriteWholeFile(file, Original());
        WriteWholeFile(file.string() + ".orig", Original());
        fs::create_hard_link(file.string() + ".orig", file.string() + ".patched");
    };
    const auto leftover = [&](const fs::path& file) {
        WriteWholeFile(file, patched);
        WriteWholeFile(file.string() + ".orig", Original());
        const fs::path folder = file.parent_path();
        WriteWholeFile(folder / ".fw.bin.kalvoro-Ab12Cd", patched);
        WriteWholeFile(folder / ".other.bin.kalvoro-Ab12Cd", {1});
        WriteWholeFile(folder / ".fw.bin.kalvoro-Ab12Cd7", {2});
    };
    const std::vector<std::string> restore = {"restore", "FILE"};
    const std::vector<std::string> patch = {"patch", "upper", "FILE"};
    const TCase cases[] = {
        {"a patch killed before its rename, restored", patchKilled, restore,
         "is the original already (X10XEWK2)", Original(), std::nullopt},
        {"a patch killed before its rename, patched", patchKilled, patch, "SHA256 (", patched,
         std::nullopt},
        {"a restore killed before its rename, restored", restoreKilled, restore, "restored from",
         Original(), patched},
        {"a restore killed before its rename, patched",
         restoreKilled,
         {"patch", "upper", "FILE", "--pos", "1,1"},
         "",
         {},
         patched},
        {"the backup and NAME.patched one file, restored", backupTwins, restore, "restored from",
         Original(), Original()},
        {"the backup and NAME.patched one file, patched", backupTwins, patch, "", patched,
         Original()},
        {"a leftover temporary, restored",
         leftover,
         restore,
         "restored from",
         Original(),
         patched,
         {".other.bin.kalvoro-Ab12Cd", ".fw.bin.kalvoro-Ab12Cd7"}},
        {"a leftover temporary, patched",
         leftover,
         {"patch", "upper", "FILE", "--pos", "1,1"},
         "SHA256 (",
         {},
         std::nullopt,
         {".other.bin.kalvoro-Ab12Cd", ".fw.bin.kalvoro-Ab12Cd7"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "fw.bin";
        c.make(file);
        std::vector<std::string> args = c.next;
        std::replace(args.begin(), args.end(), std::string("FILE"), file.string());
        const TExit run = RunToEnd(Cli(), args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, c.says)) << run.out;
        if (!c.file.empty()) {
            EXPECT_TRUE(ReadWholeFile(file) == c.file);
        }
        EXPECT_TRUE(ReadWholeFile(file.string() + ".orig") == Original());
        std::set<std::string> names = c.others;
        names.insert({"fw.bin", "fw.bin.orig"});
        if (c.kept) {
            names.insert("fw.bin.patched");
            EXPECT_TRUE(ReadWholeFile(file.string() + ".patched") == *c.kept);
        }
        EXPECT_EQ(FolderEntries(dir.Path()), names);
        // And the state after it leads on too: a restore takes the original back.
        const TExit back = RunToEnd(Cli(), {"restore", file.string(), "--no-backup"});
        EXPECT_EQ(back.code, 0) << back.err;
        EXPECT_TRUE(ReadWholeFile(file) == Original());
    }
}

// A restore never overwrites a kept NAME.patched: it refuses, unless told to keep nothing.
TEST(BackupRules, ARestoreKeepsThePatchedFileWithoutOverwritingOne) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, Original());
    ASSERT_EQ(RunToEnd(Cli(), {"patch", "upper", file.string()}).code, 0);
    const std::vector<uint8_t> patched = ReadWholeFile(file);
    WriteWholeFile(dir / "fw.bin.patched", {9, 9});
    const TExit refused = RunToEnd(Cli(), {"restore", file.string()});
    EXPECT_EQ(refused.code, 3) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "fw.bin.patched\" exists already")) << refused.err;
    // The file layer's words name no option; the command line adds its own.
    EXPECT_TRUE(Contains(refused.err,
                         "the file was not changed. Or, to keep no copy, add "
                         "--no-backup\n"))
        << refused.err;
    EXPECT_TRUE(ReadWholeFile(file) == patched);
    EXPECT_EQ(ReadWholeFile(dir / "fw.bin.patched"), (std::vector<uint8_t>{9, 9}));
    const TExit restored = RunToEnd(Cli(), {"restore", file.string(), "--no-backup"});
    EXPECT_EQ(restored.code, 0) << restored.err;
    EXPECT_TRUE(ReadWholeFile(file) == Original());
    EXPECT_EQ(ReadWholeFile(dir / "fw.bin.patched"), (std::vector<uint8_t>{9, 9}));
}

// Another program writes the file while a restore runs: the restore refuses as a patch does,
// and the other program's write stays.
TEST(BackupRules, AWriteDuringARestoreIsRefusedAndKept) {
    for (const char* phase : {"after-read", "temp-written", "before-rename"}) {
        SCOPED_TRACE(phase);
        TempDir dir;
        const fs::path file = dir / "fw.bin";
        WriteWholeFile(file, Original());
        ASSERT_EQ(RunToEnd(Cli(), {"patch", "upper", file.string()}).code, 0);
        TChild restore(HookedCli(), {"restore", file.string()},
                       {.env = {std::string("KALVORO_TEST_PAUSE=") + phase}});
        ASSERT_TRUE(restore.WaitStopped(std::chrono::seconds(60)));
        std::vector<uint8_t> changed = ReadWholeFile(file);
        changed[100] ^= 0xFF;
        WriteWholeFile(file, changed);  // in place, as another program writes
        restore.Continue();
        const std::optional<TExit> end = restore.Wait(std::chrono::seconds(60));
        ASSERT_TRUE(end.has_value());
        EXPECT_NE(end->code, 0);
        EXPECT_TRUE(Contains(end->err, "changed by another program")) << end->err;
        EXPECT_TRUE(ReadWholeFile(file) == changed);
        EXPECT_FALSE(fs::exists(dir / "fw.bin.patched"));
    }
}

// Where a hard link reports another inode than the file (FUSE without stable inode numbers),
// the backup is a copy instead of a refusal.
TEST(BackupRules, AHardLinkOfAnotherInodeFallsBackToACopy) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, Original());
    const TExit run = RunToEnd(HookedCli(), {"patch", "upper", file.string()},
                               {.env = {"KALVORO_TEST_FAULT=linked-inode=EIO"}});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(ReadWholeFile(dir / "fw.bin.orig") == Original());
    struct stat kept {
    }, now{};
    ASSERT_EQ(::stat((dir / "fw.bin.orig").c_str(), &kept), 0);
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    EXPECT_EQ(kept.st_nlink, 1u);  // a copy, not the link
    EXPECT_EQ(now.st_nlink, 1u);
    EXPECT_EQ(RemoveTemporaries(dir.Path()), 0);
}

}  // namespace
}  // namespace kalvoro::robust
