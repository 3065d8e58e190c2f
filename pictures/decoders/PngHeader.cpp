#include "pictures/decoders/PngHeader.h"

#include <array>

namespace kalvoro {

namespace {

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]);
}

std::uint32_t Crc(std::span<const std::uint8_t> data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t byte : data)
        c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace

std::string PngHeaderFault(std::span<const std::uint8_t> bytes) {
    // The signature, IHDR's length and type, its 13 bytes and CRC.
    constexpr std::size_t headerEnd = 8 + 8 + 13 + 4;
    if (bytes.size() < headerEnd)
        return {};
    // Another first chunk is the readers' to refuse.
    if (Be32(bytes, 8) != 13 || Be32(bytes, 12) != 0x49484452u)  // "IHDR"
        return {};
    if (Crc(bytes.subspan(12, 4 + 13)) != Be32(bytes, 29))
        return "IHDR: CRC error";
    const std::uint32_t width = Be32(bytes, 16), height = Be32(bytes, 20);
    const int depth = bytes[24], type = bytes[25];
    const int compression = bytes[26], filter = bytes[27], interlace = bytes[28];
    // As libpng's png_check_IHDR, less its limits of the user's (the program's own size checks
    // come later): each of these makes it refuse the file.
    const bool sides = width != 0 && height != 0 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu;
    const bool depthKnown = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    const bool typeKnown = type == 0 || type == 2 || type == 3 || type == 4 || type == 6;
    const bool combination =
        !(type == 3 && depth > 8) && !((type == 2 || type == 4 || type == 6) && depth < 8);
    if (!sides || !depthKnown || !typeKnown || !combination || compression != 0 || filter != 0 ||
        interlace > 1)
        return "Invalid IHDR data";
    return {};
}

}  // namespace kalvoro
