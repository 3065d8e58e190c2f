#pragma once
// TGA files, read here: Qt's TGA plug-in takes only files with the version 2 footer and only
// uncompressed true colour, while most TGA files have neither.

#include <QImage>
#include <cstdint>
#include <span>
#include <string>

namespace kalvoro {

// The size the header declares; 0 x 0 when it is not a TGA header.
QSize TgaSize(std::span<const uint8_t> file);

// The picture, upright, as ARGB32; a null image with *why set when the file is cut short or
// its data is broken. Colour-mapped, true colour and grey, plain or run-length encoded. The
// attribute bits are alpha only when the header declares them and they are not all zero.
QImage DecodeTga(std::span<const uint8_t> file, std::string* why);

}  // namespace kalvoro
