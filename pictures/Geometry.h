#pragma once
// Where a fit puts an image in a slot, crop views of the upright image as views of the stored
// one, and the turns an EXIF orientation asks for: plain arithmetic, kept out of the codec so
// that it can be tested without image files.

#include <utility>

#include "pictures/ImageCodec.h"
#include "pictures/Pictures.h"

namespace kalvoro {

// How a stored image is shown: mirrored (left-right) and flipped (top-bottom) first, then
// turned a quarter right. The eight EXIF orientations are the eight combinations.
struct TOrientation {
    bool Mirror = false;
    bool Flip = false;
    bool Turn = false;

    bool operator==(const TOrientation&) const = default;
};

// The turns an EXIF orientation value (1..8) asks for, as Qt's transformations for them; none
// for a value out of range.
TOrientation OrientationOfExif(int value);

// The part of the stored image a fit takes and where it goes in a slot.
struct TPlacement {
    double X = 0, Y = 0, W = 0, H = 0;             // source rectangle, stored pixels
    int Left = 0, Top = 0, Width = 0, Height = 0;  // its place in the slot

    bool operator==(const TPlacement&) const = default;
};

// A stored image of width x height pixels in a slot of slotWidth x slotHeight (both as
// stored, i.e. swapped already for a quarter turn). The crop view is the stored one.
TPlacement Place(int width, int height, int slotWidth, int slotHeight, TFit fit,
                 const TCropView& view);

// The part of an upright image of width x height that a fit into a slot of slotWidth x
// slotHeight keeps (the whole image but for a crop), as shares of its width and height.
struct TShare {
    double X = 0, Y = 0, W = 1, H = 1;
};
TShare KeptPart(int width, int height, int slotWidth, int slotHeight, TFit fit,
                const TCropView& view);

// A crop view of the upright image as a view of the stored one.
TCropView StoredView(TCropView view, TOrientation orientation);

// The picture as shown: turned as the orientation says.
TPicture Transformed(TPicture picture, TOrientation orientation);

// Area averaging along one axis: destination pixel i covers [Begin + i * Step,
// Begin + (i + 1) * Step) of the source, which lies inside the image.
struct TAxis {
    double Begin;
    double Step;
    int Count;

    // The destination pixels source pixel s helps to make.
    std::pair<int, int> Targets(int s) const;
    // The source pixels destination pixel i is made of.
    std::pair<int, int> Sources(int i) const;
    // The share of source pixel s in destination pixel i.
    float Weight(int s, int i) const;
};

}  // namespace kalvoro
