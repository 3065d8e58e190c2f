#pragma once
// The command-line front end: identify, instructions, info, the two patch methods and the
// picture commands.

#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace kalvoro::cli {

enum ExitCode : int {
    ExitOk = 0,
    ExitFileError = 1,  // a file or stream error; its message is printed
    ExitUsage = 2,      // the command line itself is wrong
    ExitRefused = 3,    // unknown file, or a mismatch that --force would have let through
};

// Runs one command line; normal output goes to out, messages and errors to err.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// A version name (any case) or an index 0..3.
std::optional<int> ParseFirmwareName(std::string_view text);

// Two decimal integers 1..128 separated by one of `separators` ("60x60", "34,14"); nothing
// else, not even a space or a sign.
std::optional<std::pair<int, int>> ParseParamPair(std::string_view text,
                                                  std::string_view separators);

}  // namespace kalvoro::cli
