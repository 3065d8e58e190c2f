#include "pictures/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvoro {

TPlacement Place(int width, int height, int tw, int th, TFit fit, const TCropView& view) {
    const double W = width, H = height;
    if (fit == TFit::Crop) {
        // The larger scale fills the slot. A 400 x 300 image in a 100 x 100 slot keeps 300 x 300,
        // with X at 50 when centred and 100 at PanX 1.
        const double s = std::max(tw / W, th / H);
        const double zoom = std::clamp(view.Zoom, 1.0, 16.0);
        const double w = std::min(W, tw / s) / zoom, h = std::min(H, th / s) / zoom;
        const double panX = std::clamp(view.PanX, -1.0, 1.0);
        const double panY = std::clamp(view.PanY, -1.0, 1.0);
        return {(W - w) / 2 * (1 + panX), (H - h) / 2 * (1 + panY), w, h, 0, 0, tw, th};
    }
    if (fit == TFit::Pad) {
        const double s = std::min(tw / W, th / H);
        // A very flat image would round to 0 pixels on one side; it keeps at least 1.
        const int w = std::clamp(static_cast<int>(std::lround(W * s)), 1, tw);
        const int h = std::clamp(static_cast<int>(std::lround(H * s)), 1, th);
        return {0, 0, W, H, (tw - w) / 2, (th - h) / 2, w, h};
    }
    return {0, 0, W, H, 0, 0, tw, th};
}

TShare KeptPart(int width, int height, int tw, int th, TFit fit, const TCropView& view) {
    if (fit != TFit::Crop || width <= 0 || height <= 0)
        return {};
    const TPlacement p = Place(width, height, tw, th, fit, view);
    return {p.X / width, p.Y / height, p.W / width, p.H / height};
}

TOrientation OrientationOfExif(int value) {
    switch (value) {
        case 2:
            return {true, false, false};
        case 3:
            return {true, true, false};
        case 4:
            return {false, true, false};
        case 5:
            return {false, true, true};
        case 6:
            return {false, false, true};
        case 7:
            return {true, false, true};
        case 8:
            return {true, true, true};
        default:
            return {};
    }
}

TCropView StoredView(TCropView view, TOrientation o) {
    // Showing an image turns it last, so the turn is undone first. The upright right edge (PanX 1)
    // is the stored top edge (PanY -1).
    if (o.Turn)
        view = {view.Zoom, view.PanY, -view.PanX};
    if (o.Flip)
        view.PanY = -view.PanY;
    if (o.Mirror)
        view.PanX = -view.PanX;
    return view;
}

TPicture Transformed(TPicture p, TOrientation o) {
    if (!o.Mirror && !o.Flip && !o.Turn)
        return p;
    TPicture out{o.Turn ? p.Height : p.Width, o.Turn ? p.Width : p.Height,
                 std::vector<uint8_t>(p.Rgb.size())};
    for (int y = 0; y < out.Height; ++y) {
        for (int x = 0; x < out.Width; ++x) {
            // The mirrored picture's pixel that lands here.
            int sx = o.Turn ? y : x, sy = o.Turn ? p.Height - 1 - x : y;
            sx = o.Mirror ? p.Width - 1 - sx : sx;
            sy = o.Flip ? p.Height - 1 - sy : sy;
            std::copy_n(&p.Rgb[(std::size_t(sy) * std::size_t(p.Width) + std::size_t(sx)) * 3], 3,
                        &out.Rgb[(std::size_t(y) * std::size_t(out.Width) + std::size_t(x)) * 3]);
        }
    }
    return out;
}

std::pair<int, int> TAxis::Targets(int s) const {
    const int first = static_cast<int>(std::floor((s - Begin) / Step));
    // Both ends are inclusive, hence the -1. With Begin 0 and Step 1.5, source pixel 1 helps to
    // make 0 and 1, a third of each. A pixel outside the covered range gets first > last, an empty
    // range.
    const int last = static_cast<int>(std::ceil((s + 1 - Begin) / Step)) - 1;
    return {std::max(first, 0), std::min(last, Count - 1)};
}

std::pair<int, int> TAxis::Sources(int i) const {
    const double a = Begin + i * Step;
    return {static_cast<int>(std::floor(a)), static_cast<int>(std::ceil(a + Step)) - 1};
}

float TAxis::Weight(int s, int i) const {
    const double a = Begin + i * Step;
    return static_cast<float>(std::max(0.0, std::min(a + Step, s + 1.0) - std::max(a, double(s))) /
                              Step);
}

}  // namespace kalvoro
