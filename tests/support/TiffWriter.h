#pragma once
// Uncompressed TIFF files of any sample layout, written by hand: the bit depths, sample formats,
// planes, tiles, palettes and pages that ImageMagick does not write on request. Plain C++.

#include <cstdint>
#include <functional>
#include <vector>

namespace kalvoro::testing {

struct TTiffPage {
    int Width = 1, Height = 1;
    int Bits = 8;                    // a sample's, the same for every sample
    int Samples = 3;                 // a pixel's, extra ones included
    int SampleFormat = 1;            // 1 unsigned integer, 3 IEEE float (16, 32 or 64 bits)
    int Photometric = 2;             // 0 min-is-white, 1 min-is-black, 2 RGB, 3 palette, 5 CMYK
    bool Planar = false;             // each sample in a plane of its own
    int ExtraSample = -1;            // the ExtraSamples value of the first extra sample; -1 none
    int Orientation = 0;             // the tag's value; 0 leaves the tag out
    int Tile = 0;                    // square tiles of this size; 0 for strips
    int RowsPerStrip = 0;            // 0 for one strip
    std::vector<uint16_t> Colormap;  // palette: all reds, then all greens, then all blues
    // Sample s of pixel (x, y): 0 to 1 of its range, or a palette's index.
    std::function<double(int x, int y, int s)> Sample;
};

// The pages as one file, each page's IFD after its pixels.
std::vector<uint8_t> TiffBytes(const std::vector<TTiffPage>& pages, bool bigEndian = false);

}  // namespace kalvoro::testing
