// Two patch processes on the same file: while one holds it the other gets the open error, and
// the file always ends up as one whole patch made it; readers share it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

#include "file/Errors.h"
#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"
#include "texts/Messages.h"

namespace kalvoro::robust {
namespace {

const char* const kMethods[] = {"languages", "upper"};

// Nothing in the folder but the file and the backup of the original, which a later patch of the
// same round found and kept.
void ExpectPatchedWithBackup(const fs::path& path) {
    EXPECT_EQ(FolderEntries(path.parent_path()),
              (std::set<std::string>{"image.bin", "image.bin.orig"}));
    EXPECT_TRUE(ReadWholeFile(path.string() + ".orig") == Original());
}

// The paused first process, let go, completes the whole patch and keeps the original.
void ExpectTheFirstCompletes(TChild& first, const fs::path& path, const std::string& method) {
    first.Continue();
    const auto done = first.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(done->Exited() && done->code == 0) << done->err;
    EXPECT_TRUE(ReadWholeFile(path) == Patched(method));
    ExpectPatchedWithBackup(path);
}

std::string InUseError(const fs::path& path) {
    return OpenError(path, kInUse) + "\n";
}

std::string ChangedSinceRead(const fs::path& path) {
    return "The file \"" + path.string() +
           "\" was changed by another program after it was identified; nothing was written\n";
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The start of the refusal of a second language removal.
std::string LanguagesRemoved(const fs::path& path) {
    return "The languages of file \"" + path.string() + "\" have already been removed: ";
}

// The first process holds the file at each pause point until the rename; a second one started
// meanwhile fails to open it and changes nothing; the first then completes.
TEST(Concurrency, WhileOnePatchHoldsTheFileASecondGetsTheOpenError) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    for (const char* method : kMethods) {
        for (const char* phase : {"after-read", "temp-written", "before-rename"}) {
            SCOPED_TRACE(std::string(method) + ", first paused at " + phase);
            StartAfresh(path);
            TChild first(HookedCli(), {"patch", method, path.string()},
                         {.env = {std::string("KALVORO_TEST_PAUSE=") + phase}});
            ASSERT_TRUE(first.WaitStopped(std::chrono::seconds(60)));

            const TExit second = RunToEnd(Cli(), {"patch", method, path.string()});
            EXPECT_TRUE(second.Exited());
            EXPECT_EQ(second.code, 1);
            EXPECT_EQ(second.err, InUseError(path));
            EXPECT_TRUE(ReadWholeFile(path) == Original());

            ASSERT_NO_FATAL_FAILURE(ExpectTheFirstCompletes(first, path, method));
        }
    }
}

// Once the rename is done, a second process sees only the finished file: the language patch is
// refused there (its languages are already removed), the upper-memory patch makes the same
// bytes again.
TEST(Concurrency, AfterTheRenameASecondPatchSeesTheFinishedFile) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    const std::map<std::string, int> secondExit = {{"languages", 3}, {"upper", 0}};
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        StartAfresh(path);
        TChild first(HookedCli(), {"patch", method, path.string()},
                     {.env = {"KALVORO_TEST_PAUSE=after-rename"}});
        ASSERT_TRUE(first.WaitStopped(std::chrono::seconds(60)));

        const TExit second = RunToEnd(Cli(), {"patch", method, path.string()});
        EXPECT_TRUE(second.Exited());
        EXPECT_EQ(second.code, secondExit.at(method)) << second.err;
        if (second.code == 3) {
            EXPECT_EQ(FirstLine(second.err).rfind(LanguagesRemoved(path), 0), 0u) << second.err;
        }
        EXPECT_TRUE(ReadWholeFile(path) == Patched(method));

        ASSERT_NO_FATAL_FAILURE(ExpectTheFirstCompletes(first, path, method));
    }
}

// A second process that identified the file just before the first one replaced it must not
// patch the replaced file on the strength of that stale identification.
// The identification is repeated on the copy read under the patch's exclusive open.
TEST(Concurrency, AnIdentificationMadeBeforeAnotherPatchIsNotTrustedAfterIt) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    WriteWholeFile(path, Original());
    TChild late(HookedCli(), {"patch", "languages", path.string()},
                {.env = {"KALVORO_TEST_PAUSE=before-open"}});
    ASSERT_TRUE(late.WaitStopped(std::chrono::seconds(60)));

    const TExit first = RunToEnd(Cli(), {"patch", "languages", path.string()});
    EXPECT_TRUE(first.Exited() && first.code == 0) << first.err;

    late.Continue();
    const auto done = late.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(done->Exited());
    EXPECT_EQ(done->code, 1) << "the late process patched an already patched file";
    EXPECT_EQ(done->err, std::string(kalvoro::EFileChangedError(path.string()).what()) + "\n");
    EXPECT_TRUE(ReadWholeFile(path) == Patched("languages"));
}

// A 2x2 red 24-bit BMP, the smallest image an import reads.
std::vector<uint8_t> RedBmp() {
    std::vector<uint8_t> bmp = {
        'B', 'M', 70, 0, 0,    0,    0, 0, 0,    0,    54, 0, 0, 0,  // file header
        40,  0,   0,  0, 2,    0,    0, 0, 2,    0,    0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
        16,  0,   0,  0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0};
    for (int row = 0; row < 2; ++row)
        bmp.insert(bmp.end(), {0, 0, 255, 0, 0, 255, 0, 0});
    return bmp;
}

