/*
 * Reads a still WebP through libwebp and feeds its rows to an averager. Open loads the whole file
 * into memory and takes size, alpha, coding and colour profile from it; the other methods work
 * from those fields and bytes, so they need an Open that returned true. Aligned and DecodedSize
 * work out a clip and a size libwebp can deliver, Bytes estimates the memory, and Decode crops,
 * shrinks and hands over the rows.
 */
#include "pictures/decoders/RowDecoders.h"

#include <webp/decode.h>
#include <webp/demux.h>

namespace kalvoro {

namespace {

// ---- WebP through libwebp, which crops and shrinks while it decodes ----

class TWebpDecoder final : public TRowDecoder {
  public:
    explicit TWebpDecoder(QIODevice& file) : file_(file) {}

    bool Open() {
        bytes_ = file_.readAll();
        WebPBitstreamFeatures features;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes_.constData());
        if (WebPGetFeatures(data, std::size_t(bytes_.size()), &features) != VP8_STATUS_OK ||
            features.has_animation || features.width <= 0 || features.height <= 0)
            return false;
        width_ = features.width;
        height_ = features.height;
        alpha_ = features.has_alpha != 0;
        // libwebp gives 2 for lossless and 1 for lossy; Bytes needs the difference.
        lossless_ = features.format == 2;
        const WebPData whole{data, std::size_t(bytes_.size())};
        // A file the demuxer rejects still opens, only without a profile.
        if (WebPDemuxer* demux = WebPDemux(&whole)) {
            WebPChunkIterator chunk;
            if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) &&
                WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
                // The chunk's bytes are reached through the demuxer, so the profile is used before
                // the iterator and the demuxer are released.
                icc_ = IccLight({chunk.chunk.bytes, chunk.chunk.size}, TIccPixels::Rgb,
                                alpha_ ? TPixels::Rgba8 : TPixels::Rgb8);
                WebPDemuxReleaseChunkIterator(&chunk);
            }
            WebPDemuxDelete(demux);
        }
        return true;
    }

    QSize Size() const override { return {width_, height_}; }
    QColorSpace ColourSpace() const override { return space_; }

    // libwebp crops from an even column and row.
    QRect Aligned(const QRect& clip) const override {
        QRect even = clip;
        // Clearing the low bit moves the edge out by at most one while the right and bottom edges
        // stay: columns 5 to 10 become 4 to 10.
        even.setLeft(clip.left() & ~1);
        even.setTop(clip.top() & ~1);
        return even;
    }

    QSize DecodedSize(const QRect& clip, int minWidth, int minHeight) const override {
        // Tries an eighth, a quarter, then a half, and takes the first that still covers the
        // minimum. A 1000 x 600 clip with a minimum of 200 x 100 fails at 125 x 75 and gives 250 x
        // 150.
        for (int d = 8; d > 1; d /= 2) {
            const QSize size = clip.size() / d;
            if (size.width() >= minWidth && size.height() >= minHeight && !size.isEmpty())
                return size;
        }
        return clip.size();
    }

    std::size_t Bytes(const QRect&, const QSize& decoded) const override {
        // Four bytes a pixel even for RGB output, which takes three, so this part is high for
        // opaque pictures.
        const std::size_t out = std::size_t(decoded.width()) * std::size_t(decoded.height()) * 4;
        const std::size_t image = std::size_t(width_) * std::size_t(height_);
        // Lossless keeps the whole image's pixels; lossy a few rows of macroblocks.
        const std::size_t work = lossless_ ? image * 5 : std::size_t(width_) * 256;
        return std::size_t(bytes_.size()) + out + work + (std::size_t(1) << 20);
    }

    bool Decode(const QRect& clip, const QSize& decoded, TAreaAverager& averager, int threads,
                std::string& why) override {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            return false;
        if (clip != QRect(0, 0, width_, height_)) {
            config.options.use_cropping = 1;
            config.options.crop_left = clip.left();
            config.options.crop_top = clip.top();
            config.options.crop_width = clip.width();
            config.options.crop_height = clip.height();
        }
        // libwebp scales after it crops, so the target size is that of the clip, not of the whole
        // picture.
        if (decoded != clip.size()) {
            config.options.use_scaling = 1;
            config.options.scaled_width = decoded.width();
            config.options.scaled_height = decoded.height();
        }
        config.options.use_threads = threads > 1;
        config.output.colorspace = alpha_ ? MODE_RGBA : MODE_RGB;
        const VP8StatusCode status =
            WebPDecode(reinterpret_cast<const uint8_t*>(bytes_.constData()),
                       std::size_t(bytes_.size()), &config);
        if (status != VP8_STATUS_OK) {
            why = status == VP8_STATUS_NOT_ENOUGH_DATA
                      ? "the file ends before its image"
                      : "libwebp status " + std::to_string(int(status));
            WebPFreeDecBuffer(&config.output);
            return false;
        }
        // libwebp allocated this buffer itself; row pointers into it hold only until
        // WebPFreeDecBuffer.
        const WebPRGBABuffer& rgba = config.output.u.RGBA;
        for (int y = 0; y < config.output.height; ++y)
            averager.Add(y, 0, config.output.width, rgba.rgba + std::size_t(y) * rgba.stride,
                         alpha_ ? TPixels::Rgba8 : TPixels::Rgb8);
        WebPFreeDecBuffer(&config.output);
        return true;
    }

  private:
    QIODevice& file_;
    QByteArray bytes_;
    int width_ = 0, height_ = 0;
    bool alpha_ = false, lossless_ = false;
    QColorSpace space_;
};

}  // namespace

std::unique_ptr<TRowDecoder> OpenWebpRows(QIODevice& file) {
    return Opened<TWebpDecoder>(file);
}

}  // namespace kalvoro
