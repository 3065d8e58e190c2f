// The file and stream layer: opens, the stream contract on both kinds of stream, the atomic
// commit, and identification.

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <pthread.h>
#include <sched.h>

#include <latch>
#include <thread>

#include "base/ThreadPlacementPosix.h"
#endif

#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Stream.h"
#include "firmware/Identify.h"
#include "tests/core/OpenError.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace kalvoro;
using kalvoro::testing::FolderEntries;
using kalvoro::testing::InChild;
using kalvoro::testing::kPosixChildren;
using kalvoro::testing::kPosixOnlyChild;
using kalvoro::testing::OpenErrorOf;
using kalvoro::testing::ReadWholeFile;
using kalvoro::testing::TempDir;
using kalvoro::testing::WriteWholeFile;

namespace {

// How the system words the reasons: Windows has its own text for each error code (and wine
// words some of them differently from Windows).
#ifdef _WIN32
const std::string kNotFound = SystemErrorText(ERROR_FILE_NOT_FOUND);
// Expected for an empty path, which Windows reports differently from a missing file.
const std::string kNoPath = SystemErrorText(ERROR_PATH_NOT_FOUND);
// Windows answers an attempt to open a folder as a file with an access error.
const std::string kFolder = SystemErrorText(ERROR_ACCESS_DENIED);
const std::string kHeld = SystemErrorText(ERROR_SHARING_VIOLATION);
#else
const std::string kNotFound = "No such file or directory";
// POSIX gives the same reason for an empty path as for a missing file.
const std::string kNoPath = kNotFound;
const std::string kFolder = "Is a directory";
// A plain POSIX open does not refuse a file that is already open, so there is no system wording to
// compare with and the full text is fixed here.
const std::string kHeld =
    "The process cannot access the file because it is being used by another process";
#endif

}  // namespace

// The whole message is compared, so its quotes, full stop and spacing are part of what callers may
// rely on.
TEST(FileOpen, FailuresNameTheAbsolutePathAndTheReason) {
    TempDir dir;
    const fs::path missing = dir / "missing.bin";
    EXPECT_EQ(OpenErrorOf(missing.string()),
              "Cannot open file \"" + missing.string() + "\". " + kNotFound);
    EXPECT_FALSE(fs::exists(missing)) << "an open must never create the file";
    // Tried again for writing, since that is the mode in which an open could create the file by
    // mistake.
    EXPECT_EQ(OpenErrorOf(missing.string(), TOpenMode::ReadWrite),
              "Cannot open file \"" + missing.string() + "\". " + kNotFound);
    EXPECT_FALSE(fs::exists(missing));

    EXPECT_EQ(OpenErrorOf(dir.Path().string()),
              "Cannot open file \"" + dir.Path().string() + "\". " + kFolder);
    EXPECT_EQ(OpenErrorOf(""), "Cannot open file \"\". " + kNoPath);
}

TEST(FileOpen, DevicesAndPipesAreNotRegularFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/null and FIFOs are POSIX";
#else
    TempDir dir;
    // The device exists and a plain open of it succeeds, so this refusal has to come from a look
    // at the file's type.
    EXPECT_EQ(OpenErrorOf("/dev/null"), "Cannot open file \"/dev/null\". Not a regular file");

    // A FIFO with no writer would block a plain open; it must fail at once instead.
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(OpenErrorOf(fifo.string()),
              "Cannot open file \"" + fifo.string() + "\". Not a regular file");
    // Linux lets a FIFO be opened for reading and writing without a peer, so here a missing type
    // check would show as a success and not as a hang.
    EXPECT_EQ(OpenErrorOf(fifo.string(), TOpenMode::ReadWrite),
              "Cannot open file \"" + fifo.string() + "\". Not a regular file");
#endif
}

