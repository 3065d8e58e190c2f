#pragma once
// The EXIF orientation of a JPEG, read as Qt's JPEG reader reads it from the APP1 blocks run
// together, so that the JPEG module turns a photo exactly as the Qt codec would. Plain C++, for
// the module and its fuzz target.

#include <cstdint>
#include <optional>
#include <vector>

namespace kalvoro {

// 0 for none (or an orientation Qt does not take), else 1 to 8; nothing when the blocks are
// such that Qt's reader would read past their end or go back in them: those are left to Qt.
std::optional<int> ExifOrientation(const std::vector<uint8_t>& data);

}  // namespace kalvoro
