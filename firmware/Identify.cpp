#include "firmware/Identify.h"

#include <algorithm>

#include "file/Stream.h"

namespace kalvoro {

bool CheckSignature(TStream& stream, const TOffsetsStruct& S) {
    TPositionGuard guard(stream);
    stream.Seek(S.SignatureAddr);
    std::array<uint8_t, 16> bytes{};
    // Bytes that cannot be read (a short file) count as a mismatch.
    const std::size_t got = stream.Read(bytes.data(), bytes.size());
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), S.Signature.begin());
}

int AnalyzeStream(TStream& stream) {
    int result = -1;
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (CheckSignature(stream, KnownFirmwares[static_cast<std::size_t>(i)]))
            result = i;
    }
    return result;
}

int Analyze(const TPath& path) {
    int result = -1;
    // One exclusive open per profile, each closed before the next, as identification has always
    // worked; nothing is held once it returns, so a patch can open the file right after.
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        TFileStream file(path.String(), TOpenMode::ReadOnly);
        if (CheckSignature(file, KnownFirmwares[static_cast<std::size_t>(i)]))
            result = i;
    }
    return result;
}

}  // namespace kalvoro
