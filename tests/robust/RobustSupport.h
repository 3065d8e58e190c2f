#pragma once
// The command line as the robustness tests run it, the files they start from and what they
// share: the commit's temporaries it may leave, its open error, each case with each method.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/Checks.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace kalvoro::robust {

namespace fs = std::filesystem;
using testing::BuildFixtureImage;
using testing::CanDropPrivileges;
using testing::Contains;
using testing::FolderEntries;
using testing::kUnprivilegedId;
using testing::ReadWholeFile;
using testing::RunToEnd;
using testing::StatOf;
using testing::TChild;
using testing::TempDir;
using testing::TExit;
using testing::TRunOptions;
using testing::WriteWholeFile;

// The built command line, and its test copy with the commit's pause points, both where a child
// run as kUnprivilegedId can start them.
const std::string& Cli();
const std::string& HookedCli();

// The unpatched X10XEWK2 fixture the robustness tests patch, built once.
const std::vector<uint8_t>& Original();

// The original in place, and no backup of an earlier run.
void StartAfresh(const fs::path& path);

// The result of one whole patch of Original() by the command line with `method`, made once.
const std::vector<uint8_t>& Patched(const std::string& method);

// Removes the commit's temporaries (".<name>.kalvoro-XXXXXX") from a folder; returns how many.
int RemoveTemporaries(const std::filesystem::path& folder);

// The command line's open error (without the newline) and the reason it gives for a file that
// another process holds.
extern const char* const kInUse;
std::string OpenError(const fs::path& path, const std::string& reason);

// The parameters of a suite that runs each of `count` cases with each patch method: (i,
// "languages") and, where withUpper(i) (or always, without it), (i, "upper").
using TCaseAndMethod = std::tuple<std::size_t, const char*>;
std::vector<TCaseAndMethod> EachCaseAndMethod(
    std::size_t count, const std::function<bool(std::size_t)>& withUpper = nullptr);

// A parameter's test name: the case's name and the method, "<name>_<method>".
template <class TCase>
std::string CaseAndMethodName(const std::vector<TCase>& cases, const TCaseAndMethod& param) {
    return std::string(cases[std::get<0>(param)].name) + "_" + std::get<1>(param);
}

}  // namespace kalvoro::robust
