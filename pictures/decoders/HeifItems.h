#pragma once
// What a HEIC or AVIF image asks libheif to decode, read from the file's boxes before libheif
// decodes anything: the images it is derived from, down to the coded ones, and their sizes as
// declared. libheif's own limit bounds an image's sides only; a grid of grids of ... one small
// coded image, or a grid of thousands of tiles, passes it and still takes minutes and gigabytes.
// Plain C++, for the codec on every system and for its fuzz target.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Message.h"

namespace kalvoro {

// More tiles than this are refused: a camera's grid of 512 x 512 tiles within the decode
// budget has about a hundred; each tile costs a decoder of its own, however small it is.
constexpr std::size_t kMaxHeifTiles = 512;

// What decoding one image takes, as the file declares it.
struct THeifCost {
    std::uint64_t Pixels = 0;       // of the image made (a grid's or overlay's canvas)
    std::size_t Tiles = 0;          // coded images decoded to make it
    std::uint64_t TilePixels = 0;   // of all of them together
    std::uint64_t LargestTile = 0;  // of the largest one
    bool Derived = false;           // made of other images (grid, overlay, identity)
    // Why it is not decoded at all; empty when it may be.
    TMessage Refusal;
};

// The cost of the item `item` (0 for the file's primary image) with the alpha planes decoded
// with it. Derived images are taken as cameras write them: a grid or an overlay of coded
// images, and one identity transformation over a coded image, a grid or an overlay.
THeifCost HeifCost(std::span<const std::uint8_t> file, std::uint32_t item = 0);

// Why the file, a HEIF by its brands, holds no photo that is read here, named by what it holds:
// frames of a sequence without a still image, the compact layout (a 'mini' box instead of
// 'meta'), a primary image coded otherwise than in HEVC or AV1 (JPEG, JPEG 2000, ...). Empty
// when it may be read, or when its boxes are libheif's to judge.
TMessage HeifLayoutRefusal(std::span<const std::uint8_t> file);

}  // namespace kalvoro
