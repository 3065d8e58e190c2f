// What the file system and the names given to the command line can be: no locks at all, names
// at the length limit, paths longer than the system takes at once, backslashes, a full disk, an
// output that cannot be written.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>

#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Sanitizers.h"

namespace kalvoro::robust {
namespace {

// File systems whose flock fails (NFS without locking, some FUSE and CIFS mounts), simulated in
// the test copy: identification and the patch go ahead with a plain open, and where the record
// lock still works a second instance is still kept out.
struct TNoLock {
    const char* name;
    std::string fault;
    bool secondKeptOut;
};

const TNoLock kNoLocks[] = {
    {"FlockENOLCK", "flock=ENOLCK", true},
    {"FlockEBADF", "flock=EBADF", true},
    {"FlockEOPNOTSUPP", "flock=EOPNOTSUPP", true},
    {"NoLocksAtAll", "flock=ENOLCK,record-lock=ENOLCK", false},
};

TEST(FileSystems, WithoutFlockThePlainOpenServes) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    for (const TNoLock& c : kNoLocks) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> env = {"KALVORO_TEST_FAULT=" + c.fault};
        WriteWholeFile(path, Original());
        const TExit identify = RunToEnd(HookedCli(), {"identify", path.string()}, {.env = env});
        EXPECT_EQ(identify.code, 0) << identify.err;
        EXPECT_EQ(identify.out, path.string() + ": X10XEWK2\n");

        TChild first(HookedCli(), {"patch", "languages", "--no-backup", path.string()},
                     {.env = {env[0], "KALVORO_TEST_PAUSE=after-read"}});
        ASSERT_TRUE(first.WaitStopped(std::chrono::seconds(60)));
        if (c.secondKeptOut) {
            const TExit second =
                RunToEnd(HookedCli(), {"patch", "languages", path.string()}, {.env = env});
            EXPECT_EQ(second.code, 1);
            EXPECT_EQ(second.err, "Cannot open file \"" + path.string() + "\". " + kInUse + "\n");
        }
        first.Continue();
        const auto done = first.Wait(std::chrono::seconds(60));
        ASSERT_TRUE(done.has_value());
        EXPECT_TRUE(done->Exited() && done->code == 0) << done->err;
        EXPECT_TRUE(ReadWholeFile(path) == Patched("languages"));
        EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"image.bin"});
    }
}

// Names and paths the commit's own steps must not make too long, and backslashes, which are
// folder separators only where no file of the name as written exists.
TEST(FileSystems, NamesAtTheLimitAndPathsPastIt) {
    TempDir dir;
    // 255 bytes, the longest name; its temporary cannot add to it. The backup's name can: up to
    // 250 bytes it is kept, past that the patch says why it cannot keep one.
    for (const std::size_t length : {240u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const fs::path path = dir / (std::string(length - 4, 'n') + ".bin");
        const std::string backup = path.filename().string() + ".orig";
        WriteWholeFile(path, Original());
        const TExit kept = RunToEnd(Cli(), {"patch", "languages", path.string()});
        if (length <= 250) {
            EXPECT_EQ(kept.code, 0) << kept.err;
            EXPECT_EQ(FolderEntries(dir.Path()),
                      (std::set<std::string>{path.filename().string(), backup}));
            fs::remove(dir / backup);
        } else {
            EXPECT_EQ(kept.code, 1);
            EXPECT_EQ(kept.err.rfind("Cannot keep the original of \"" + path.string() + "\" as \"" +
                                         path.string() + ".orig\". File name too long",
                                     0),
                      0u)
                << kept.err;
            // The way out is named.
            EXPECT_NE(kept.err.find("add --no-backup"), std::string::npos) << kept.err;
            EXPECT_TRUE(ReadWholeFile(path) == Original());
            const TExit run = RunToEnd(Cli(), {"patch", "languages", "--no-backup", path.string()});
            EXPECT_EQ(run.code, 0) << run.err;
        }
        EXPECT_TRUE(ReadWholeFile(path) == Patched("languages"));
        EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{path.filename().string()});
        fs::remove(path);
    }
    // An absolute path of about 5,000 bytes, made folder by folder through descriptors (no
    // single call could take the whole path).
    const std::string level(240, 'd');
    std::string relative;
    int at = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < 20; ++i) {
        relative += level + "/";
        ASSERT_EQ(::mkdirat(at, level.c_str(), 0755), 0) << std::strerror(errno);
        const int next = ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        ASSERT_GE(at, 0);
    }
    const int file = ::openat(at, "image.bin", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ::close(at);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, Original().data(), Original().size()),
              static_cast<ssize_t>(Original().size()));
    ::close(file);
    const std::string longPath = dir.Path().string() + "/" + relative + "image.bin";
    ASSERT_GT(longPath.size(), 4096u);
    const TExit identify = RunToEnd(Cli(), {"identify", longPath});
    EXPECT_EQ(identify.code, 0) << identify.err;
    const TExit run = RunToEnd(Cli(), {"patch", "languages", longPath});
    EXPECT_EQ(run.code, 0) << run.err.substr(0, 300);
    const TExit after = RunToEnd(Cli(), {"identify", longPath});
    EXPECT_EQ(after.out, longPath + ": unknown (patched X10XEWK2?)\n");
    // The backup beside it is found and put back at that length too.
    const TExit restore = RunToEnd(Cli(), {"restore", longPath, "--verify"});
    EXPECT_EQ(restore.code, 0) << restore.err.substr(0, 300);
    EXPECT_TRUE(Contains(restore.out, "restored from " + longPath + ".orig (X10XEWK2)"))
        << restore.out.substr(0, 300);
    const TExit restored = RunToEnd(Cli(), {"identify", longPath});
    EXPECT_EQ(restored.out, longPath + ": X10XEWK2\n");
    ASSERT_EQ(std::system(("rm -rf '" + (dir / level).string() + "'").c_str()), 0);
}

