#include "pictures/Colour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kalvoro {

float SrgbToLinear(double v) {
    return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

uint8_t LinearToSrgb8(float v) {
    const double c = std::clamp(double(v), 0.0, 1.0);
    const double e = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(e * 255));
}

const std::vector<float>& LinearOf16Bit() {
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = SrgbToLinear(double(i) / 65535);
        return t;
    }();
    return table;
}

}  // namespace kalvoro
