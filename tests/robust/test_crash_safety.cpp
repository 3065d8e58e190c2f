// A patching command line killed with SIGKILL at any moment leaves the file either exactly as it
// was or exactly fully patched, never in between; a patched file always has its original kept
// beside it.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Sanitizers.h"

namespace kalvoro::robust {
namespace {

using std::chrono::milliseconds;

const char* const kMethods[] = {"languages", "upper"};

// The original, the result of each patch made by the command line itself, and how long a whole
// run takes here (to spread the kills over it; nothing is asserted about it).
struct TReference {
    std::vector<uint8_t> original;
    std::map<std::string, std::vector<uint8_t>> patched;
    std::map<std::string, std::chrono::microseconds> duration;
};

const TReference& Reference() {
    static const TReference reference = [] {
        TReference r;
        r.original = BuildFixtureImage(0);
        TempDir dir;
        for (const char* method : kMethods) {
            const fs::path path = dir / "image.bin";
            std::vector<std::chrono::microseconds> durations;
            for (int run = 0; run < 3; ++run) {
                StartAfresh(path);
                const auto start = std::chrono::steady_clock::now();
                const TExit done = RunToEnd(Cli(), {"patch", method, path.string()});
                durations.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - start));
                if (!done.Exited() || done.code != 0)
                    throw std::runtime_error("the reference patch failed: " + done.err);
            }
            std::sort(durations.begin(), durations.end());
            r.duration[method] = durations[1];
            r.patched[method] = ReadWholeFile(path);
        }
        return r;
    }();
    return reference;
}

enum class TState { Original, Patched, Other };

TState StateOf(const fs::path& path, const std::string& method) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    if (bytes == Reference().original)
        return TState::Original;
    if (bytes == Reference().patched.at(method))
        return TState::Patched;
    return TState::Other;
}

fs::path BackupOf(const fs::path& path) {
    return path.string() + ".orig";
}

// Either the original, with or without its backup, or the patched file with a backup that is
// the original byte for byte.
::testing::AssertionResult OriginalOrPatchedWithBackup(const fs::path& path,
                                                       const std::string& method) {
    const TState state = StateOf(path, method);
    const bool backup = fs::exists(BackupOf(path));
    if (state == TState::Other)
        return ::testing::AssertionFailure() << "neither the original nor the patched result";
    if (state == TState::Patched && !backup)
        return ::testing::AssertionFailure() << "patched, and the original was not kept";
    if (backup && ReadWholeFile(BackupOf(path)) != Reference().original)
        return ::testing::AssertionFailure() << "the backup is not the original";
    return ::testing::AssertionSuccess();
}

TEST(CrashSafety, KilledAtRandomMomentsTheFileIsTheOriginalOrThePatchedResult) {
    const TReference& ref = Reference();
    ASSERT_NE(ref.original, ref.patched.at("languages"));
    ASSERT_NE(ref.original, ref.patched.at("upper"));

    std::random_device seeder;
    const unsigned seed = seeder();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    TempDir dir;
    const fs::path path = dir / "image.bin";
    std::map<std::string, int> tally;
    constexpr int kRuns = 60;
    for (int run = 0; run < kRuns; ++run) {
        const std::string method = kMethods[run % 2];
        StartAfresh(path);
        // From right at the start to a little past the usual end of a whole run.
        const auto span = ref.duration.at(method) * 5 / 4;
        std::uniform_int_distribution<long long> pick(0, span.count());
        const std::chrono::microseconds delay(pick(random));

        TChild child(Cli(), {"patch", method, path.string()});
        std::this_thread::sleep_for(delay);
        child.Kill();
        const auto exit = child.Wait(std::chrono::seconds(60));
        ASSERT_TRUE(exit.has_value());

        const TState state = StateOf(path, method);
        ASSERT_TRUE(OriginalOrPatchedWithBackup(path, method))
            << method << " run " << run << " killed after " << delay.count() << " us";
        // A kill cannot be cleaned up after: at most the temporary stays, nothing else.
        const int temporaries = RemoveTemporaries(dir.Path());
        EXPECT_LE(temporaries, 1);
        const auto names = FolderEntries(dir.Path());
        EXPECT_TRUE(names == std::set<std::string>{"image.bin"} ||
                    names == (std::set<std::string>{"image.bin", "image.bin.orig"}));
        if (exit->Exited()) {
            EXPECT_EQ(exit->code, 0) << exit->err;
        }
        ++tally[std::string(exit->Exited() ? "finished" : "killed") + "/" +
                (state == TState::Original ? "original" : "patched")];
    }
    std::string summary;
    for (const auto& [outcome, count] : tally)
        summary += outcome + "=" + std::to_string(count) + " ";
    RecordProperty("outcomes", summary);
    std::printf("outcomes of %d kills: %s\n", kRuns, summary.c_str());
}

struct TPhase {
    const char* name;
    TState fileWhilePaused;
    bool temporaryWhilePaused;
    bool backupWhilePaused;
};

