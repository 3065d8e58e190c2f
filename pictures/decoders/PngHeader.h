#pragma once
// PNG's header (the signature and IHDR) judged before any reader sees it, with the words libpng
// gives for the same faults: Qt's PNG reader leaves those to libpng, which prints them on the
// terminal, and Windows, having no row decoder, would go straight to it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kalvoro {

// The fault of the header at the start of `bytes` ("IHDR: CRC error", "Invalid IHDR data"), or
// empty when it is sound or too short to judge (the reader then says it is truncated).
std::string PngHeaderFault(std::span<const std::uint8_t> bytes);

}  // namespace kalvoro
