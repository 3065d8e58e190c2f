// camera_photos DIR FIRST COUNT [WIDTH HEIGHT]: writes DIR/photoNN.jpg for NN = FIRST ..
// FIRST+COUNT-1, camera-like photos for the benchmarks (default 4000 x 3000). A smooth gradient
// decodes 8-10 times faster than a camera's photo, whose sensor noise and fine detail leave
// libjpeg many non-zero coefficients; so these are coloured fields at two scales under pixel
// noise, stored as a camera stores them: 4:2:0, quality 92 (4-8 MB at 12 MP). The same
// arguments give the same files on every machine: the noise comes from a seeded xorshift.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
        : step(step_), columns(width / step_ + 2), rows(height / step_ + 2),
          values(static_cast<std::size_t>(columns) * rows * 3) {
        for (float& v : values)
            v = static_cast<float>(random.Around(spread));
    }
    void At(int x, int y, float out[3]) const {
        const float fx = static_cast<float>(x) / step, fy = static_cast<float>(y) / step;
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const float ax = fx - x0, ay = fy - y0;
        for (int c = 0; c < 3; ++c) {
            auto v = [&](int gx, int gy) { return values[(std::size_t(gy) * columns + gx) * 3 + c]; };
            const float top = v(x0, y0) * (1 - ax) + v(x0 + 1, y0) * ax;
            const float bottom = v(x0, y0 + 1) * (1 - ax) + v(x0 + 1, y0 + 1) * ax;
            out[c] = top * (1 - ay) + bottom * ay;
        }
    }
};

bool WritePhoto(const std::string& path, int index, int width, int height) {
    TRandom random(static_cast<std::uint64_t>(index) + 1);
    const float base[3] = {static_cast<float>(60 + random.Next() % 130),
                           static_cast<float>(60 + random.Next() % 130),
                           static_cast<float>(60 + random.Next() % 130)};
    const TField coarse(random, width, height, 400, 60);
    const TField fine(random, width, height, 12, 25);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    // 4:2:0, as cameras and phones store photos.
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
    cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float c1[3], c2[3];
            coarse.At(x, y, c1);
            fine.At(x, y, c2);
            const int grain = random.Around(14);  // sensor noise, mostly in luma
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(base[c] + c1[c] + c2[c]) + grain + random.Around(4);
                row[std::size_t(x) * 3 + c] = static_cast<JSAMPLE>(std::clamp(v, 0, 255));
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: camera_photos DIR FIRST COUNT [WIDTH HEIGHT]\n");
        return 2;
    }
    const int first = std::atoi(argv[2]), count = std::atoi(argv[3]);
    const int width = argc == 6 ? std::atoi(argv[4]) : 4000;
    const int height = argc == 6 ? std::atoi(argv[5]) : 3000;
    if (first < 0 || count < 1 || width < 16 || height < 16) {
        std::fprintf(stderr, "camera_photos: bad numbers\n");
        return 2;
    }
    for (int i = first; i < first + count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo%02d.jpg", i);
        if (!WritePhoto(argv[1] + std::string(name), i, width, height)) {
            std::fprintf(stderr, "camera_photos: cannot write %s%s\n", argv[1], name);
            return 1;
        }
    }
    return 0;
}
