#pragma once
// Runs the built kalvoro-cli (KALVORO_CLI) as a real process, its output captured.

#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace kalvoro::testing {

inline TExit RunCli(const std::vector<std::string>& args, const TRunOptions& options = {}) {
    return RunToEnd(KALVORO_CLI, args, options);
}

}  // namespace kalvoro::testing
