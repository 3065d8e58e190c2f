#pragma once
// The camera-like pixels of the benchmark photos (camera_photos, heic_photos): coloured fields
// at two scales under pixel noise, from a seeded xorshift, so the same index gives the same
// pixels on every machine. A smooth gradient decodes many times faster than a camera's photo.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvoro::bench {

struct TRandom {
    std::uint64_t state;
    explicit TRandom(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 32);
    }
    int Around(int spread) { return static_cast<int>(Next() % (2 * spread + 1)) - spread; }
};

// A grid of random colours, one every `step` pixels, read with bilinear interpolation.
struct TField {
    int step, columns, rows;
    std::vector<float> values;
    TField(TRandom& random, int width, int height, int step_, int spread)
        : step(step_),
          columns(width / step_ + 2),
          rows(height / step_ + 2),
          values(static_cast<std::size_t>(columns) * rows * 3) {
        for (float& v : values)
            v = static_cast<float>(random.Around(spread));
    }
    void At(int x, int y, float out[3]) const {
        const float fx = static_cast<float>(x) / step, fy = static_cast<float>(y) / step;
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const float ax = fx - x0, ay = fy - y0;
        for (int c = 0; c < 3; ++c) {
            auto v = [&](int gx, int gy) {
                return values[(std::size_t(gy) * columns + gx) * 3 + c];
            };
            const float top = v(x0, y0) * (1 - ax) + v(x0 + 1, y0) * ax;
            const float bottom = v(x0, y0 + 1) * (1 - ax) + v(x0 + 1, y0 + 1) * ax;
            out[c] = top * (1 - ay) + bottom * ay;
        }
    }
};

// The photo's RGB rows, top to bottom, one call each.
class TCameraPixels {
  public:
    TCameraPixels(int index, int width, int height)
        : random_(static_cast<std::uint64_t>(index) + 1),
          base_{static_cast<float>(60 + random_.Next() % 130),
                static_cast<float>(60 + random_.Next() % 130),
                static_cast<float>(60 + random_.Next() % 130)},
          coarse_(random_, width, height, 400, 60),
          fine_(random_, width, height, 12, 25),
          width_(width) {}

    void Row(std::uint8_t* out) {
        for (int x = 0; x < width_; ++x) {
            float c1[3], c2[3];
            coarse_.At(x, y_, c1);
            fine_.At(x, y_, c2);
            const int grain = random_.Around(14);  // sensor noise, mostly in luma
            for (int c = 0; c < 3; ++c) {
                const int v =
                    static_cast<int>(base_[c] + c1[c] + c2[c]) + grain + random_.Around(4);
                out[std::size_t(x) * 3 + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
        ++y_;
    }

  private:
    TRandom random_;
    float base_[3];
    TField coarse_, fine_;
    int width_, y_ = 0;
};

}  // namespace kalvoro::bench
