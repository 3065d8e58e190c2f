// An ICC profile handed to LittleCMS from a file, on arbitrary bytes (the first picks the
// layout of the pixels): reading it never fails but by saying why, and a row of pixels of that
// layout averaged through its light stays in bounds and gives a colour for each target pixel.
#include <array>
#include <cstring>
#include <span>

#include "pictures/decoders/IccColour.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    struct TLayout {
        TIccPixels Pixels;
        TPixels Kind;
    };
    static const TLayout layouts[] = {
        {TIccPixels::Rgb, TPixels::Rgb8},    {TIccPixels::Rgb, TPixels::Rgba16},
        {TIccPixels::Grey, TPixels::Rgb8},   {TIccPixels::Grey, TPixels::Rgba8},
        {TIccPixels::Cmyk, TPixels::Cmyk8},  {TIccPixels::CmykInverted, TPixels::Cmyk8},
        {TIccPixels::Cmyk, TPixels::Cmyk16}, {TIccPixels::Rgb, TPixels::Rgb16},
    };
    const TLayout& layout = layouts[data[0] % std::size(layouts)];
    const std::span<const uint8_t> icc(data + 1, size - 1);
    const char pixels = IccPixelsOf(icc);
    FUZZ_CHECK(pixels == '\0' || pixels == 'R' || pixels == 'G' || pixels == 'C');
    const TIccLight light = IccLight(icc, layout.Pixels, layout.Kind);
    FUZZ_CHECK(light.Light.has_value() == light.Problem.empty());
    if (!light.Light)
        return 0;
    // Seven pixels of every value pattern the profile's bytes give, averaged into three.
    constexpr int kPixels = 7;
    std::array<uint8_t, kPixels * 8> row{};
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = data[i % size] ^ uint8_t(i * 37);
    TAreaAverager averager(0, 0, kPixels, 1, 3, 1, *light.Light);
    averager.Add(0, 0, kPixels, row.data(), layout.Kind);
    FUZZ_CHECK(averager.Result().size() == 9);
    return 0;
}
