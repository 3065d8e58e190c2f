#pragma once
// The one list of the formats the codec reads by their bytes, in the order they are named,
// header-only so that a front end's help text names them without loading the codec.

#include <array>
#include <string>
#include <string_view>

namespace kalvoro {

struct TReadFormatEntry {
    std::string_view Name;        // as the user knows it
    std::string_view Extensions;  // the usual ones, lower case, space-separated
    bool Heif;                    // through libheif
};

inline constexpr std::array<TReadFormatEntry, 10> kReadFormats = {{
    {"PNG", "png", false},
    {"JPEG", "jpg jpeg jpe", false},
    {"BMP", "bmp dib", false},
    {"GIF", "gif", false},
    {"WebP", "webp", false},
    {"TIFF", "tif tiff", false},
    {"TGA", "tga", false},
    {"HEIC", "heic", true},
    {"HEIF", "heif", true},
    {"AVIF", "avif", true},
}};

// "PNG, JPEG, … <conjunction> AVIF".
inline std::string ReadFormatNames(std::string_view conjunction) {
    std::string names;
    for (std::size_t i = 0; i < kReadFormats.size(); ++i) {
        if (i > 0)
            names += i + 1 < kReadFormats.size() ? ", " : " " + std::string(conjunction) + " ";
        names += kReadFormats[i].Name;
    }
    return names;
}

}  // namespace kalvoro
