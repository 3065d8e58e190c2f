#include <cerrno>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "file/Errors.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#endif

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file-size limit a write should fail with an error, not kill the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    // The engine takes UTF-8 paths; argv is in the ANSI code page, so take the wide command line.
    std::vector<std::string> utf8;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            const int n =
                WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string arg(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
            utf8.push_back(std::move(arg));
        }
        LocalFree(wide);
    }
    std::vector<char*> args;
    for (std::string& a : utf8)
        args.push_back(a.data());
    args.push_back(nullptr);
    if (!utf8.empty()) {
        argc = count;
        argv = args.data();
    }
#endif
    const int code = kalvoro::cli::Run(argc, argv, std::cout, std::cerr);
    errno = 0;
    std::cout.flush();
    // Output that did not arrive (a full disk, a closed pipe) is a failure, not a success.
    if (!std::cout) {
        const int error = errno;
        std::cerr << "Cannot write the output"
                  << (error != 0 ? ": " + kalvoro::SystemErrorText(error) : std::string()) << "\n";
        return kalvoro::cli::ExitFileError;
    }
    return code;
}