TEST(FileOpen, RelativeAndBackslashPathsNameFilesInTheCurrentFolder) {
    TempDir dir;
    WriteWholeFile(dir / "X10XEWK2.bin", {1, 2, 3});
    // The current folder belongs to the whole process. It is put back before the temporary folder
    // goes away and before other tests run.
    const fs::path old = fs::current_path();
    fs::current_path(dir.Path());
    {
        // The backslash has to act as a separator on POSIX too, where the system itself would take
        // it as part of the file name. The inner scope closes the file before the next step.
        TFileStream f(".\\X10XEWK2.bin", TOpenMode::ReadOnly);
        EXPECT_EQ(f.Size(), 3);
    }
    // The message is collected while the temporary folder is current and compared after the
    // return. No folder "sub" exists, yet the expected path is plain "nothing.bin" in the current
    // folder: the dots are worked out from the text of the path.
    const std::string message = OpenErrorOf(".\\sub\\..\\nothing.bin");
    fs::current_path(old);
    EXPECT_EQ(message, "Cannot open file \"" + (dir / "nothing.bin").string() + "\". " + kNotFound);
}

// Tries the four pairs of modes. Even two readers exclude each other, so a holder can count on the
// contents staying put.
TEST(FileOpen, IsExclusiveWhileHeldAndKeepsTheContents) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    WriteWholeFile(path, {9, 8, 7, 6});
    for (TOpenMode first : {TOpenMode::ReadOnly, TOpenMode::ReadWrite}) {
        // Held through a pointer so that the file can be released at a chosen point inside the
        // loop.
        auto held = std::make_unique<TFileStream>(path.string(), first);
        for (TOpenMode second : {TOpenMode::ReadOnly, TOpenMode::ReadWrite}) {
            EXPECT_EQ(OpenErrorOf(path.string(), second),
                      "Cannot open file \"" + path.string() + "\". " + kHeld);
        }
        held.reset();
        // The same open succeeds once the holder is gone, which shows that the lock ends with the
        // stream. The stream opened here is closed again inside OpenErrorOf, so the next round
        // starts with a free file.
        EXPECT_EQ(OpenErrorOf(path.string(), TOpenMode::ReadWrite), "(opened)");
    }
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{9, 8, 7, 6})) << "opening never truncates";
}

// The same contract on both kinds of stream.
enum class TStreamKind { Memory, File, FileCopy };

