// The HEIF item walk on arbitrary bytes: a cost is a refusal or within the tile bound, its
// largest tile within all of them, and the same again; the layout's refusal the same again.
#include <span>

#include "pictures/decoders/HeifItems.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const uint32_t item = size > 0 ? data[0] % 4 : 0;  // the primary, or a small item number
    const TMessage layout = HeifLayoutRefusal(bytes.subspan(size > 0 ? 1 : 0));
    FUZZ_CHECK(layout.Format() == HeifLayoutRefusal(bytes.subspan(size > 0 ? 1 : 0)).Format());
    const THeifCost cost = HeifCost(bytes.subspan(size > 0 ? 1 : 0), item);
    if (!cost.Refusal.IsEmpty())
        return 0;
    FUZZ_CHECK(cost.Tiles <= kMaxHeifTiles);
    FUZZ_CHECK(cost.LargestTile <= cost.TilePixels);
    FUZZ_CHECK(cost.Tiles > 0 || cost.TilePixels == 0);
    const THeifCost again = HeifCost(bytes.subspan(size > 0 ? 1 : 0), item);
    FUZZ_CHECK(again.Refusal.IsEmpty() && again.Tiles == cost.Tiles &&
               again.TilePixels == cost.TilePixels && again.Pixels == cost.Pixels);
    return 0;
}
