#include <csignal>
#include <iostream>

#include "cli/Cli.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file-size limit a write should fail with an error, not kill the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
    const int code = kalvoro::cli::Run(argc, argv, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
