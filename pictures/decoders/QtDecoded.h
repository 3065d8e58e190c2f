#pragma once
// What a Qt reader decoded: whether the file held all its header promised (Qt shows what
// arrived and says nothing), and the average of a part of the image in linear light.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pictures/Averager.h"

namespace kalvoro {

// False when the file ends before its own header says it does: a GIF whose blocks or pixels
// stop short, a BMP shorter than its pixel rows or its compressed data.
bool Whole(const std::string& format, QFile& file, std::span<const uint8_t> bytes);

// The light of the file's ICC profile for the image Qt's reader made of it, when LittleCMS
// applies it (a LUT-based profile, which Qt 6.4 cannot, too); empty otherwise, and in a build
// without LittleCMS.
std::optional<TLinearLight> IccLightOf(const QImage& image, std::span<const uint8_t> icc);
// A BMP whose info header Qt's reader refuses, rewritten as the 108-byte header it reads, the
// same fields in it; empty for every other file (Qt reads it as it is).
QByteArray BmpForQt(std::span<const uint8_t> bytes);

// Averages the source rectangle (inside the image) in linear light into width x height pixels
// of 3 floats: in the profile's light when given, else in the image's colour space.
std::vector<float> AreaAverage(const QImage& image, double x, double y, double w, double h,
                               int width, int height, const TLinearLight* profile = nullptr);

}  // namespace kalvoro