// Gives each test a stream over the bytes 0 to 7 and lets it work through the TStream interface
// alone, so one set of expectations holds for all three kinds.
class StreamContract : public ::testing::TestWithParam<TStreamKind> {
  protected:
    void SetUp() override {
        const std::vector<uint8_t> start{0, 1, 2, 3, 4, 5, 6, 7};
        if (GetParam() == TStreamKind::Memory) {
            stream_ = std::make_unique<TMemoryStream>(start);
            return;
        }
        WriteWholeFile(dir_ / "s.bin", start);
        auto file = std::make_unique<TFileStream>((dir_ / "s.bin").string(), TOpenMode::ReadWrite);
        if (GetParam() == TStreamKind::File) {
            stream_ = std::move(file);
        } else {
            // A private copy of the file; it must behave like any memory stream and leave the
            // file alone.
            stream_ = std::make_unique<TMemoryStream>(*file);
            // The source stays open for the length of the test, so a write that reached it through
            // the copy would show in the check at teardown.
            original_ = std::move(file);
        }
    }
    void TearDown() override {
        if (GetParam() == TStreamKind::FileCopy) {
            // Both streams go before the file is read back, because an open TFileStream holds its
            // file exclusively.
            stream_.reset();
            original_.reset();
            EXPECT_EQ(ReadWholeFile(dir_ / "s.bin"),
                      (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        }
    }
    // Reads everything through the stream under test. The guard puts the position back afterwards,
    // so a test can look at the contents in the middle of a sequence and still check where the
    // stream stands.
    std::vector<uint8_t> Contents() {
        std::vector<uint8_t> all(static_cast<std::size_t>(stream_->Size()));
        TPositionGuard keep(*stream_);
        stream_->Seek(0);
        stream_->ReadBuffer(all.data(), all.size());
        return all;
    }
    // Declared before the streams and therefore destroyed after them, so the files are closed by
    // the time the folder is removed.
    TempDir dir_;
    std::unique_ptr<TStream> original_;
    std::unique_ptr<TStream> stream_;
};

TEST_P(StreamContract, ReadReportsTheCountAndSeekMayPassTheEnd) {
    TStream& s = *stream_;
    uint8_t buf[8] = {};
    s.Seek(5);
    // Three bytes remain from offset 5. Read reports a short count and stops at the end, where
    // ReadBuffer treats the same situation as an error.
    EXPECT_EQ(s.Read(buf, 8), 3u);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(s.Position(), 8);
    // Seeking past the end is allowed and does not change the size; a read from there returns 0.
    EXPECT_EQ(s.Seek(100), 100);
    EXPECT_EQ(s.Read(buf, 1), 0u);
    s.Seek(6);
    EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
    // Calls again to compare the text. Where the first failure left the position does not matter:
    // from 6 onwards fewer than four bytes remain.
    try {
        s.ReadBuffer(buf, 4);
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST_P(StreamContract, WritePastTheEndExtendsWithZerosAndSetSizeCutsOrExtends) {
    TStream& s = *stream_;
    const uint8_t ab[2] = {0xAA, 0xBB};
    // Offset 10 leaves a gap after the eight bytes. The write must fill 8 and 9 with zeros before
    // it puts its own two bytes at 10 and 11.
    s.Seek(10);
    s.Write(ab, 2);
    EXPECT_EQ(s.Position(), 12);
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0xAA, 0xBB}));
    // The position of 12 now lies well past the end of 3 and must not be pulled back to it.
    s.SetSize(3);
    EXPECT_EQ(s.Position(), 12) << "setting the size keeps the position";
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{0, 1, 2}));
    // Growing again must give zeros at 3 and 4. The values 3 and 4 that stood there before the cut
    // must not come back.
    s.SetSize(5);
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{0, 1, 2, 0, 0}));
}

TEST_P(StreamContract, CopyFromAShortSourceFailsAndWritesNothing) {
    TStream& s = *stream_;
    TMemoryStream source(std::vector<uint8_t>{0xEE, 0xEE, 0xEE});
    s.Seek(2);
    // The source holds three bytes and four are asked for. The target must stay untouched, so the
    // shortage has to be noticed before any of the three are written.
    EXPECT_THROW(s.CopyFrom(source, 4), EReadError);
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The failed copy may have moved either position, so both are set again before the copy that
    // should succeed.
    source.Seek(0);
    s.Seek(2);
    s.CopyFrom(source, 3);
    EXPECT_EQ(s.Position(), 5);
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{0, 1, 0xEE, 0xEE, 0xEE, 5, 6, 7}));
}

INSTANTIATE_TEST_SUITE_P(AllStreams, StreamContract,
                         ::testing::Values(TStreamKind::Memory, TStreamKind::File,
                                           TStreamKind::FileCopy),
                         [](const auto& info) {
                             // gtest appends the returned text to each test's name, so it has to
                             // be unique and made of letters and digits.
                             switch (info.param) {
                                 case TStreamKind::Memory:
                                     return "Memory";
                                 case TStreamKind::File:
                                     return "File";
                                 default:
                                     return "FileCopy";
                             }
                         });

// Runs in a child process because the file size limit applies to a whole process and would also
// hit the other tests.
TEST(FileStream, AShortWriteFailsWithTheWriteError) {
    if (!kPosixChildren)
        GTEST_SKIP() << kPosixOnlyChild;
    TempDir dir;
    const fs::path path = dir / "big.bin";
    WriteWholeFile(path, std::vector<uint8_t>(1024, 1));
    // The file starts at 1024 bytes and may grow to 2048, so about a quarter of the 4096-byte
    // block fits. The exit code tells the outcomes apart: 0 for the expected error, 1 for no
    // error, 2 for another text and 3 for another exception.
    const int code = InChild(
        [&] {
            try {
                TFileStream f(path.string(), TOpenMode::ReadWrite);
                std::vector<uint8_t> block(4096, 2);
                f.Seek(1024);
                f.Write(block.data(), block.size());
            } catch (const EWriteError& e) {
                return std::string(e.what()) == "Stream write error" ? 0 : 2;
            } catch (...) {
                return 3;
            }
            return 1;
        },
        {.fileSizeLimit = 2048});
    EXPECT_EQ(code, 0);
}

