#include "tests/robust/RobustSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace kalvoro::robust {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const TWorkDir& ProgramDir() {
    static const TWorkDir dir;
    return dir;
}

std::string CopyProgram(const std::string& built) {
    const fs::path copy = ProgramDir() / fs::path(built).filename();
    fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    return copy.string();
}

}  // namespace

const std::string& Cli() {
    static const std::string path = CopyProgram(KALVORO_CLI);
    return path;
}

const std::string& HookedCli() {
    static const std::string path = CopyProgram(KALVORO_CLI_HOOKED);
    return path;
}

bool CanDropPrivileges() {
    static const bool can = [] {
        if (::geteuid() != 0)
            return false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 &&
                            ::setuid(kUnprivilegedId) == 0;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }();
    return can;
}

TChild::TChild(const std::string& program, const std::vector<std::string>& args,
               const TRunOptions& options) {
    static int serial = 0;
    const fs::path logs = ProgramDir().Path();
    const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(++serial);
    outPath_ = logs / (stem + ".out");
    errPath_ = logs / (stem + ".err");
    const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0)
        throw std::system_error(errno, std::generic_category(), "output files");

    // Everything the child needs is prepared here: between fork and exec only plain system
    // calls run.
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
        envText.emplace_back(*e);
    envText.insert(envText.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const bool drop = options.unprivileged && ::geteuid() == 0;

    pid_ = ::fork();
    if (pid_ < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Nothing of the test's own (locks, the write end of a start gate) reaches the child.
        if (options.startGate > 3)
            ::close_range(3, static_cast<unsigned>(options.startGate) - 1, 0);
        ::close_range(static_cast<unsigned>(std::max(options.startGate, 2)) + 1, ~0u, 0);
        if (options.startGate >= 0) {
            char c;
            while (::read(options.startGate, &c, 1) > 0) {
            }
            ::close(options.startGate);
        }
        if (options.fileSizeLimit) {
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(125);
        }
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                     ::setuid(kUnprivilegedId) != 0)) {
            ::_exit(126);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

TChild::~TChild() {
    if (!reaped_) {
        Kill();
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    fs::remove(outPath_, ec);
    fs::remove(errPath_, ec);
}

bool TChild::WaitStopped(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_ && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (got == pid_) {
            if (WIFSTOPPED(status))
                return true;
            reaped_ = true;
            status_ = status;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void TChild::Continue() {
    if (!reaped_)
        ::kill(pid_, SIGCONT);
}

void TChild::Kill() {
    if (!reaped_)
        ::kill(pid_, SIGKILL);
}

std::optional<TExit> TChild::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            reaped_ = true;
            status_ = status;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Kill();
            ::waitpid(pid_, &status, 0);
            reaped_ = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TExit result;
    result.exited = WIFEXITED(status_);
    result.code = result.exited ? WEXITSTATUS(status_) : WTERMSIG(status_);
    result.out = ReadText(outPath_);
    result.err = ReadText(errPath_);
    return result;
}

TExit RunToEnd(const std::string& program, const std::vector<std::string>& args,
               const TRunOptions& options) {
    TChild child(program, args, options);
    auto result = child.Wait(std::chrono::seconds(60));
    if (!result)
        throw std::runtime_error(program + " did not end within 60 s");
    return *result;
}

TWorkDir::TWorkDir() {
    std::string pattern = (fs::temp_directory_path() / "kalvoro-robust-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
    fs::permissions(path_, fs::perms(0755));
}

TWorkDir::~TWorkDir() {
    std::error_code ec;
    // A test may have taken permissions away from what it left inside.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

int RemoveTemporaries(const fs::path& folder) {
    int removed = 0;
    for (const auto& name : Names(folder)) {
        if (!name.empty() && name[0] == '.' && name.find(".kalvoro-") != std::string::npos) {
            fs::remove(folder / name);
            ++removed;
        }
    }
    return removed;
}

}  // namespace kalvoro::robust
