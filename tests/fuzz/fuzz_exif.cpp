// The EXIF orientation reader on arbitrary APP1 bytes (after "Exif\0\0" half the time): 0 to
// 8 or left to Qt, and an orientation only where its tag is there in the file's byte order.
#include <algorithm>
#include <vector>

#include "pictures/jpeg/ExifOrientation.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> exif;
    if (size > 0 && (data[0] & 1) != 0)
        exif = {'E', 'x', 'i', 'f', 0, 0};
    if (size > 0)
        exif.insert(exif.end(), data + 1, data + size);
    const std::optional<int> turn = ExifOrientation(exif);
    if (!turn)
        return 0;
    FUZZ_CHECK(*turn >= 0 && *turn <= 8);
    if (*turn > 0) {
        const bool big = exif[6] == 'M';
        const uint8_t tag[2] = {uint8_t(big ? 0x01 : 0x12), uint8_t(big ? 0x12 : 0x01)};
        FUZZ_CHECK(std::search(exif.begin() + 8, exif.end(), tag, tag + 2) != exif.end());
    }
    FUZZ_CHECK(ExifOrientation(exif) == turn);
    return 0;
}