// --- the atomic commit -------------------------------------------------------------------------

TEST(AtomicEdit, ReplacesTheFileKeepingItsPermissionsAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    WriteWholeFile(path, {1, 2, 3, 4});
#ifndef _WIN32
    // Mode 0640 is neither 0600 nor 0644, the usual modes of newly made files, so a replacement
    // that did not copy the permissions would show.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
#endif
    // Writing one byte at offset 6 of a 4-byte file makes it 7 bytes long, with zeros at 4 and 5.
    // The commit therefore has to handle a changed size as well as changed contents.
    EditFileAtomically(TPath(path.string()), [](TMemoryStream& m) {
        const uint8_t x = 0x55;
        m.Seek(6);
        m.Write(&x, 1);
    });
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0x55}));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
    // The default options leave a backup, so two names are expected; a third would be a temporary
    // file that was not removed.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"fw.bin", "fw.bin.orig"}));
}

// The new file is built from the untouched start of the original plus what the edits wrote; each
// case must give exactly what the same edit gives on a copy in memory.
TEST(AtomicEdit, TheResultIsWhatTheEditMadeOfTheCopy) {
    const std::vector<std::pair<const char*, std::function<void(TMemoryStream&)>>> cases = {
        {"scattered writes",
         [](TMemoryStream& m) {
             const uint8_t x[3] = {0xA1, 0xA2, 0xA3};
             // The writes at 9000 and 9003 touch without overlapping, and the one at 39997 ends
             // exactly at the original size of 40000.
             for (int64_t at : {5, 9000, 9003, 20000, 39997}) {
                 m.Seek(at);
                 m.Write(x, sizeof x);
             }
         }},
        {"cut, then grown again without writing",
         [](TMemoryStream& m) {
             // After the cut to 100 bytes, the range from 100 to 29998 must read as zeros. A
             // commit that took those bytes from the original file because no write touched them
             // would bring the old contents back.
             m.SetSize(100);
             m.SetSize(30000);
             const uint8_t x = 0x77;
             m.Seek(29999);
             m.Write(&x, 1);
         }},
        {"grown by writing past the end",
         [](TMemoryStream& m) {
             // The gap from 40000 to 49999 is not written by the edit and has to come out as zeros
             // in the file too.
             const uint8_t x = 0x42;
             m.Seek(50000);
             m.Write(&x, 1);
         }},
        {"changed through the buffer itself",
         [](TMemoryStream& m) {
             // Changes the buffer without Seek, Write or SetSize, so a commit that relied on those
             // calls alone to learn what changed would miss both steps.
             m.Bytes()[12345] ^= 0xFF;
             m.Bytes().resize(45000, 0x11);
         }},
    };
    // Neighbouring bytes differ, and the values go through all 256 before they repeat, so shifted
    // or stale data is easy to tell from the right data.
    std::vector<uint8_t> original(40000);
    for (std::size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<uint8_t>(i * 7 + 3);
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path path = dir / "fw.bin";
        WriteWholeFile(path, original);
        // The edit runs twice, once on this copy and once inside the commit. It must therefore
        // depend on nothing but the stream it is given.
        TMemoryStream expected(original);
        edit(expected);
        EditFileAtomically(TPath(path.string()), edit);
        EXPECT_EQ(ReadWholeFile(path), expected.Bytes());
    }
}

