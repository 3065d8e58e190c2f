#pragma once
// Child processes for tests: a program run with its output captured, or a piece of the test
// itself run apart (under a file size limit, or as an unprivileged user). What depends on the
// operating system is in ProcessPosix.cpp; everything else uses this header only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalvoro::testing {

// Windows can neither fork, nor stop a child, nor limit the size of a file: InChild,
// TChild::WaitStopped, startGate and fileSizeLimit exist on POSIX systems only, and the cases
// that need them skip on Windows with this reason.
inline constexpr const char* kPosixOnlyChild =
    "Windows has no fork, no stopped children and no per-process file-size limit";
#ifdef _WIN32
inline constexpr bool kPosixChildren = false;
inline constexpr bool kEnvironmentCaseSensitive = false;  // Path and PATH are one variable
#else
inline constexpr bool kPosixChildren = true;
inline constexpr bool kEnvironmentCaseSensitive = true;
#endif

// The user that permission cases run as when the tests run as root (root ignores permission
// bits, so without this the cases would test nothing).
inline constexpr unsigned kUnprivilegedId = 65534;
// Whether the tests run as root and can switch to kUnprivilegedId.
bool CanDropPrivileges();

struct TRunOptions {
    std::vector<std::string> env{};           // NAME=value entries, replacing inherited ones
    std::vector<std::string> unset{};         // names left out of the inherited environment
    std::optional<uint64_t> fileSizeLimit{};  // RLIMIT_FSIZE
    std::optional<uint64_t> memoryLimit{};    // RLIMIT_AS: what the child may map in all
    bool unprivileged = false;                // as kUnprivilegedId when run as root
    int startGate = -1;                       // the child waits until this fd reads EOF
    std::optional<std::pair<unsigned, unsigned>> user{};  // as this user and group (root only)
    std::string stdoutPath{};  // standard output goes to this file instead
};

struct TExit {
    int code = -1;  // the exit code; the signal number, negated, when the child was killed
    std::string out;
    std::string err;
    bool Exited() const { return code >= 0; }
};

// One program run as a child process; its output goes to files, so that nothing can block on a
// full pipe. The child starts with the default handling of every signal. The destructor kills
// and reaps a child that is still there.
class TChild {
  public:
    TChild(const std::string& program, const std::vector<std::string>& args,
           const TRunOptions& options = {});
    ~TChild();
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    // Waits until the child stops itself (a pause point); false on exit or timeout.
    bool WaitStopped(std::chrono::milliseconds timeout);
    void Continue();
    void Kill();
    void Signal(int signal);
    // Waits for the end; an empty result after the timeout (the child is then killed).
    std::optional<TExit> Wait(std::chrono::milliseconds timeout);

  private:
    long pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::filesystem::path outPath_, errPath_;
};

// Runs to the end with a generous bound; a child that does not end in time is an error.
TExit RunToEnd(const std::string& program, const std::vector<std::string>& args,
               const TRunOptions& options = {});

// Runs `body` in a copy of this test process (env and startGate do not apply) and returns its
// result, or the signal number, negated, that ended it. As in the front ends, a write past the
// file size limit fails instead of killing the child. Google Test expectations inside the body
// print their failure from the child; the body returns whether there was one.
int InChild(const std::function<int()>& body, const TRunOptions& options = {});

// Whether the inherited entry NAME=value is one the child is not to inherit as it is.
bool ReplacedInChild(const std::string& entry, const TRunOptions& options);

// What a child wrote to one of its output files; on Windows, where a program's output is in text
// mode, with CR LF read back as LF, so that the cases read the same on every system.
std::string ReadChildOutput(const std::filesystem::path& path);

// The folder that holds the children's output files and the copies below, made on first use and
// removed at the end of the test program; every user may enter it.
const std::filesystem::path& ChildFilesFolder();

// A copy of the built program `built` in a folder that every user may read, so that a child
// run as kUnprivilegedId can start it wherever the build folder lies.
std::string ReachableCopy(const std::string& built);

}  // namespace kalvoro::testing