// Each pause point of the commit, and what the folder holds while the process is stopped there.
// The runs verify, so that the read-back has its pause point too.
const TPhase kPhases[] = {
    {"before-open", TState::Original, false, false},
    {"after-read", TState::Original, false, false},
    {"temp-written", TState::Original, true, false},
    {"before-rename", TState::Original, true, false},
    {"backup-made", TState::Original, true, true},
    {"after-rename", TState::Patched, false, true},
    {"before-verify", TState::Patched, false, true},
};

// How the new contents are kept until they replace the file: unnamed where the file system
// allows, else under a hidden name (the test copy makes the unnamed kind fail as where it is
// not supported).
struct TTemporaryKind {
    const char* name;
    std::vector<std::string> env;
    bool visible;
};

const TTemporaryKind kKinds[] = {
    {"unnamed", {}, false},
    {"named", {"KALVORO_TEST_FAULT=tmpfile=EOPNOTSUPP"}, true},
};

TEST(CrashSafety, KilledAtEachPhaseOfTheCommitTheFileIsExactlyWhatThatPhaseMeans) {
    TempDir dir;
    const fs::path path = dir / "image.bin";
    for (const TTemporaryKind& kind : kKinds) {
        for (const char* method : kMethods) {
            for (const TPhase& phase : kPhases) {
                SCOPED_TRACE(std::string(kind.name) + " temporary, " + method + " paused at " +
                             phase.name);
                StartAfresh(path);
                std::vector<std::string> env = kind.env;
                env.push_back(std::string("KALVORO_TEST_PAUSE=") + phase.name);
                TChild child(HookedCli(), {"patch", method, path.string(), "--verify"},
                             {.env = env});
                ASSERT_TRUE(child.WaitStopped(std::chrono::seconds(60)));

                // Nothing can clean up after SIGKILL: only an unnamed temporary leaves nothing.
                const bool visible = kind.visible && phase.temporaryWhilePaused;
                EXPECT_EQ(StateOf(path, method), phase.fileWhilePaused);
                EXPECT_EQ(fs::exists(BackupOf(path)), phase.backupWhilePaused);
                const auto names = FolderEntries(dir.Path());
                EXPECT_EQ(names.size(), 1u + visible + phase.backupWhilePaused);

                child.Kill();
                const auto exit = child.Wait(std::chrono::seconds(60));
                ASSERT_TRUE(exit.has_value());
                EXPECT_FALSE(exit->Exited());
                EXPECT_EQ(StateOf(path, method), phase.fileWhilePaused);
                EXPECT_TRUE(OriginalOrPatchedWithBackup(path, method));
                EXPECT_EQ(RemoveTemporaries(dir.Path()), visible ? 1 : 0);
                std::set<std::string> expected{"image.bin"};
                if (phase.backupWhilePaused)
                    expected.insert("image.bin.orig");
                EXPECT_EQ(FolderEntries(dir.Path()), expected);
            }
        }
    }
}

// Every signal that ends the process and can be caught, at each phase where the new contents
// exist: the file stays as it was and nothing is left beside it but the backup a patch keeps,
// whichever kind of temporary.

TEST(CrashSafety, AnyCatchableSignalLeavesNoTemporary) {
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                SIGBUS,  SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGPWR,  SIGRTMIN};
#ifndef KALVORO_ADDRESS_SANITIZER
    // The address sanitizer keeps these for its own reports, whatever the program installs.
    signals.insert(signals.end(), {SIGSEGV, SIGFPE});
#endif
    // Signals that dump core would litter the folder or the system with core files.
    const rlimit noCore{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    TempDir dir;
    const fs::path path = dir / "image.bin";
    for (const TTemporaryKind& kind : kKinds) {
        for (const char* phase : {"after-read", "temp-written", "before-rename", "backup-made"}) {
            for (const int signal : signals) {
                SCOPED_TRACE(std::string(kind.name) + " temporary, signal " +
                             std::to_string(signal) + " at " + phase);
                StartAfresh(path);
                std::vector<std::string> env = kind.env;
                env.push_back(std::string("KALVORO_TEST_PAUSE=") + phase);
                TChild child(HookedCli(), {"patch", "languages", path.string()}, {.env = env});
                ASSERT_TRUE(child.WaitStopped(std::chrono::seconds(60)));
                child.Signal(signal);
                child.Continue();
                const auto exit = child.Wait(std::chrono::seconds(60));
                ASSERT_TRUE(exit.has_value());
                EXPECT_FALSE(exit->Exited()) << exit->err;
                EXPECT_EQ(exit->code, -signal);
                EXPECT_EQ(StateOf(path, "languages"), TState::Original);
                std::set<std::string> expected{"image.bin"};
                if (std::string(phase) == "backup-made")
                    expected.insert("image.bin.orig");
                EXPECT_EQ(FolderEntries(dir.Path()), expected);
                RemoveTemporaries(dir.Path());
            }
        }
    }
}

}  // namespace
}  // namespace kalvoro::robust
