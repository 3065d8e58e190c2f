#pragma once
// What the path helpers leave to the platform (PathPosix.cpp, PathWindows.cpp).

#include <filesystem>
#include <system_error>

namespace kalvoro {

// The path made absolute against the current folder, as the system would.
std::filesystem::path Absolute(const std::filesystem::path& path, std::error_code& ec);

// "." and empty parts dropped and ".." taken back, as the system would resolve them.
std::filesystem::path Normalised(const std::filesystem::path& absolute);

}  // namespace kalvoro
