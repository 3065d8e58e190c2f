#include <cerrno>
#include <csignal>
#include <string>

#include "cli/Cli.h"
#include "cli/Console.h"
#include "file/Errors.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file-size limit a write should fail with an error, not kill the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    kalvoro::cli::TConsole console(argc, argv);
    std::ostream& out = console.Out();
    std::ostream& err = console.Err();
    const int code = kalvoro::cli::Run(console.Argc(), console.Argv(), out, err);
    errno = 0;
    out.flush();
    // Output that did not arrive (a full disk, a closed pipe) is a failure, not a success.
    if (!out) {
        const int error = errno;
        err << "Cannot write the output"
            << (error != 0 ? ": " + kalvoro::SystemErrorText(error) : std::string()) << "\n";
        return kalvoro::cli::ExitFileError;
    }
    return code;
}