// A file far larger than memory given as a firmware image (a sparse 100 GB file, forced): the
// patch and the restore of such a backup say so in words, and leave everything as it was. The
// limit on what the child may map makes the run the same on a machine with room to map it.
TEST(FileSystems, AFileLargerThanMemoryIsRefusedInWords) {
#ifdef KALVORO_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit, "
                    "and it reports a failed allocation instead of throwing";
#endif
    constexpr uintmax_t kSize = 100ull << 30;
    struct TCase {
        const char* name;
        const char* huge;  // the sparse file
        std::vector<std::string> args;
    };
    const TCase cases[] = {
        {"patched", "fw.bin", {"patch", "upper", "FILE", "--firmware", "x10xewk2", "--force"}},
        {"restored", "fw.bin.orig", {"restore", "FILE", "--force"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "fw.bin";
        WriteWholeFile(file, Original());
        std::error_code error;
        WriteWholeFile(dir / c.huge, {});
        fs::resize_file(dir / c.huge, kSize, error);
        if (error)
            GTEST_SKIP() << "no sparse file of 100 GB here: " << error.message();
        std::vector<std::string> args = c.args;
        std::replace(args.begin(), args.end(), std::string("FILE"), file.string());
        const TExit run = RunToEnd(Cli(), args, {.memoryLimit = 2ull << 30});
        EXPECT_NE(run.code, 0);
        EXPECT_TRUE(Contains(run.err, "it is 107374182400 bytes, more than can be held in memory"))
            << run.err;
        EXPECT_FALSE(Contains(run.err, "bad_alloc")) << run.err;
        EXPECT_EQ(fs::file_size(dir / c.huge), kSize);
        std::set<std::string> names = {"fw.bin", c.huge};
        EXPECT_EQ(FolderEntries(dir.Path()), names);
    }
}

struct TBackslash {
    const char* name;
    std::vector<std::string> files;  // present before the patch, relative to the folder
    std::string argument;            // relative to the folder
    std::string patched;             // the one file that changes
};

const TBackslash kBackslashes[] = {
    {"NameAsWrittenExists", {"fw/x.bin", "fw\\x.bin"}, "fw\\x.bin", "fw\\x.bin"},
    {"OnlyTheFolderPathExists", {"fw/x.bin"}, "fw\\x.bin", "fw/x.bin"},
    {"DefaultNameStyle", {"X10XEWK2.bin"}, ".\\X10XEWK2.bin", "X10XEWK2.bin"},
    {"PlainName", {"fw/x.bin", "fw\\x.bin"}, "fw/x.bin", "fw/x.bin"},
};

TEST(FileSystems, ABackslashSeparatesFoldersOnlyWhereNoSuchNameExists) {
    for (const TBackslash& c : kBackslashes) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "fw");
        for (const std::string& file : c.files)
            WriteWholeFile(dir / file, Original());
        const TExit run =
            RunToEnd(Cli(), {"patch", "languages", dir.Path().string() + "/" + c.argument});
        EXPECT_EQ(run.code, 0) << run.err;
        for (const std::string& file : c.files) {
            EXPECT_TRUE(ReadWholeFile(dir / file) ==
                        (file == c.patched ? Patched("languages") : Original()))
                << file;
        }
    }
}

// A disk without room for the new copy: the message names the file, the cause and what to do.
TEST(FileSystems, AFullDiskSaysSoAndLeavesTheFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    const std::string size = "size=" + std::to_string(Original().size() + Original().size() / 2);
    if (::mount("kalvoro-test", disk.c_str(), "tmpfs", 0, size.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const fs::path path = disk / "image.bin";
    WriteWholeFile(path, Original());
    for (const char* method : {"languages", "upper"}) {
        SCOPED_TRACE(method);
        const TExit run = RunToEnd(Cli(), {"patch", method, path.string()});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.rfind("Cannot write the patched copy of file \"" + path.string() +
                                    "\". No space left on device. ",
                                0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find("free that much room on its disk and patch again; the file was "
                               "not changed\n"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(ReadWholeFile(path) == Original());
        EXPECT_EQ(FolderEntries(disk), std::set<std::string>{"image.bin"});
    }
    ::umount(disk.c_str());
}

TEST(FileSystems, OutputThatCannotBeWrittenIsAFailure) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    WriteWholeFile(path, Original());
    const TExit run = RunToEnd(Cli(), {"identify", path.string()}, {.stdoutPath = "/dev/full"});
    EXPECT_TRUE(run.Exited());
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Cannot write the output: No space left on device\n");
}

}  // namespace
}  // namespace kalvoro::robust
