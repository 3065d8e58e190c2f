// Child processes on Windows: CreateProcessW with the output in files. Windows cannot fork, stop
// a child or limit a file's size: InChild, WaitStopped and fileSizeLimit are POSIX only, and the
// cases that need them skip there (kPosixOnlyChild).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdexcept>
#include <system_error>

#include "file/Errors.h"
#include "file/Path.h"
#include "tests/support/Process.h"

namespace kalvoro::testing {

namespace fs = std::filesystem;

namespace {

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring Quoted(const std::wstring& arg) {
    // An empty argument needs the quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    // Backslashes are held back because their meaning depends on what follows. Before a quote each
    // is doubled and one more escapes the quote, so one backslash and a quote become three
    // backslashes and a quote. Before anything else they stand as they are.
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(2 * slashes, L'\\');
    return quoted + L"\"";
}

// On Windows pid_ holds the process handle, not the process id. A handle has only 32 significant
// bits, so it fits a long and is widened back here with its sign.
HANDLE Handle(long pid) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(pid));
}

}  // namespace

bool CanDropPrivileges() {
    return false;
}

TChild::TChild(const std::string& program, const std::vector<std::string>& args,
               const TRunOptions& options) {
    // Thrown before anything is created, so that no case runs without the limit it asked for.
    if (options.fileSizeLimit || options.memoryLimit || options.startGate >= 0)
        throw std::logic_error(std::string("TChild on Windows: ") + kPosixOnlyChild);
    static int serial = 0;
    const std::string stem = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    outPath_ = ChildFilesFolder() / (stem + ".out");
    errPath_ = ChildFilesFolder() / (stem + ".err");

    const std::wstring application = fs::absolute(fs::path(WidePath(program))).wstring();
    std::wstring commandLine = Quoted(application);
    for (const std::string& a : args)
        commandLine += L" " + Quoted(WidePath(a));
    // The child's environment: this one's with the entries replaced or left out, as a block of
    // NUL-ended strings.
    std::wstring environment;
    // With nothing to change the block stays empty, and CreateProcessW gets a null pointer: the
    // child then inherits this environment as it is.
    if (!options.env.empty() || !options.unset.empty()) {
        if (LPWCH own = GetEnvironmentStringsW()) {
            // The strings lie one after another, each with its NUL, and an empty one ends the
            // block.
            for (LPWCH e = own; *e != L'\0'; e += wcslen(e) + 1) {
                // The UTF-8 form serves the comparison only; the entry is copied in its original
                // wide form.
                const std::u8string name = fs::path(e).u8string();
                if (!ReplacedInChild(std::string(name.begin(), name.end()), options))
                    environment.append(e).push_back(L'\0');
            }
            FreeEnvironmentStringsW(own);
        }
        for (const std::string& e : options.env)
            environment.append(WidePath(e)).push_back(L'\0');
        environment.push_back(L'\0');
    }

    // The child can use the two file handles only because they are made inheritable here and
    // CreateProcessW is told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const fs::path& path) {
        return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = create(outPath_);
    HANDLE err = create(errPath_);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // If a file could not be opened, no process is started. CreateProcessW may write into the
    // command line, so it gets the string's own buffer.
    const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                         CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                                        TRUE, CREATE_UNICODE_ENVIRONMENT,
                                        environment.empty() ? nullptr : environment.data(), nullptr,
                                        &startup, &process);
    // Read before the CloseHandle calls, which may overwrite it.
    const DWORD error = GetLastError();
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    if (!started)
        throw std::system_error(static_cast<int>(error), std::system_category(), program);
    CloseHandle(process.hThread);
    // The open handle keeps the exit code readable after the process has ended. The destructor
    // closes it.
    pid_ = static_cast<long>(reinterpret_cast<intptr_t>(process.hProcess));
}

TChild::~TChild() {
    // Here reaped_ says only that the end was seen; the handle is open either way and closed
    // below.
    if (!reaped_) {
        Kill();
        WaitForSingleObject(Handle(pid_), INFINITE);
    }
    CloseHandle(Handle(pid_));
    std::error_code ec;
    fs::remove(outPath_, ec);
    fs::remove(errPath_, ec);
}

bool TChild::WaitStopped(std::chrono::milliseconds) {
    throw std::logic_error(std::string("TChild::WaitStopped on Windows: ") + kPosixOnlyChild);
}

void TChild::Continue() {}

void TChild::Kill() {
    // 137 becomes the exit code, so a child killed this way counts as Exited(), unlike on POSIX,
    // where the code is -9.
    if (!reaped_)
        TerminateProcess(Handle(pid_), 137);
}

std::optional<TExit> TChild::Wait(std::chrono::milliseconds timeout) {
    if (!reaped_) {
        if (WaitForSingleObject(Handle(pid_), static_cast<DWORD>(timeout.count())) !=
            WAIT_OBJECT_0) {
            Kill();
            // TerminateProcess returns before the process is gone; the wait makes sure it has
            // ended.
            WaitForSingleObject(Handle(pid_), INFINITE);
            reaped_ = true;
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(Handle(pid_), &code);
        // A crash code such as 0xC0000005 turns negative, so Exited() is false for it, as for a
        // signal on POSIX.
        status_ = static_cast<int>(code);
        reaped_ = true;
    }
    TExit result;
    result.code = status_;
    result.out = ReadChildOutput(outPath_);
    result.err = ReadChildOutput(errPath_);
    return result;
}

int InChild(const std::function<int()>&, const TRunOptions&) {
    throw std::logic_error(std::string("InChild on Windows: ") + kPosixOnlyChild);
}

}  // namespace kalvoro::testing
