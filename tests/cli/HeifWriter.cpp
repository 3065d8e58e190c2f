#include "tests/cli/HeifWriter.h"

#include <libheif/heif.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kalvoro::testing {

namespace {

void Check(const heif_error& e, const char* what) {
    if (e.code != heif_error_Ok)
        throw std::runtime_error(std::string(what) + ": " + (e.message ? e.message : "?"));
}

heif_image* ToHeif(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image* out = nullptr;
    Check(
        heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &out),
        "heif_image_create");
    Check(heif_image_add_plane(out, heif_channel_interleaved, image.width(), image.height(), 8),
          "heif_image_add_plane");
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(out, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane + std::ptrdiff_t(y) * stride, image.constScanLine(y),
                    std::size_t(image.width()) * (alpha ? 4 : 3));
    return out;
}

// A big-endian TIFF block with one entry, Orientation.
std::vector<uint8_t> Exif(int orientation) {
    return {'M',  'M',  0, 0x2A, 0, 0, 0, 8, 0, 1,
            0x01, 0x12, 0, 3,    0, 0, 0, 1, 0, uint8_t(orientation),
            0,    0,    0, 0,    0, 0};
}

// libheif 1.15 (Debian 12) writes the primary image's ispe with the sides its irot turns them
// to, where ispe is the coded image's size (as phones write it, and as libheif 1.23 insists):
// the file's ispe boxes of the turned w x h are made the stored ones again.
void StoredIspe(const std::string& path, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr)
        throw std::runtime_error("cannot reopen " + path);
    std::vector<uint8_t> b;
    for (int c; (c = std::fgetc(f)) != EOF;)
        b.push_back(uint8_t(c));
    const auto be = [&](std::size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
               b[at + 3];
    };
    const uint8_t box[] = {0, 0, 0, 20, 'i', 's', 'p', 'e', 0, 0, 0, 0};
    bool changed = false;
    for (std::size_t at = 0; at + 20 <= b.size(); ++at) {
        if (std::memcmp(b.data() + at, box, sizeof box) != 0 || be(at + 12) != uint32_t(h) ||
            be(at + 16) != uint32_t(w))
            continue;
        for (int k = 0; k < 4; ++k) {
            b[at + 12 + std::size_t(k)] = uint8_t(uint32_t(w) >> (24 - 8 * k));
            b[at + 16 + std::size_t(k)] = uint8_t(uint32_t(h) >> (24 - 8 * k));
        }
        changed = true;
    }
    const bool written = !changed || (std::fseek(f, 0, SEEK_SET) == 0 &&
                                      std::fwrite(b.data(), 1, b.size(), f) == b.size());
    if (std::fclose(f) != 0 || !written)
        throw std::runtime_error("cannot rewrite " + path);
}

}  // namespace

void WriteHeic(const std::string& path, const THeifSource& source) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = ToHeif(source.Image);
    std::vector<heif_image*> thumbnails;
    for (const THeifSource::TThumbnail& t : source.Thumbnails)
        thumbnails.push_back(ToHeif(t.Image));
    heif_encoding_options* options = heif_encoding_options_alloc();
    try {
        Check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder),
              "no HEVC encoder");
        Check(heif_encoder_set_lossy_quality(encoder, 95), "quality");
        // Full chroma, so that a cell's colour does not bleed into its neighbour.
        Check(heif_encoder_set_parameter_string(encoder, "chroma", "444"), "chroma");
        if (!source.Icc.isEmpty())
            Check(heif_image_set_raw_color_profile(image, "prof", source.Icc.constData(),
                                                   std::size_t(source.Icc.size())),
                  "ICC profile");
        options->image_orientation = heif_orientation(source.Orientation);
        heif_image_handle* handle = nullptr;
        Check(heif_context_encode_image(context, image, encoder, options, &handle), "encode");
        for (std::size_t i = 0; i < thumbnails.size(); ++i) {
            heif_image_handle* thumb = nullptr;
            Check(heif_context_encode_thumbnail(context, thumbnails[i], handle, encoder, options,
                                                source.Thumbnails[i].Side, &thumb),
                  "thumbnail");
            if (thumb == nullptr)
                throw std::runtime_error("the thumbnail is no smaller than its bounding box");
            heif_image_handle_release(thumb);
        }
        if (source.ExifOrientation != 0) {
            const std::vector<uint8_t> exif = Exif(source.ExifOrientation);
            Check(heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size())),
                  "EXIF");
        }
        heif_image_handle_release(handle);
        Check(heif_context_write_to_file(context, path.c_str()), "write");
        // Orientations 5 to 8 turn a quarter; the thumbnails are left as written.
        if (source.Orientation >= 5 && source.Image.width() != source.Image.height())
            StoredIspe(path, source.Image.width(), source.Image.height());
    } catch (...) {
        heif_encoding_options_free(options);
        if (encoder != nullptr)
            heif_encoder_release(encoder);
        heif_image_release(image);
        for (heif_image* t : thumbnails)
            heif_image_release(t);
        heif_context_free(context);
        throw;
    }
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    for (heif_image* t : thumbnails)
        heif_image_release(t);
    heif_context_free(context);
}

}  // namespace kalvoro::testing
