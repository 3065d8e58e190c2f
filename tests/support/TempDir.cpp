/*
 * Creates a randomly named folder for the lifetime of an object, and turns paths and folder
 * listings into plain strings that tests can compare.
 */
#include "tests/support/TempDir.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace kalvoro::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // Seeded once per process, so test programs running at once are unlikely to draw the same
    // names.
    static std::mt19937_64 random{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("kalvoro-test-" + std::to_string(random()));
        // create_directory is false, not an error, when the name is taken.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            // Set explicitly because the umask may have narrowed the mode at creation.
            fs::permissions(path_, fs::perms(0755));
            return;
        }
    }
    throw std::runtime_error("no fresh temporary folder under " + base.string());
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken permissions away from the folder or from what it left inside.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // The iterator opens a subfolder only on increment, so the rights added in the body come in
    // time for the descent.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string Utf8(const fs::path& path) {
    // char8_t text does not convert to std::string, hence the copy by iterators.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace kalvoro::testing
