/*
 * Supplies the robustness tests with binaries to run, a starting image and the expected result of
 * each patch method. StartAfresh writes the same image that Patched feeds to the plain Cli, so
 * results can be compared byte for byte. Binary paths, image and results are built on first use
 * and kept for the process.
 */
#include "tests/robust/RobustSupport.h"

#include <map>
#include <stdexcept>

namespace kalvoro::robust {

const std::string& Cli() {
    static const std::string path = testing::ReachableCopy(KALVORO_CLI);
    return path;
}

const std::string& HookedCli() {
    static const std::string path = testing::ReachableCopy(KALVORO_CLI_HOOKED);
    return path;
}

// Needs both the leading dot and the marker, so the image and its .orig stay.
int RemoveTemporaries(const std::filesystem::path& folder) {
    int removed = 0;
    for (const auto& name : FolderEntries(folder)) {
        if (!name.empty() && name[0] == '.' && name.find(".kalvoro-") != std::string::npos) {
            std::filesystem::remove(folder / name);
            ++removed;
        }
    }
    return removed;
}

const std::vector<uint8_t>& Original() {
    static const std::vector<uint8_t> image = testing::BuildFixtureImage(0);
    return image;
}

void StartAfresh(const fs::path& path) {
    fs::remove(path.string() + ".orig");
    WriteWholeFile(path, Original());
}

const std::vector<uint8_t>& Patched(const std::string& method) {
    static std::map<std::string, std::vector<uint8_t>> results;
    auto& result = results[method];
    // A failed run throws before the entry is filled, so the next call tries again. Map references
    // survive later insertions.
    if (result.empty()) {
        TempDir dir;
        const fs::path path = dir / "image.bin";
        WriteWholeFile(path, Original());
        const TExit run = RunToEnd(Cli(), {"patch", method, path.string()});
        if (!run.Exited() || run.code != 0)
            throw std::runtime_error("the reference patch failed: " + run.err);
        result = ReadWholeFile(path);
    }
    return result;
}

const char* const kInUse =
    "The process cannot access the file because it is being used by another process";

std::string OpenError(const fs::path& path, const std::string& reason) {
    return "Cannot open file \"" + path.string() + "\". " + reason;
}

std::vector<TCaseAndMethod> EachCaseAndMethod(std::size_t count,
                                              const std::function<bool(std::size_t)>& withUpper) {
    std::vector<TCaseAndMethod> params;
    for (std::size_t i = 0; i < count; ++i) {
        params.emplace_back(i, "languages");
        // An empty withUpper means upper for every case; it is tested first because calling an
        // empty std::function throws.
        if (!withUpper || withUpper(i))
            params.emplace_back(i, "upper");
    }
    return params;
}

}  // namespace kalvoro::robust
