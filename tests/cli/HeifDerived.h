#pragma once
// HEIC and AVIF files whose primary image is derived, made from the coded image of a file that
// libheif's encoder or avifenc wrote: grids of it, grids of those grids, an identity over them,
// with the boxes written here as a hostile user would write them.

#include <string>

namespace kalvoro::testing {

struct TDerivedLayout {
    int Depth = 1;  // grids inside each other; the innermost one holds the tiles
    int Rows = 1, Columns = 1;
    bool Identity = false;  // an identity transformation over the outermost grid
    // The canvas the grids' descriptions declare, when not the tiles' own span (0: theirs).
    int CanvasWidth = 0, CanvasHeight = 0;
};

// Writes `path`: the primary coded image of the file `source` as every tile of the layout.
// A failure raises std::runtime_error.
void WriteDerivedHeif(const std::string& source, const std::string& path,
                      const TDerivedLayout& layout);

}  // namespace kalvoro::testing
