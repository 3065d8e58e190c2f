#pragma once
// A JPEG file's markers walked before libjpeg sees it: its size, what libjpeg will hold in
// memory besides the picture, how much work its scans are, and whether their progression is one
// libjpeg decodes without a warning. Qt's JPEG handler gives no control over libjpeg's limits,
// so a file is judged on its own bytes first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kalvoro {

struct TJpegLayout {
    int Width = 0, Height = 0;
    int Precision = 0;  // bits a sample, from the frame header
    bool Progressive = false;
    int Scans = 0;
    // Bytes of DCT coefficients kept for the whole image (progressive or several scans), else 0.
    std::size_t CoefficientBytes = 0;
    // Blocks of 8 x 8 decoded, summed over the scans: the time the entropy decoding takes.
    std::size_t BlockPasses = 0;
    // Why the scans cannot be decoded as they are (libjpeg's own words where it has them),
    // empty when they can.
    std::string Broken;
    // The ICC profile its APP2 chunks hold whole; empty for none.
    std::vector<uint8_t> Icc;
};

// The file's bytes, whole; a file without a frame header gives Width 0.
TJpegLayout ReadJpegLayout(std::span<const uint8_t> file);

// The most block passes decoded for one image: a 48-MP photo's usual ten scans are about
// six million; 40 million take about a second on one core.
constexpr std::size_t kMaxJpegBlockPasses = std::size_t{40} << 20;

}  // namespace kalvoro
