// The JPEG marker walk on arbitrary bytes: no more scans than start-of-scan markers, the
// coefficients counted only where libjpeg keeps them, and the same layout again.
#include <span>

#include "pictures/decoders/JpegMarkers.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const TJpegLayout layout = ReadJpegLayout(bytes);
    int markers = 0;
    for (std::size_t i = 2; i + 1 < size; ++i)
        markers += data[i] == 0xFF && data[i + 1] == 0xDA;
    FUZZ_CHECK(layout.Scans >= 0 && layout.Scans <= markers);
    FUZZ_CHECK(layout.Width >= 0 && layout.Width <= 0xFFFF && layout.Height >= 0 &&
               layout.Height <= 0xFFFF);
    FUZZ_CHECK(layout.CoefficientBytes == 0 || layout.Progressive || layout.Scans > 1);
    const TJpegLayout again = ReadJpegLayout(bytes);
    FUZZ_CHECK(again.Scans == layout.Scans && again.BlockPasses == layout.BlockPasses &&
               again.CoefficientBytes == layout.CoefficientBytes && again.Broken == layout.Broken);
    return 0;
}
