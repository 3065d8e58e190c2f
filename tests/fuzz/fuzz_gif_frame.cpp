// The walk to a GIF's first frame and its place on the screen, on arbitrary bytes (after
// "GIF89a" when the first byte is odd): a place in 16-bit bounds, found only in a file long
// enough to hold its descriptor, the same read twice, and the same with bytes after a whole
// GIF's trailer.
#include <vector>

#include "pictures/decoders/Sniff.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

namespace {

bool Same(const TGifFrame& a, const TGifFrame& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> file;
    if ((data[0] & 1) != 0)
        file = {'G', 'I', 'F', '8', '9', 'a'};
    file.insert(file.end(), data + 1, data + size);

    const TGifFrame frame = GifFirstFrame(file);
    for (const int v : {frame.Left, frame.Top, frame.Width, frame.Height})
        FUZZ_CHECK(v >= 0 && v <= 0xFFFF);
    if (frame.Width != 0 || frame.Height != 0 || frame.Left != 0 || frame.Top != 0)
        FUZZ_CHECK(file.size() >= 13 + 9);
    FUZZ_CHECK(Same(GifFirstFrame(file), frame));
    if (GifWhole(file)) {
        std::vector<uint8_t> longer = file;
        longer.insert(longer.end(), {0x2C, 0x01, 0x00, 0x3B});
        FUZZ_CHECK(Same(GifFirstFrame(longer), frame));
    }
    return 0;
}
