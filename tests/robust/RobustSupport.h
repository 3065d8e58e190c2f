#pragma once
// Running the command line as a child process under controlled faults, and looking at the folder
// and file it worked on afterwards.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kalvoro::robust {

// The built command line, and its test copy with the commit's pause points. Both are copied
// into a folder that every user may read, so that a child run as an unprivileged user can
// start them wherever the build folder lies.
const std::string& Cli();
const std::string& HookedCli();

// The user that permission cases run as when the tests run as root (root ignores permission
// bits, so without this the cases would test nothing).
inline constexpr uid_t kUnprivilegedId = 65534;
bool CanDropPrivileges();

struct TRunOptions {
    std::vector<std::string> env{};           // extra NAME=value entries
    std::optional<uint64_t> fileSizeLimit{};  // RLIMIT_FSIZE, with SIGXFSZ ignored
    bool unprivileged = false;                // as kUnprivilegedId when run as root
    int startGate = -1;                       // the child waits until this fd reads EOF
};

struct TExit {
    bool exited = false;  // false: killed by a signal
    int code = -1;        // exit code, or the signal
    std::string out;
    std::string err;
};

// One child process; its output goes to files, so that nothing can block on a full pipe.
// The destructor kills and reaps a child that is still there.
class TChild {
  public:
    TChild(const std::string& program, const std::vector<std::string>& args,
           const TRunOptions& options = {});
    ~TChild();
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits until the child stops itself (a pause point); false on exit or timeout.
    bool WaitStopped(std::chrono::milliseconds timeout);
    void Continue();
    void Kill();
    // Waits for the end; an empty result after the timeout (the child is then killed).
    std::optional<TExit> Wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::filesystem::path outPath_, errPath_;
    int status_ = 0;
};

// Runs to the end with a generous bound; a child that does not end in time fails the test.
TExit RunToEnd(const std::string& program, const std::vector<std::string>& args,
               const TRunOptions& options = {});

// A fresh folder that every user may enter (mode 0755), removed with its contents at the end.
class TWorkDir {
  public:
    TWorkDir();
    ~TWorkDir();
    TWorkDir(const TWorkDir&) = delete;
    TWorkDir& operator=(const TWorkDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The names in a folder.
std::set<std::string> Names(const std::filesystem::path& folder);
// Removes the commit's temporaries (".<name>.kalvoro-XXXXXX") from a folder; returns how many.
int RemoveTemporaries(const std::filesystem::path& folder);

}  // namespace kalvoro::robust
