// The codec's arithmetic without image files: where each fit puts an image, crop views of the
// upright image as views of the stored one, the eight turns, area averaging's weights and the
// sRGB curves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/Colour.h"
#include "pictures/Geometry.h"

namespace kalvoro {
namespace {

// Checks picture placement, orientation, resampling weights and colour curves on numbers small
// enough to work out by hand. Place turns a picture size, a slot and a view into a source
// rectangle and a destination rectangle. StoredView translates a view of the upright picture into
// one of the stored picture, and Transformed turns the pixels, so the two routes can be compared.
// Most expectations are literal tables; the rest are properties tested over a range of inputs.
TEST(PictureGeometry, PlacementOfEachFit) {
    struct TCase {
        const char* Name;
        int W, H, SlotW, SlotH;
        TFit Fit;
        TCropView View;
        TPlacement Expected;
    };
    // Crop takes the largest rectangle of the slot's shape, divides it by the zoom and lets pan
    // run from -1 (left or top) to 1 (right or bottom). Zoom 2 on 400 x 300 leaves 150 x 150, and
    // pan 1 puts it at 400 - 150 = 250. Zoom 100 is held to 16, since 300 / 16 = 18.75. Pad and
    // stretch ignore the view. Pad scales 400 x 300 to 60 x 45 and centres it at 15 / 2, rounded
    // down to 7.
    const TCase cases[] = {
        {"crop, wide, centred", 400, 300, 60, 60, TFit::Crop, {}, {50, 0, 300, 300, 0, 0, 60, 60}},
        {"crop, tall, centred", 300, 400, 60, 60, TFit::Crop, {}, {0, 50, 300, 300, 0, 0, 60, 60}},
        {"crop, wide slot", 400, 400, 80, 40, TFit::Crop, {}, {0, 100, 400, 200, 0, 0, 80, 40}},
        {"crop, zoom 2 to the right edge",
         400,
         300,
         60,
         60,
         TFit::Crop,
         {2, 1, -1},
         {250, 0, 150, 150, 0, 0, 60, 60}},
        {"crop, zoom and pan clamped",
         400,
         300,
         60,
         60,
         TFit::Crop,
         {100, -5, 5},
         {0, 300 - 18.75, 18.75, 18.75, 0, 0, 60, 60}},
        {"crop, zoom below 1 is 1",
         400,
         300,
         60,
         60,
         TFit::Crop,
         {0.25, 0, 0},
         {50, 0, 300, 300, 0, 0, 60, 60}},
        {"pad, wide", 400, 300, 60, 60, TFit::Pad, {2, 1, 1}, {0, 0, 400, 300, 0, 7, 60, 45}},
        {"pad, tall", 100, 1000, 60, 60, TFit::Pad, {}, {0, 0, 100, 1000, 27, 0, 6, 60}},
        {"pad, a line keeps one pixel",
         1,
         10000,
         60,
         60,
         TFit::Pad,
         {},
         {0, 0, 1, 10000, 29, 0, 1, 60}},
        {"stretch", 400, 300, 60, 30, TFit::Stretch, {3, 1, 1}, {0, 0, 400, 300, 0, 0, 60, 30}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlacement p = Place(c.W, c.H, c.SlotW, c.SlotH, c.Fit, c.View);
        EXPECT_DOUBLE_EQ(p.X, c.Expected.X);
        EXPECT_DOUBLE_EQ(p.Y, c.Expected.Y);
        EXPECT_DOUBLE_EQ(p.W, c.Expected.W);
        EXPECT_DOUBLE_EQ(p.H, c.Expected.H);
        EXPECT_EQ(p.Left, c.Expected.Left);
        EXPECT_EQ(p.Top, c.Expected.Top);
        EXPECT_EQ(p.Width, c.Expected.Width);
        EXPECT_EQ(p.Height, c.Expected.Height);
    }
}

// A 3 x 2 picture whose pixels are a..f, row by row, as letters in the red channel.
TPicture Letters(const std::string& letters, int width, int height) {
    TPicture p{width, height, {}};
    // A letter fills three consecutive values, 'a' giving 97, 98, 99, so swapped channels show up
    // as well as misplaced pixels. The string must hold width * height letters; nothing here
    // checks it.
    for (char c : letters)
        p.Rgb.insert(p.Rgb.end(), {uint8_t(c), uint8_t(c + 1), uint8_t(c + 2)});
    return p;
}

// [a b c; d e f] shown in each of the eight orientations.
TEST(PictureGeometry, TheEightOrientations) {
    struct TCase {
        const char* Name;
        TOrientation O;
        int W, H;
        const char* Shown;
    };
    // The flags are mirror, flip and quarter turn right, and the flips come before the turn. For
    // {true, false, true}, abc/def is mirrored to cba/fed and then turned to fc/eb/da. Turning
    // first would give ad/be/cf instead.
    const TCase cases[] = {
        {"upright", {}, 3, 2, "abcdef"},
        {"mirrored", {true, false, false}, 3, 2, "cbafed"},
        {"flipped", {false, true, false}, 3, 2, "defabc"},
        {"half turn", {true, true, false}, 3, 2, "fedcba"},
        {"quarter right", {false, false, true}, 2, 3, "daebfc"},
        {"transposed", {false, true, true}, 2, 3, "adbecf"},
        {"transversed", {true, false, true}, 2, 3, "fcebda"},
        {"quarter left", {true, true, true}, 2, 3, "cfbead"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Transformed(Letters("abcdef", 3, 2), c.O), Letters(c.Shown, c.W, c.H));
    }
}

TEST(PictureGeometry, StoredViews) {
    const TCropView v{2, 0.5, -0.25};
    struct TCase {
        const char* Name;
        TOrientation O;
        TCropView Stored;
    };
    // Zoom never changes; a mirror or flip negates the pan on its axis. After a quarter turn
    // right, the upright picture's right edge is the stored top and its bottom edge the stored
    // right. So pan (0.5, -0.25) becomes (-0.25, -0.5).
    const TCase cases[] = {
        {"upright", {}, v},
        {"mirrored", {true, false, false}, {2, -0.5, -0.25}},
        {"flipped", {false, true, false}, {2, 0.5, 0.25}},
        {"half turn", {true, true, false}, {2, -0.5, 0.25}},
        {"quarter right", {false, false, true}, {2, -0.25, -0.5}},
        {"quarter right, mirrored", {true, false, true}, {2, 0.25, -0.5}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(StoredView(v, c.O), c.Stored);
    }
}

// Copies the source rectangle pixel for pixel, without scaling to the slot. Coordinates are
// truncated to int and not bounds-checked, so the rectangle must lie on whole pixels inside the
// picture.
TPicture Cut(const TPicture& p, const TPlacement& r) {
    TPicture out{int(r.W), int(r.H), {}};
    for (int y = int(r.Y); y < int(r.Y + r.H); ++y)
        for (int x = int(r.X); x < int(r.X + r.W); ++x)
            for (int c = 0; c < 3; ++c)
                out.Rgb.push_back(
                    p.Rgb[(std::size_t(y) * std::size_t(p.Width) + std::size_t(x)) * 3 +
                          std::size_t(c)]);
    return out;
}

// What a view keeps of the upright picture is what its stored view keeps of the stored
// picture, turned: for every orientation and a grid of views.
TEST(PictureGeometry, StoredViewKeepsWhatTheUprightViewKeeps) {
    // The 96 bytes are all different, so no two pixels match and a cut from the wrong place cannot
    // pass by chance.
    TPicture stored{8, 4, {}};
    for (int i = 0; i < 8 * 4 * 3; ++i)
        stored.Rgb.push_back(uint8_t(i));
    for (int o = 0; o < 8; ++o) {
        // The three bits of o run through all eight combinations of the flags.
        const TOrientation orientation{bool(o & 1), bool(o & 2), bool(o & 4)};
        const TPicture upright = Transformed(stored, orientation);
        for (double panX : {-1.0, 0.0, 1.0}) {
            for (double panY : {-1.0, 0.0, 1.0}) {
                SCOPED_TRACE("orientation " + std::to_string(o) + ", pan " + std::to_string(panX) +
                             " " + std::to_string(panY));
                // Zoom 2 with a square slot cuts 2 x 2 pixels from the 8 x 4 picture. Pans of -1,
                // 0 and 1 then start at 0, 3 and 6 along the long side and 0, 1 and 2 along the
                // short one, all whole numbers.
                const TCropView view{2, panX, panY};
                const TPlacement shown =
                    Place(upright.Width, upright.Height, 2, 2, TFit::Crop, view);
                const TPlacement kept = Place(stored.Width, stored.Height, 2, 2, TFit::Crop,
                                              StoredView(view, orientation));
                // Cut would silently truncate a fractional start, so stop here before comparing
                // the wrong pixels.
                ASSERT_EQ(std::floor(kept.X), kept.X);
                ASSERT_EQ(std::floor(kept.Y), kept.Y);
                EXPECT_EQ(Transformed(Cut(stored, kept), orientation), Cut(upright, shown));
            }
        }
    }
}

TEST(PictureGeometry, AreaWeights) {
    // Target 0 covers [0.5, 2.5) and so touches sources 0 to 2; both ends of the returned pairs
    // are inclusive. Source 2 straddles 2.5 and feeds targets 0 and 1. A weight is the overlap
    // divided by the step: source 0 gives 0.5 / 2 = 0.25, and source 3 does not overlap at all.
    const TAxis axis{0.5, 2, 3};  // three pixels over [0.5, 6.5)
    EXPECT_EQ(axis.Sources(0), std::make_pair(0, 2));
    EXPECT_EQ(axis.Sources(2), std::make_pair(4, 6));
    EXPECT_EQ(axis.Targets(0), std::make_pair(0, 0));
    EXPECT_EQ(axis.Targets(2), std::make_pair(0, 1));
    EXPECT_EQ(axis.Targets(6), std::make_pair(2, 2));
    EXPECT_FLOAT_EQ(axis.Weight(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(axis.Weight(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(axis.Weight(3, 0), 0.0f);
    // Every destination pixel is a whole source pixel's worth, shrinking and enlarging.
    for (const TAxis a : {TAxis{0.5, 2, 3}, TAxis{0.3, 0.7, 5}, TAxis{10.25, 3.3, 4}}) {
        for (int i = 0; i < a.Count; ++i) {
            const auto [s0, s1] = a.Sources(i);
            float sum = 0;
            for (int s = s0; s <= s1; ++s) {
                sum += a.Weight(s, i);
                const auto [t0, t1] = a.Targets(s);
                // Sources and Targets must agree, or a pass driven by source pixels would drop
                // contributions that one driven by targets counts.
                EXPECT_TRUE(t0 <= i && i <= t1) << "source " << s << " misses target " << i;
            }
            EXPECT_NEAR(sum, 1.0f, 1e-6f);
        }
    }
}

TEST(PictureColourCurves, SrgbAndLinearLight) {
    struct TCase {
        double Encoded;
        double Linear;
    };
    // 0.04045 is where the straight segment meets the power curve, and it still belongs to the
    // straight one.
    const TCase cases[] = {
        {0, 0}, {0.04045, 0.04045 / 12.92}, {0.5, 0.214041}, {128 / 255.0, 0.215861}, {1, 1}};
    for (const TCase& c : cases)
        EXPECT_NEAR(SrgbToLinear(c.Encoded), c.Linear, 1e-6) << c.Encoded;
    // Going to linear light and back must return the same byte for all 256 values.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(LinearToSrgb8(SrgbToLinear(v / 255.0)), v);
    // Linear 0.5 encodes to about 187.52, so this also pins rounding to nearest. The next two
    // lines pin clamping at both ends.
    EXPECT_EQ(LinearToSrgb8(0.5f), 188);
    EXPECT_EQ(LinearToSrgb8(-0.5f), 0);
    EXPECT_EQ(LinearToSrgb8(2.0f), 255);
    const auto& table = LinearOf16Bit();
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_FLOAT_EQ(table[65535], 1.0f);
    // A sparse sample, one entry in 997, must equal the function exactly; the loop below covers
    // the whole table but allows a few units of float rounding.
    for (std::size_t i = 1; i < table.size(); i += 997)
        EXPECT_EQ(table[i], SrgbToLinear(double(i) / 65535));
    // The compiler's table against the curve worked out with pow, every entry.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double v = double(i) / 65535;
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        EXPECT_FLOAT_EQ(table[i], float(linear)) << i;
    }
}

}  // namespace
}  // namespace kalvoro
