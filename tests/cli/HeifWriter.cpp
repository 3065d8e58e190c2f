#include "tests/cli/HeifWriter.h"

#include <libheif/heif.h>

#include <cstdint>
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
