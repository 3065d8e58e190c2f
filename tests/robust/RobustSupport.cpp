#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"

namespace kalvoro::robust {

const std::string& Cli() {
    static const std::string path = testing::ReachableCopy(KALVORO_CLI);
    return path;
}

const std::string& HookedCli() {
    static const std::string path = testing::ReachableCopy(KALVORO_CLI_HOOKED);
    return path;
}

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

}  // namespace kalvoro::robust