// While one process only reads the file (a result written elsewhere with --output), other
// readers read it too: pictures list, export and another --output import succeed. A writer
// is still kept out, and so is identification (identify, and a patch's own), whose opens stay
// exclusive.
TEST(Concurrency, WhileOneOnlyReadsTheFileOtherReadersReadIt) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    const fs::path image = dir / "red.bmp";
    WriteWholeFile(image, RedBmp());
    // The built programs, not the reachable copies: an import needs the picture module beside.
    const std::string cli = KALVORO_CLI, hooked = KALVORO_CLI_HOOKED;
    StartAfresh(path);
    ASSERT_EQ(RunToEnd(cli, {"patch", "upper", path.string(), "--no-backup"}).code, 0);
    const std::vector<uint8_t> before = ReadWholeFile(path);

    struct TReader {
        const char* what;
        std::vector<std::string> args;
    };
    const std::vector<TReader> holders = {
        {"import --output",
         {"pictures", "import", path.string(), image.string(), "--output",
          (dir / "held.bin").string()}},
        {"patch --output",
         {"patch", "upper", path.string(), "--output", (dir / "held.bin").string()}},
    };
    struct TOther {
        const char* what;
        std::vector<std::string> args;
        bool reads;  // false: it writes the file or identifies it, and is kept out
    };
    const std::vector<TOther> others = {
        {"pictures list", {"pictures", "list", path.string()}, true},
        {"pictures export", {"pictures", "export", path.string(), (dir / "png").string()}, true},
        {"import --output",
         {"pictures", "import", path.string(), image.string(), "--output",
          (dir / "other.bin").string()},
         true},
        // A patch identifies the file first, also when its result goes elsewhere.
        {"patch --output",
         {"patch", "upper", path.string(), "--output", (dir / "other.bin").string()},
         false},
        {"import in place", {"pictures", "import", path.string(), image.string()}, false},
        {"patch in place", {"patch", "upper", path.string()}, false},
        {"identify", {"identify", path.string()}, false},
    };
    for (const TReader& holder : holders) {
        for (const TOther& other : others) {
            SCOPED_TRACE(std::string(other.what) + " while " + holder.what + " holds the file");
            fs::remove(dir / "held.bin");
            fs::remove(dir / "other.bin");
            fs::remove_all(dir / "png");
            TChild first(hooked, holder.args, {.env = {"KALVORO_TEST_PAUSE=after-read"}});
            if (!first.WaitStopped(std::chrono::seconds(60))) {
                const auto ended = first.Wait(std::chrono::seconds(60));
                FAIL() << "the holder did not stop: " << (ended ? ended->err : "");
            }

            const TExit second = RunToEnd(cli, other.args);
            EXPECT_TRUE(second.Exited());
            if (other.reads) {
                EXPECT_EQ(second.code, 0) << second.err;
            } else {
                EXPECT_EQ(second.code, 1);
                EXPECT_EQ(second.err, InUseError(path));
            }
            EXPECT_TRUE(ReadWholeFile(path) == before);

            first.Continue();
            const auto done = first.Wait(std::chrono::seconds(60));
            ASSERT_TRUE(done.has_value());
            EXPECT_TRUE(done->Exited() && done->code == 0) << done->err;
            EXPECT_TRUE(fs::exists(dir / "held.bin"));
            EXPECT_TRUE(ReadWholeFile(path) == before);
        }
    }
}

// Free-running: both started at the same instant, a few times for each method.
TEST(Concurrency, TwoPatchesStartedTogetherEndWithOneWholePatch) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    for (const char* method : kMethods) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(method) + " round " + std::to_string(round));
            StartAfresh(path);
            int gate[2];
            ASSERT_EQ(::pipe(gate), 0);
            std::optional<TExit> exits[2];
            {
                TChild a(Cli(), {"patch", method, path.string()}, {.startGate = gate[0]});
                TChild b(Cli(), {"patch", method, path.string()}, {.startGate = gate[0]});
                ::close(gate[0]);
                ::close(gate[1]);  // both start now
                exits[0] = a.Wait(std::chrono::seconds(60));
                exits[1] = b.Wait(std::chrono::seconds(60));
            }
            int succeeded = 0;
            for (const auto& e : exits) {
                ASSERT_TRUE(e.has_value() && e->Exited());
                if (e->code == 0) {
                    ++succeeded;
                } else if (e->code == 1) {
                    // Held by the other, or read before the other wrote and so refused at
                    // its own write: either way nothing of it was written.
                    EXPECT_TRUE(e->err == InUseError(path) || e->err == ChangedSinceRead(path))
                        << e->err;
                } else {
                    // Started only after the other had finished: the patched file is refused.
                    EXPECT_EQ(e->code, 3);
                    EXPECT_EQ(std::string(method), "languages");
                    EXPECT_EQ(e->err.rfind(LanguagesRemoved(path), 0), 0u) << e->err;
                }
            }
            // Two successes are possible only one after the other, and only where a second
            // patch of the same kind changes nothing.
            if (std::string(method) == "languages")
                EXPECT_EQ(succeeded, 1);
            else
                EXPECT_GE(succeeded, 1);
            EXPECT_TRUE(ReadWholeFile(path) == Patched(method));
            ExpectPatchedWithBackup(path);
        }
    }
}

}  // namespace
}  // namespace kalvoro::robust
