#pragma once
// What the path helpers leave to the platform (PathPosix.cpp, PathWindows.cpp).

#include <filesystem>

namespace kalvoro {

// "." and empty parts dropped and ".." taken back, as the system would resolve them.
std::filesystem::path Normalised(const std::filesystem::path& absolute);

}  // namespace kalvoro
