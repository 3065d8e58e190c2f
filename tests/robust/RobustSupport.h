#pragma once
// The command line as the robustness tests run it, and the commit's temporaries it may leave.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace kalvoro::robust {

using testing::CanDropPrivileges;
using testing::FolderEntries;
using testing::kUnprivilegedId;
using testing::RunToEnd;
using testing::TChild;
using testing::TempDir;
using testing::TExit;
using testing::TRunOptions;

// The built command line, and its test copy with the commit's pause points, both where a child
// run as kUnprivilegedId can start them.
const std::string& Cli();
const std::string& HookedCli();

// The unpatched X10XEWK2 fixture the robustness tests patch, built once.
const std::vector<uint8_t>& Original();

// Removes the commit's temporaries (".<name>.kalvoro-XXXXXX") from a folder; returns how many.
int RemoveTemporaries(const std::filesystem::path& folder);

}  // namespace kalvoro::robust
