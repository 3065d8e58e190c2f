// camera_photos DIR FIRST COUNT [WIDTH HEIGHT]: writes DIR/photoNN.jpg for NN = FIRST ..
// FIRST+COUNT-1, camera-like photos for the benchmarks (default 4000 x 3000). A smooth gradient
// decodes 8-10 times faster than a camera's photo, whose sensor noise and fine detail leave
// libjpeg many non-zero coefficients; so these are coloured fields at two scales under pixel
// noise, stored as a camera stores them: 4:2:0, quality 92 (4-8 MB at 12 MP). The same
// arguments give the same files on every machine: the noise comes from a seeded xorshift.
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/camera_pixels.h"

namespace {

bool WritePhoto(const std::string& path, int index, int width, int height) {
    kalvoro::bench::TCameraPixels pixels(index, width, height);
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
        pixels.Row(row.data());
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
