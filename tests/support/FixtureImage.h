#pragma once
// Synthetic, structurally faithful firmware images for tests and benchmarks.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/uOffsets.h"

namespace kalvoro::testing {

// An unpatched image of built-in profile `profileIndex` (0..3): the language table carrying the
// signature, the eight text blocks of NUL-terminated texts with every pointer table pointing at
// text starts in its own block, texts of the other languages, an icon table of 81 entries, and
// a deterministic pseudo-random filler elsewhere. `size` 0 means the default size (past the
// freed region, below UpperMemStart); a given size must be at least that.
std::vector<uint8_t> BuildFixtureImage(int profileIndex, std::size_t size = 0);

// The default size used by BuildFixtureImage for a profile.
std::size_t DefaultFixtureSize(int profileIndex);

// The texts (as NUL-terminated strings read at each pointer) that a pointer table of `tableAddr`
// with `tableSize` bytes leads to in `image`.
std::vector<std::string> TextsOfTable(const std::vector<uint8_t>& image, uint32_t tableAddr,
                                      uint32_t tableSize);

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace kalvoro::testing
