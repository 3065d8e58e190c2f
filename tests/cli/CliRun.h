#pragma once
// Runs the built kalvoro-cli (KALVORO_CLI) as a real process, its output captured.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FixtureImage.h"

namespace kalvoro::testing {

struct TCliRun {
    int exitCode = -1;  // the signal number, negated, when the process was killed
    std::string out;
    std::string err;
};

// stdout and stderr go to files, so that neither can block the child. fileSizeLimit > 0 sets
// RLIMIT_FSIZE in the child.
inline TCliRun RunCli(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
    TempDir outDir;
    const std::string outPath = outDir / "stdout";
    const std::string errPath = outDir / "stderr";
    std::vector<std::string> argvStrings{KALVORO_CLI};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        if (fileSizeLimit > 0) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    TCliRun run;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "could not run " << KALVORO_CLI;
        return run;
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    const auto text = [](const std::string& path) {
        const auto bytes = ReadWholeFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    run.out = text(outPath);
    run.err = text(errPath);
    return run;
}

}  // namespace kalvoro::testing
