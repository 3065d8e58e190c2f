#pragma once
// Temporary folders for tests, and what lies in them.

#include <filesystem>
#include <set>
#include <string>

namespace kalvoro::testing {

// A fresh folder under the system's temporary folder that every user may enter (mode 0755, so
// that a child running as another user reaches the files in it), removed with its contents by
// the destructor, whatever permissions a test left inside.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The path as the engine takes it, UTF-8 on every system (path::string() is in the ANSI code page
// on Windows).
std::string Utf8(const std::filesystem::path& path);

// The names in a folder (to see, for example, that no temporary was left behind).
std::set<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace kalvoro::testing
