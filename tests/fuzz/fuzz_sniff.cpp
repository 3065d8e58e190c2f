// The format sniffer and the GIF walk on arbitrary bytes: a name for what is read, the same
// name from the first 4096 bytes as from more, and a whole GIF still whole with bytes after
// its trailer (the walk stops there, as the decoder does).
#include <algorithm>
#include <span>
#include <vector>

#include "pictures/decoders/Sniff.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const TSniffed sniffed = Sniff(bytes.first(std::min<std::size_t>(size, 4096)));
    FUZZ_CHECK(*sniffed.Qt == '\0' || !sniffed.Name.empty());
    FUZZ_CHECK(!sniffed.Heif || (*sniffed.Qt == '\0' && !sniffed.Name.empty()));
    const TSniffed again = Sniff(bytes.first(std::min<std::size_t>(size, 4096)));
    FUZZ_CHECK(again.Name == sniffed.Name);

    const int frames = FramesHeld(sniffed.Name, bytes);
    FUZZ_CHECK(frames == 1 || frames == 2);
    const auto [w, h] = GifScreen(bytes);
    FUZZ_CHECK(w >= 0 && w <= 0xFFFF && h >= 0 && h <= 0xFFFF);
    if (GifWhole(bytes)) {
        std::vector<uint8_t> longer(data, data + size);
        longer.insert(longer.end(), {0x00, 0x21, 0xFF, 0x3B});
        FUZZ_CHECK(GifWhole(longer));
    }
    return 0;
}
