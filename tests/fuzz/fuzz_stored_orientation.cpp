// The EXIF orientation stored beside PNG's and WebP's pixels, on arbitrary bytes: the first
// byte picks the container (PNG's signature, a RIFF WEBP head, or none: the bytes as an EXIF
// block, and a format that stores none). An orientation only where the container's EXIF chunk
// is there, the same one read twice, and none for other formats.
#include <algorithm>
#include <string>
#include <vector>

#include "pictures/decoders/StoredOrientation.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int kind = data[0] % 3;
    std::vector<uint8_t> file;
    if (kind == 0)
        file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    else if (kind == 1)
        file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    file.insert(file.end(), data + 1, data + size);

    const int value = ExifTiffOrientation(file);
    FUZZ_CHECK(value >= 0 && value <= 8);
    FUZZ_CHECK(ExifTiffOrientation(file) == value);

    const std::string format = kind == 0 ? "PNG" : kind == 1 ? "WebP" : "TIFF";
    const TOrientation turn = StoredOrientation(format, file);
    FUZZ_CHECK(StoredOrientation(format, file) == turn);
    if (turn != TOrientation{}) {
        FUZZ_CHECK(kind != 2);
        const char* chunk = kind == 0 ? "eXIf" : "EXIF";
        FUZZ_CHECK(std::search(file.begin(), file.end(), chunk, chunk + 4) != file.end());
    }
    return 0;
}
