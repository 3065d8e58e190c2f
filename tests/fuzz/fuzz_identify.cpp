// Identification on arbitrary images: the result is the highest profile whose 16 signature bytes
// the image holds in full at that profile's address; the stream is neither changed nor moved.
#include <cstring>

#include "file/Stream.h"
#include "firmware/Identify.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

namespace {

bool Holds(const std::vector<uint8_t>& image, const TOffsetsStruct& S) {
    const uint64_t end = static_cast<uint64_t>(S.SignatureAddr) + S.Signature.size();
    return end <= image.size() &&
           std::memcmp(image.data() + S.SignatureAddr, S.Signature.data(), S.Signature.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::TReader in(data, size);
    const int64_t entry = static_cast<int64_t>(in.U24()) * 4;  // any position, past the end too
    static std::vector<uint8_t> image;
    fuzz::BuildImage(in, image);

    int expected = -1;
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (Holds(image, KnownFirmwares[i]))
            expected = i;
    }

    static TMemoryStream stream;
    stream.Bytes() = image;
    stream.Seek(entry);
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        FUZZ_CHECK(CheckSignature(stream, KnownFirmwares[i]) == Holds(image, KnownFirmwares[i]));
        FUZZ_CHECK(stream.Position() == entry);
    }
    FUZZ_CHECK(AnalyzeStream(stream) == expected);
    FUZZ_CHECK(stream.Position() == entry);
    FUZZ_CHECK(stream.Bytes() == image);
    return 0;
}