TEST(AtomicEdit, AFailingEditLeavesTheFileAsItWas) {
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    const std::vector<uint8_t> original{1, 2, 3, 4, 5};
    WriteWholeFile(path, original);
    EXPECT_THROW(EditFileAtomically(TPath(path.string()),
                                    [](TMemoryStream& m) {
                                        // Cuts the copy first, so the failure comes after a real
                                        // change: four bytes are then asked for where one remains.
                                        // That change must not reach the file.
                                        m.SetSize(1);
                                        uint8_t buf[4];
                                        m.Seek(0);
                                        m.ReadBuffer(buf, 4);
                                    }),
                 EReadError);
    EXPECT_EQ(ReadWholeFile(path), original);
    // No backup is expected either, since the file was not replaced.
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"fw.bin"});
}

TEST(AtomicEdit, AFailedWriteOfTheTemporaryLeavesTheFileAndRemovesTheTemporary) {
    if (!kPosixChildren)
        GTEST_SKIP() << kPosixOnlyChild;
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    const std::vector<uint8_t> original(4096, 7);
    WriteWholeFile(path, original);
    const int code = InChild(
        [&] {
            try {
                EditFileAtomically(TPath(path.string()),
                                   [](TMemoryStream& m) { m.SetSize(16384); });
            } catch (const EWriteError&) {
                return 0;
            } catch (...) {
                return 3;
            }
            return 1;
        },
        {.fileSizeLimit = 8192});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"fw.bin"});
}

TEST(AtomicEdit, ALockedFileIsRefusedBeforeAnythingIsRead) {
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    WriteWholeFile(path, {1, 2});
    // Holding the file for reading is enough to shut the edit out, because opens exclude each
    // other in either mode.
    TFileStream held(path.string(), TOpenMode::ReadOnly);
    bool ran = false;
    EXPECT_THROW(EditFileAtomically(TPath(path.string()), [&](TMemoryStream&) { ran = true; }),
                 EFOpenError);
    EXPECT_FALSE(ran);
}

TEST(AtomicEdit, ASymbolicLinkStaysALinkAndItsTargetIsEdited) {
#ifdef _WIN32
    // The skip returns from the test at once; the rest is still compiled on Windows but does not
    // run there.
    GTEST_SKIP() << "symbolic links on Windows need a privilege that a user does not normally have";
#endif
    TempDir dir;
    // The target sits in a folder of its own, so the listings can tell a backup beside the target
    // from one beside the link.
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "fw.bin";
    const fs::path link = dir / "link.bin";
    WriteWholeFile(target, {1, 2, 3});
    fs::create_symlink(target, link);
    EditFileAtomically(TPath(link.string()), [](TMemoryStream& m) { m.SetSize(1); });
    // Renaming the new file over the path as given would have replaced the link with a regular
    // file and left the target unedited. The path has to be resolved first.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target), (std::vector<uint8_t>{1}));
    // The backup lies beside the file that was replaced, not beside the link.
    EXPECT_EQ(FolderEntries(dir / "real"), (std::set<std::string>{"fw.bin", "fw.bin.orig"}));
    EXPECT_EQ(ReadWholeFile(dir / "real" / "fw.bin.orig"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"link.bin", "real"}));
}

// --- identification ----------------------------------------------------------------------------

namespace {

// A blank image of `size` bytes with the signatures of the listed profiles in place.
std::vector<uint8_t> ImageWithSignatures(std::size_t size, std::initializer_list<int> profiles) {
    // The copy below is not checked against the size: the image must reach past the end of each
    // listed signature, and each number must be a valid index into KnownFirmwares. An empty list
    // gives an image of zeros.
    std::vector<uint8_t> image(size, 0);
    for (int i : profiles) {
        const auto& p = KnownFirmwares[static_cast<std::size_t>(i)];
        std::copy(p.Signature.begin(), p.Signature.end(), image.begin() + p.SignatureAddr);
    }
    return image;
}

}  // namespace

