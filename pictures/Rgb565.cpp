#include "pictures/Rgb565.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kalvoro {

uint16_t ToRgb565(uint8_t r, uint8_t g, uint8_t b) {
    const unsigned r5 = (r * 31u + 127) / 255;
    const unsigned g6 = (g * 63u + 127) / 255;
    const unsigned b5 = (b * 31u + 127) / 255;
    return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

std::array<uint8_t, 3> FromRgb565(uint16_t value) {
    const unsigned r5 = value >> 11, g6 = (value >> 5) & 0x3F, b5 = value & 0x1F;
    return {static_cast<uint8_t>((r5 << 3) | (r5 >> 2)),
            static_cast<uint8_t>((g6 << 2) | (g6 >> 4)),
            static_cast<uint8_t>((b5 << 3) | (b5 >> 2))};
}

namespace {

// The 8-bit values of one channel's levels, as FromRgb565 shows them.
template <int Bits>
constexpr std::array<float, (1 << Bits)> Levels() {
    std::array<float, (1 << Bits)> levels{};
    for (int q = 0; q < (1 << Bits); ++q)
        levels[std::size_t(q)] = float((q << (8 - Bits)) | (q >> (2 * Bits - 8)));
    return levels;
}
// For each whole value from 0 to 255, the highest level at or below it. The levels are whole
// numbers, so the level below any v depends only on v's whole part: one look-up per pixel and
// channel instead of a search (the window dithers every slot it shows).
template <int Bits>
constexpr std::array<uint8_t, 256> LevelsBelow() {
    constexpr auto levels = Levels<Bits>();
    std::array<uint8_t, 256> below{};
    for (int v = 0, k = 0; v < 256; ++v) {
        while (k + 1 < (1 << Bits) && levels[std::size_t(k + 1)] <= float(v))
            ++k;
        below[std::size_t(v)] = static_cast<uint8_t>(k);
    }
    return below;
}

template <int Bits>
struct TChannel {
    static constexpr std::size_t N = std::size_t(1) << Bits;
    std::array<float, N> Levels;
    std::array<uint8_t, 256> Below;
};
constexpr TChannel<5> kChannel5{Levels<5>(), LevelsBelow<5>()};
constexpr TChannel<6> kChannel6{Levels<6>(), LevelsBelow<6>()};

// The level below or at v, and how far v lies towards the next one (0 when v is a level).
template <int Bits>
std::pair<unsigned, float> Between(const TChannel<Bits>& channel, float v) {
    constexpr std::size_t N = TChannel<Bits>::N;
    if (!(v < 255.0f))  // the top level, or no number at all
        return {unsigned(N - 1), 0.0f};
    const unsigned k = channel.Below[static_cast<std::size_t>(std::max(v, 0.0f))];
    if (k + 1 >= N)
        return {unsigned(N - 1), 0.0f};
    return {k, (v - channel.Levels[k]) / (channel.Levels[k + 1] - channel.Levels[k])};
}

// The level chosen for v when a pixel goes up at fractions above threshold, and the error left.
template <int Bits>
std::pair<unsigned, float> Pick(const TChannel<Bits>& channel, float v, float threshold) {
    const auto& levels = channel.Levels;
    v = std::clamp(v, 0.0f, 255.0f);
    auto [k, fraction] = Between(channel, v);
    if (fraction > threshold)
        ++k;
    return {k, v - levels[k]};
}

// The classic 8 x 8 Bayer matrix.
constexpr uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

void Store(std::vector<uint8_t>& bytes, std::size_t pixel, uint16_t v) {
    bytes[2 * pixel] = static_cast<uint8_t>(v & 0xFF);  // low byte first
    bytes[2 * pixel + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t Pack(unsigned r5, unsigned g6, unsigned b5) {
    return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

// Floyd-Steinberg on rows that run left to right and right to left in turn, so that the error
// does not pile up on one side. The error of each channel is kept against the level shown.
void DiffuseErrors(const TPicture& picture, std::vector<uint8_t>& bytes) {
    const int w = picture.Width;
    // Errors for this row and the next, with one spare pixel at either end.
    std::vector<float> here(std::size_t(w + 2) * 3), next(here.size());
    for (int y = 0; y < picture.Height; ++y) {
        std::fill(next.begin(), next.end(), 0.0f);
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            const std::size_t pixel = std::size_t(y) * std::size_t(w) + std::size_t(x);
            unsigned q[3];
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = std::size_t(x + 1) * 3 + std::size_t(c);
                const float v = picture.Rgb[pixel * 3 + std::size_t(c)] + here[at];
                const auto [level, error] =
                    c == 1 ? Pick(kChannel6, v, 0.5f) : Pick(kChannel5, v, 0.5f);
                q[c] = level;
                const auto side = [&](int dx) {
                    return std::size_t(x + 1 + dx * step) * 3 + std::size_t(c);
                };
                here[side(1)] += error * (7.0f / 16);
                next[side(-1)] += error * (3.0f / 16);
                next[side(0)] += error * (5.0f / 16);
                next[side(1)] += error * (1.0f / 16);
            }
            Store(bytes, pixel, Pack(q[0], q[1], q[2]));
        }
        std::swap(here, next);
    }
}

}  // namespace

std::vector<uint8_t> EncodeRgb565(const TPicture& picture, TDither dither) {
    const std::size_t pixels = std::size_t(picture.Width) * std::size_t(picture.Height);
    if (picture.Width < 0 || picture.Height < 0 || picture.Rgb.size() != pixels * 3)
        throw std::invalid_argument("EncodeRgb565: the pixels do not match the picture's size");
    std::vector<uint8_t> bytes(pixels * 2);
    if (dither == TDither::FloydSteinberg) {
        DiffuseErrors(picture, bytes);
        return bytes;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        const uint8_t* rgb = picture.Rgb.data() + 3 * i;
        if (dither == TDither::None) {
            Store(bytes, i, ToRgb565(rgb[0], rgb[1], rgb[2]));
            continue;
        }
        const std::size_t x = i % std::size_t(picture.Width), y = i / std::size_t(picture.Width);
        const float threshold = (kBayer[y % 8][x % 8] + 0.5f) / 64;
        Store(
            bytes, i,
            Pack(Pick(kChannel5, rgb[0], threshold).first, Pick(kChannel6, rgb[1], threshold).first,
                 Pick(kChannel5, rgb[2], threshold).first));
    }
    return bytes;
}

TPicture DecodeRgb565(std::span<const uint8_t> bytes, int width, int height) {
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (width < 0 || height < 0 || bytes.size() != pixels * 2)
        throw std::invalid_argument("DecodeRgb565: the bytes do not match the picture's size");
    TPicture picture{width, height, std::vector<uint8_t>(pixels * 3)};
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto rgb = FromRgb565(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        std::copy(rgb.begin(), rgb.end(), picture.Rgb.begin() + static_cast<std::ptrdiff_t>(3 * i));
    }
    return picture;
}

TPicture AsWritten(const TPicture& picture, TDither dither) {
    return DecodeRgb565(EncodeRgb565(picture, dither), picture.Width, picture.Height);
}

}  // namespace kalvoro
