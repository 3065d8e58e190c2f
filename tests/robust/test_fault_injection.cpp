// Faults on real files, through the real command line: each patch must fail with the file
// layer's message, leave the original byte for byte and leave no temporary behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"
#include "texts/Messages.h"

namespace kalvoro::robust {
namespace {

// What a case sets up: the path given to the command line, and anything that must stay alive
// while it runs (a lock held by the test).
struct TTarget {
    // Each set-up returns the exact path that goes on the command line, and the expected message
    // is built from that same path, so the text matches whatever temporary folder the run got.
    fs::path path;
    // Minus one means that no descriptor is held. Otherwise the test closes it once the command
    // line has ended, which also drops the lock.
    int heldFd = -1;
    pid_t holder = -1;  // a process that holds a lock on the file until it is killed
};

// One row of the table. The rows are filled in by position, so a new field or a changed order here
// shifts the meaning of each row; trailing fields that a row omits keep their defaults.
struct TFault {
    const char* name;
    // Runs inside the test, not when the table is built, so each case and method starts with fresh
    // files in its own folder.
    std::function<TTarget(const TempDir&)> make;
    TRunOptions options;
    // Appended after the path, as in patch languages image.bin --force.
    std::vector<std::string> extraArgs;
    bool languagesOnly = false;  // the upper patch grows a short file, as it should
    // 1 is a failure whose whole error output is compared; 3 is a refusal, where further lines may
    // follow the first.
    int exitCode = 1;
    // The line the command line prints; for a refusal, its first line.
    std::function<std::string(const TTarget&)> message;
    bool needsRoot = false;  // the set-up gives a file away
};

// The mode is set after the contents are written: a file that is already 0444 could not be opened
// for writing by an ordinary user. Setting it explicitly also keeps the umask out of the result.
TTarget ImageFile(const TempDir& dir, fs::perms mode = fs::perms(0644)) {
    const fs::path path = dir / "image.bin";
    WriteWholeFile(path, Original());
    fs::permissions(path, mode);
    return {path};
}

// Writes the first size bytes of the image. The size must not exceed the image's length, since the
// end of the range is computed without a check; 0 gives an empty file.
TTarget BytesFile(const TempDir& dir, std::size_t size) {
    const fs::path path = dir / "image.bin";
    WriteWholeFile(path, std::vector<uint8_t>(Original().begin(), Original().begin() + size));
    return {path};
}

// Built on the first call and kept for the whole run, because the test parameters carry only an
// index into this table and the test, the case list and the naming must all see the same rows.
const std::vector<TFault>& Faults() {
    static const std::vector<TFault> faults = {
        {"FileSizeLimitBelowTheImage",
         [](const TempDir& dir) { return ImageFile(dir); },
         {.fileSizeLimit = Original().size() / 2},
         {},
         false,
         1,
         [](const TTarget& t) {
             // The limit is half the image, so a full-size copy cannot fit under it. It is passed
             // with the run options, after the set-up has already written the whole image.
             return "Cannot write the patched copy of file \"" + t.path.string() +
                    "\". File too large; the file was not changed";
         }},
        {"ReadOnlyFile",
         [](const TempDir& dir) { return ImageFile(dir, fs::perms(0444)); },
         {.unprivileged = true},
         {},
         false,
         1,
         [](const TTarget& t) { return OpenError(t.path, "Permission denied"); }},
        {"ReadOnlyFolder",
         [](const TempDir& dir) {
             fs::create_directory(dir / "sealed");
             const fs::path path = dir / "sealed" / "image.bin";
             WriteWholeFile(path, Original());
             // The file itself stays writable for everybody, so that the folder is the only thing
             // that can stop the patch.
             fs::permissions(path, fs::perms(0666));
             // Sealed last, since an ordinary user could not create the image in a folder that is
             // already 0555.
             fs::permissions(dir / "sealed", fs::perms(0555));
             return TTarget{path};
         },
         {.unprivileged = true},
         {},
         false,
         1,
         [](const TTarget& t) {
             return "Cannot patch file \"" + t.path.string() + "\": its folder \"" +
                    t.path.parent_path().string() +
                    "\" cannot be written (Permission denied). A patch writes the new contents "
                    "beside the file and then puts them in its place: make the folder writable, "
                    "or copy the file into a folder you can write and patch the copy; the file "
                    "was not changed";
         }},
        {"SecondHardLink",
         [](const TempDir& dir) {
             TTarget t = ImageFile(dir);
             // Raises the link count to the 2 that the message quotes. The second name exists
             // before the folder is listed, so it counts as expected content afterwards.
             fs::create_hard_link(t.path, dir / "other-name.bin");
             return t;
         },
         {},
         {},
         false,
         1,
         [](const TTarget& t) {
             return "Cannot patch file \"" + t.path.string() +
                    "\": it has 2 hard links, and a patch would split them (the other names "
                    "would keep the old contents). Copy the file and patch the copy; the file "
                    "was not changed";
         }},
        {"RecordLockOfAnotherProgram",
         [](const TempDir& dir) {
             // What lockf(F_LOCK) takes: a process-wide write lock over the whole file, held by
             // another process (this one's would go with the first close of the file).
             TTarget t = ImageFile(dir);
             // The pipe makes the set-up wait until the lock is really held; without it the
             // command line could open the file first and the patch would succeed.
             int ready[2];
             if (::pipe(ready) != 0)
                 throw std::runtime_error("pipe");
             t.holder = ::fork();
             // The child takes the lock itself because record locks are not inherited across fork.
             // It leaves by _exit on failure, so the test program's exit handlers and buffered
             // output do not run a second time.
             if (t.holder == 0) {
                 const int fd = ::open(t.path.c_str(), O_RDWR);
                 if (fd < 0 || ::lockf(fd, F_LOCK, 0) != 0)
                     ::_exit(1);
                 (void)::write(ready[1], "x", 1);
                 // The lock lasts only as long as this process, so it sleeps until the test kills
                 // it.
                 for (;;)
                     ::pause();
             }
             ::close(ready[1]);
             char c = 0;
             // One byte means the lock is held. If the child fails it exits without writing, and
             // the read returns 0 at end of file; that works only because the parent has closed
             // its own write end first.
             const bool locked = ::read(ready[0], &c, 1) == 1;
             ::close(ready[0]);
             if (!locked)
                 throw std::runtime_error("cannot lock the test file");
             return t;
         },
         {},
         {},
         false,
         1,
         [](const TTarget& t) { return OpenError(t.path, kInUse); }},
        {"OwnedByAnotherUser",
         [](const TempDir& dir) {
             // A shared folder: the patching user may write the file and the folder, but the
             // patched copy would be its own.
             fs::create_directory(dir / "shared");
             // Set separately because the umask would take bits away from the mode given at
             // creation.
             fs::permissions(dir / "shared", fs::perms(0777));
             const fs::path path = dir / "shared" / "image.bin";
             WriteWholeFile(path, Original());
             // Once the file belongs to user 1234, the patching user is covered by the bits for
             // others, so these must allow writing for the case to get as far as the ownership
             // check.
             fs::permissions(path, fs::perms(0666));
             if (::chown(path.c_str(), 1234, 5678) != 0)
                 throw std::runtime_error("chown");
             return TTarget{path};
         },
         {.unprivileged = true},
         {},
         false,
         1,
         [](const TTarget& t) {
             return "Cannot patch file \"" + t.path.string() +
                    "\" without changing its owner: it belongs to user 1234 and group 5678, and "
                    "this user (" +
                    std::to_string(kUnprivilegedId) +
                    ") cannot give the patched copy that owner (Operation not permitted). Patch "
                    "it as its owner or as root; the file was not changed";
         },
         true},
        {"HeldOpenByAnotherProcess",
         [](const TempDir& dir) {
             TTarget t = ImageFile(dir);
             // A flock belongs to the open file, so it holds for as long as this descriptor stays
             // open. Close-on-exec keeps the command line from inheriting it, and the non-blocking
             // request fails at once instead of hanging the test.
             t.heldFd = ::open(t.path.c_str(), O_RDONLY | O_CLOEXEC);
             if (t.heldFd < 0 || ::flock(t.heldFd, LOCK_EX | LOCK_NB) != 0)
                 throw std::runtime_error("cannot lock the test file");
             return t;
         },
         {},
         {},
         false,
         1,
         [](const TTarget& t) { return OpenError(t.path, kInUse); }},
        {"MissingFile",
         [](const TempDir& dir) { return TTarget{dir / "missing.bin"}; },
         {},
         {},
         false,
         1,
         [](const TTarget& t) { return OpenError(t.path, "No such file or directory"); }},
        {"Folder",
         [](const TempDir& dir) {
             fs::create_directory(dir / "folder.bin");
             return TTarget{dir / "folder.bin"};
         },
         {},
         {},
         false,
         1,
         [](const TTarget& t) { return OpenError(t.path, "Is a directory"); }},
        {"Fifo",
         [](const TempDir& dir) {
             const fs::path path = dir / "fifo.bin";
             if (::mkfifo(path.c_str(), 0644) != 0)
                 throw std::runtime_error("mkfifo");
             return TTarget{path};
         },
         {},
         {},
         false,
         1,
         [](const TTarget& t) { return OpenError(t.path, "Not a regular file"); }},
        {"EmptyFileForced",
         [](const TempDir& dir) { return BytesFile(dir, 0); },
         {},
         {"--firmware", "X10XEWK2", "--force"},
         true,
         1,
         [](const TTarget&) { return std::string("Stream read error"); }},
        {"FewBytesForced",
         [](const TempDir& dir) { return BytesFile(dir, 7); },
         {},
         {"--firmware", "X10XEWK2", "--force"},
         true,
         1,
         [](const TTarget&) { return std::string("Stream read error"); }},
        {"EmptyFileRefused",
         [](const TempDir& dir) { return BytesFile(dir, 0); },
         {},
         {},
         false,
         3,
         [](const TTarget&) { return std::string(msg::UnknownFirmware); }},
        {"FewBytesRefused",
         [](const TempDir& dir) { return BytesFile(dir, 7); },
         {},
         {},
         false,
         3,
         [](const TTarget&) { return std::string(msg::UnknownFirmware); }},
    };
    return faults;
}

using TParam = TCaseAndMethod;

class FaultInjection : public ::testing::TestWithParam<TParam> {};

// Takes a snapshot of the target and its folder after the set-up, runs the command line to its
// end, releases the locks and then compares. The order matters: a snapshot taken before the set-up
// would count the set-up's own files as left behind.
TEST_P(FaultInjection, FailsCleanlyAndLeavesTheFileAsItWas) {
    const TFault& fault = Faults()[std::get<0>(GetParam())];
    const std::string method = std::get<1>(GetParam());
    if (fault.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give the test file to another user";
    // Root ignores permission bits, so these cases need a switch to another user. A test run that
    // is not root needs no switch and goes on.
    if (fault.options.unprivileged && ::geteuid() == 0 && !CanDropPrivileges())
        GTEST_SKIP() << "running as root and unable to switch to user " << kUnprivilegedId
                     << ", so permission bits would not stop the command line";

    TempDir dir;
    TTarget target = fault.make(dir);
    // The target's own folder, which for some cases is a subfolder of the temporary one, because
    // that is where a temporary or a backup would appear.
    const fs::path folder = target.path.parent_path();
    // Guards the reads of the contents: a missing file or a folder has none, and opening a FIFO to
    // read would wait for a writer.
    const bool regular = fs::is_regular_file(target.path);
    const std::vector<uint8_t> before =
        regular ? ReadWholeFile(target.path) : std::vector<uint8_t>{};
    const auto namesBefore = FolderEntries(folder);
    const auto typeBefore = fs::symlink_status(target.path).type();

    std::vector<std::string> args{"patch", method, target.path.string()};
    args.insert(args.end(), fault.extraArgs.begin(), fault.extraArgs.end());
    const TExit result = RunToEnd(Cli(), args, fault.options);
    // The locks are released before the first assertion that can return early, so a failed run
    // leaves neither an open descriptor nor a sleeping process behind.
    if (target.heldFd >= 0)
        ::close(target.heldFd);
    if (target.holder > 0) {
        ::kill(target.holder, SIGKILL);
        ::waitpid(target.holder, nullptr, 0);
    }

    // For a process ended by a signal the code is the negated signal number, so -9 is reported as
    // signal 9.
    ASSERT_TRUE(result.Exited()) << "killed by signal " << -result.code << "\n" << result.err;
    EXPECT_EQ(result.code, fault.exitCode) << result.err;
    const std::string expected = fault.message(target);
    if (fault.exitCode == 3) {
        // With no newline in the output, find returns npos and the whole text is compared.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), expected);
    } else {
        // Compared exactly, so an extra warning or a second line also fails the case.
        EXPECT_EQ(result.err, expected + "\n");
    }
    EXPECT_EQ(result.out, "");

    // Looks at the path itself without following links, so a FIFO, a folder or a missing name
    // replaced by a regular file is noticed even where there were no contents to compare.
    EXPECT_EQ(fs::symlink_status(target.path).type(), typeBefore);
    if (regular) {
        EXPECT_TRUE(ReadWholeFile(target.path) == before) << "the file was changed";
    }
    // The listing before the run holds no .orig name, so a backup kept by a failed patch fails
    // here as well.
    EXPECT_EQ(FolderEntries(folder), namesBefore) << "a temporary was left behind";
}

// The predicate tells whether a row also applies to the upper method; it is false for the two
// forced short files.
std::vector<TParam> Cases() {
    return EachCaseAndMethod(Faults().size(),
                             [](std::size_t i) { return !Faults()[i].languagesOnly; });
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultInjection, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TParam>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, which the names in the table have to respect.
                             return CaseAndMethodName(Faults(), info.param);
                         });

}  // namespace
}  // namespace kalvoro::robust