#ifdef __linux__
// The commit's hashing thread is moved off its maker's CPU, and nowhere the process may not go.
TEST(ThreadPlacement, AHelperThreadLeavesOnlyItsMakersCpu) {
    cpu_set_t process;
    ASSERT_EQ(::sched_getaffinity(0, sizeof process, &process), 0);
    const int count = CPU_COUNT(&process);
    std::latch placed(1);
    std::jthread helper([&] { placed.wait(); });
    PlaceBesideCaller(helper.native_handle());
    cpu_set_t got;
    const int asked = ::pthread_getaffinity_np(helper.native_handle(), sizeof got, &got);
    // Let the helper end before any assertion returns, or its join would wait for ever.
    placed.count_down();
    ASSERT_EQ(asked, 0);
    cpu_set_t outside;
    CPU_XOR(&outside, &got, &process);
    CPU_AND(&outside, &outside, &got);
    EXPECT_EQ(CPU_COUNT(&outside), 0) << "a CPU the process may not use";
    // With one CPU there is nowhere else to go.
    EXPECT_EQ(CPU_COUNT(&got), count > 1 ? count - 1 : count);
}
#endif

TEST(Identification, TellsEachVersionAndPrefersTheHighestIndex) {
    // Has to reach past the last signature, because ImageWithSignatures copies without a bounds
    // check.
    const std::size_t size = 0xA60000;
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        TMemoryStream m(ImageWithSignatures(size, {i}));
        // An arbitrary position away from the start, which AnalyzeStream must put back after its
        // reads.
        m.Seek(123);
        EXPECT_EQ(AnalyzeStream(m), i);
        EXPECT_EQ(m.Position(), 123);
    }
    // Two signatures in one image make the choice visible: with 0 and 2 both present, a search
    // that stopped at the lowest match would answer 0.
    TMemoryStream both(ImageWithSignatures(size, {0, 2}));
    EXPECT_EQ(AnalyzeStream(both), 2);
    TMemoryStream none(ImageWithSignatures(size, {}));
    EXPECT_EQ(AnalyzeStream(none), -1);
    TMemoryStream lastByte(ImageWithSignatures(size, {1}));
    // Flips one bit in the last of the 16 signature bytes, so a comparison that stopped a byte
    // early would still report a match.
    lastByte.Bytes()[KnownFirmwares[1].SignatureAddr + 15] ^= 1;
    EXPECT_EQ(AnalyzeStream(lastByte), -1);
}

TEST(Identification, ShortFilesDoNotMatchButAnExactEndDoes) {
    const auto& p0 = KnownFirmwares[0];
    // The image ends with the last byte of the signature, the smallest size that can match. One
    // byte less, as set below, must give -1 and not a read error.
    TMemoryStream exact(ImageWithSignatures(p0.SignatureAddr + 16, {0}));
    EXPECT_EQ(AnalyzeStream(exact), 0);
    exact.SetSize(p0.SignatureAddr + 15);
    EXPECT_EQ(AnalyzeStream(exact), -1);
    TMemoryStream empty;
    EXPECT_EQ(AnalyzeStream(empty), -1);
}

TEST(Identification, OfFilesOpensEachTimeAndPropagatesTheOpenError) {
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    WriteWholeFile(path, ImageWithSignatures(0xA60000, {3}));
    EXPECT_EQ(Analyze(TPath(path.string())), 3);
    // An empty file opens normally and is simply not recognised, so the answer is -1; a file that
    // cannot be opened raises instead.
    WriteWholeFile(dir / "empty.bin", {});
    EXPECT_EQ(Analyze(TPath((dir / "empty.bin").string())), -1);
    EXPECT_THROW(Analyze(TPath((dir / "missing.bin").string())), EFOpenError);
    // This open succeeds only if the earlier Analyze closed the file again. While it is held, even
    // for reading, Analyze must pass on the open error and not answer -1.
    TFileStream held(path.string(), TOpenMode::ReadOnly);
    EXPECT_THROW(Analyze(TPath(path.string())), EFOpenError);
}
