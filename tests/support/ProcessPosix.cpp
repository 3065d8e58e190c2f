// Child processes on POSIX systems: fork, exec, wait and signals.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "tests/support/Process.h"

extern char** environ;

namespace kalvoro::testing {

namespace fs = std::filesystem;

namespace {

// Turns the wait status of an ended child into the number TExit::code and InChild report: exit
// code 3 gives 3, death by SIGKILL (9) gives -9. A stopped child's status must not come here, so
// WaitStopped tests for it first and Wait never asks for stops.
int CodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// In a child between fork and exec: plain system calls only.
bool DropPrivileges() {
    // The groups go first: after setuid the process is no longer root and may not change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 &&
           ::setuid(kUnprivilegedId) == 0;
}

bool LimitFileSize(const std::optional<uint64_t>& limit) {
    if (!limit)
        return true;
    // Soft and hard limit are both set, so a child without root rights cannot raise the limit
    // again.
    const rlimit rl{*limit, *limit};
    return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
}

bool LimitMemory(const std::optional<uint64_t>& limit) {
    if (!limit)
        return true;
    const rlimit rl{*limit, *limit};
    return ::setrlimit(RLIMIT_AS, &rl) == 0;
}

}  // namespace

bool CanDropPrivileges() {
    // The switch cannot be undone, so it is tried in a forked child and this process stays root.
    // The answer is kept for later calls.
    static const bool can = [] {
        if (::geteuid() != 0)
            return false;
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(DropPrivileges() ? 0 : 1);
        int status = 0;
        // After a failed fork pid is -1, and waitpid(-1) would reap some other child, hence the
        // test first.
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && CodeOf(status) == 0;
    }();
    return can;
}

TChild::TChild(const std::string& program, const std::vector<std::string>& args,
               const TRunOptions& options) {
    // The process id keeps the names of test programs running at once apart, the counter those of
    // one program's children.
    static int serial = 0;
    const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(++serial);
    outPath_ = ChildFilesFolder() / (stem + ".out");
    errPath_ = ChildFilesFolder() / (stem + ".err");
    // A file named by stdoutPath must already exist: it is neither created nor emptied, and
    // writing starts at its beginning. O_CLOEXEC closes these descriptors at exec, while the
    // copies dup2 makes as 1 and 2 stay open.
    const int out = options.stdoutPath.empty()
                        ? ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                        : ::open(options.stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0)
        throw std::system_error(errno, std::generic_category(), "output files");

    // Everything the child needs is prepared here: between fork and exec only plain system
    // calls run.
    std::vector<std::string> argvText{program};
    // argv will point into these strings, so the vector must be complete before the pointers are
    // taken: growing it could move them. The same holds for envText and envp.
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!ReplacedInChild(*e, options))
            envText.emplace_back(*e);
    }
    envText.insert(envText.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const bool drop = options.unprivileged && ::geteuid() == 0;
    const bool switchUser = options.user && ::geteuid() == 0;
    const uid_t uid = switchUser ? options.user->first : 0;
    const gid_t gid = switchUser ? options.user->second : 0;

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    // A failure in here can only be told by the exit code: 125 for a limit, 126 for the user
    // switch, 127 when the program could not be started. The caller sees it in TExit::code as if
    // the program had returned it.
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Nothing of the test's own (locks, the write end of a start gate) reaches the child.
        if (options.startGate > 3)
            ::close_range(3, static_cast<unsigned>(options.startGate) - 1, 0);
        ::close_range(static_cast<unsigned>(std::max(options.startGate, 2)) + 1, ~0u, 0);
        // With a gate at 5, the calls above closed 3 to 4 and everything from 6; without a gate,
        // everything from 3. The read ends only when no process holds the write end any more, so a
        // copy left open here would block the child forever.
        if (options.startGate >= 0) {
            char c;
            while (::read(options.startGate, &c, 1) > 0) {
            }
            ::close(options.startGate);
        }
        // Whatever the test ignores, the program meets with the default handling (an ignored
        // signal would stay ignored across exec).
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        // Limits come before the user switch, since only root may go above an inherited hard
        // limit.
        if (!LimitFileSize(options.fileSizeLimit) || !LimitMemory(options.memoryLimit))
            ::_exit(125);
        if (drop && !DropPrivileges())
            ::_exit(126);
        // When run as root, `unprivileged` and `user` exclude each other: after the first switch
        // this one is refused and the child ends with 126.
        if (switchUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(126);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // A constructor that throws runs no destructor, so kill never sees the initial -1, which would
    // mean every process it may signal.
    pid_ = pid;
    ::close(out);
    ::close(err);
}

TChild::~TChild() {
    // SIGKILL ends a stopped child too, so the blocking waitpid returns.
    if (!reaped_) {
        Kill();
        int status = 0;
        ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    }
    std::error_code ec;
    fs::remove(outPath_, ec);
    fs::remove(errPath_, ec);
}

bool TChild::WaitStopped(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_ && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WUNTRACED makes waitpid report a stop as well as an end; WNOHANG returns at once, so
        // that the deadline is checked about every millisecond.
        const pid_t got = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG | WUNTRACED);
        if (got == pid_) {
            if (WIFSTOPPED(status))
                return true;
            // The child ended instead of stopping. Its status can be collected only once, so it is
            // kept for a later Wait.
            reaped_ = true;
            status_ = status;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void TChild::Continue() {
    // Once the child is reaped, the system may give its pid to another process, so no signal is
    // sent after that.
    if (!reaped_)
        ::kill(static_cast<pid_t>(pid_), SIGCONT);
}

void TChild::Signal(int signal) {
    if (!reaped_)
        ::kill(static_cast<pid_t>(pid_), signal);
}

void TChild::Kill() {
    if (!reaped_)
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
}

std::optional<TExit> TChild::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Skipped when WaitStopped has already collected the status. The child is looked at before the
    // clock, so even a zero timeout finds one that has ended.
    while (!reaped_) {
        int status = 0;
        const pid_t got = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
        if (got == pid_) {
            reaped_ = true;
            status_ = status;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Kill does nothing once reaped_ is set, so the flag follows it.
            Kill();
            ::waitpid(static_cast<pid_t>(pid_), &status, 0);
            reaped_ = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TExit result;
    result.code = CodeOf(status_);
    result.out = ReadChildOutput(outPath_);
    result.err = ReadChildOutput(errPath_);
    return result;
}

int InChild(const std::function<int()>& body, const TRunOptions& options) {
    std::fflush(nullptr);  // nothing buffered is printed twice
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Stays 125 when a limit or the user switch fails, and the body is then not run. An
        // exception gives 124. The exit status keeps only the low 8 bits of the body's result: 256
        // would arrive as 0.
        int code = 125;
        if (LimitFileSize(options.fileSizeLimit) &&
            !(options.unprivileged && ::geteuid() == 0 && !DropPrivileges())) {
            // An exception that left this block would unwind into the child's copy of the test
            // runner, which would go on running tests a second time.
            try {
                code = body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "uncaught in the child: %s\n", e.what());
                code = 124;
            } catch (...) {
                code = 124;
            }
        }
        // _exit does not flush stdio, so what the body printed would be lost without this.
        std::fflush(nullptr);
        ::_exit(code);  // no exit handlers: they belong to the parent
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        throw std::system_error(errno, std::generic_category(), "waitpid");
    return CodeOf(status);
}

}  // namespace kalvoro::testing
