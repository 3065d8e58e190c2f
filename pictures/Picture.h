#pragma once
// A caller picture's pixels as the pictures layer handles them.

#include <cstdint>
#include <vector>

namespace kalvoro {

// 8-bit RGB, 3 bytes a pixel, rows from the top.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;

    bool operator==(const TPicture&) const = default;
};

}  // namespace kalvoro
