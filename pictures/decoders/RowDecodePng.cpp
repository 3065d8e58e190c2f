#include "pictures/decoders/RowDecoders.h"

#include <QDebug>
#include <QPointF>
#include <csetjmp>

#include <png.h>

namespace kalvoro {

namespace {

// ---- PNG through libpng ----

class TPngDecoder final : public TRowDecoder {
  public:
    explicit TPngDecoder(QIODevice& file) : file_(file) {}
    ~TPngDecoder() override { png_destroy_read_struct(&png_, &info_, nullptr); }

    bool Open() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Error, &Warning);
        if (png_ == nullptr || (info_ = png_create_info_struct(png_)) == nullptr)
            return false;
        png_set_read_fn(png_, &file_, &Read);
        if (!ReadHeader())
            return false;
        if (srgb_ || icc_.isEmpty() == false || gamma_ > 0) {
            if (srgb_)
                space_ = QColorSpace(QColorSpace::SRgb);
            else if (!icc_.isEmpty())
                space_ = QColorSpace::fromIccProfile(icc_);
            else if (chrm_)
                space_ = QColorSpace(QPointF(c_[0], c_[1]), QPointF(c_[2], c_[3]),
                                     QPointF(c_[4], c_[5]), QPointF(c_[6], c_[7]),
                                     QColorSpace::TransferFunction::Gamma, float(1 / gamma_));
            else
                space_ = QColorSpace(QColorSpace::Primaries::SRgb,
                                     QColorSpace::TransferFunction::Gamma, float(1 / gamma_));
        }
        return true;
    }

    // What libpng said of a header it could not read; empty for one merely not read here.
    const std::string& Broken() const { return message_; }

    QSize Size() const override { return {int(width_), int(height_)}; }
    QColorSpace ColourSpace() const override { return space_; }
    std::size_t Bytes(const QRect&, const QSize&) const override {
        return 3 * rowBytes_ + (std::size_t(1) << 20);
    }

    bool Decode(const QRect& clip, const QSize&, TAreaAverager& averager, int,
                std::string& why) override {
        std::vector<uint8_t> row(rowBytes_);
        rowData_ = row.data();
        clip_ = clip;
        averager_ = &averager;
        if (!ReadRows()) {
            why = message_;
            return false;
        }
        return true;
    }

  private:
    static void Error(png_structp png, png_const_charp text) {
        static_cast<TPngDecoder*>(png_get_error_ptr(png))->message_ = text;
        png_longjmp(png, 1);
    }
    // Through Qt's logging, as Qt's own PNG reader words libpng's warnings, so that the codec
    // judges them alike whichever reader took the file.
    static void Warning(png_structp, png_const_charp text) { qWarning("libpng warning: %s", text); }
    static void Read(png_structp png, png_bytep data, png_size_t length) {
        auto* file = static_cast<QIODevice*>(png_get_io_ptr(png));
        if (file->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
            png_error(png, "the file ends before its image");
    }

    // No object with a destructor lives in the frames that libpng's errors jump out of.
    bool ReadHeader() {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_info(png_, info_);
        int depth = 0, type = 0, interlace = 0;
        png_get_IHDR(png_, info_, &width_, &height_, &depth, &type, &interlace, nullptr, nullptr);
        // Whole passes, and palettes (libpng tells of indices past the palette only to a
        // reader that keeps them): Qt's reader.
        if (interlace != PNG_INTERLACE_NONE || type == PNG_COLOR_TYPE_PALETTE)
            return false;
        srgb_ = png_get_valid(png_, info_, PNG_INFO_sRGB) != 0;
        png_charp name = nullptr;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        int compression = 0;
        if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) != 0)
            icc_ = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
        double gamma = 0;
        if (png_get_gAMA(png_, info_, &gamma) != 0)
            gamma_ = gamma;
        chrm_ = png_get_cHRM(png_, info_, &c_[0], &c_[1], &c_[2], &c_[3], &c_[4], &c_[5], &c_[6],
                             &c_[7]) != 0;
        if (png_get_valid(png_, info_, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png_);
        if (depth < 8)
            png_set_expand(png_);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png_);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (depth == 16)
            png_set_swap(png_);
#endif
        png_read_update_info(png_, info_);
        const int channels = png_get_channels(png_, info_);
        const int bits = png_get_bit_depth(png_, info_);
        if ((channels != 3 && channels != 4) || (bits != 8 && bits != 16))
            return false;
        kind_ = bits == 8 ? (channels == 3 ? TPixels::Rgb8 : TPixels::Rgba8)
                          : (channels == 3 ? TPixels::Rgb16 : TPixels::Rgba16);
        rowBytes_ = png_get_rowbytes(png_, info_);
        return width_ > 0 && height_ > 0;
    }

    // Every row is read, those outside the clip too, so that damage anywhere is found.
    bool ReadRows() {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        for (png_uint_32 y = 0; y < height_; ++y) {
            png_read_row(png_, rowData_, nullptr);
            averager_->Add(int(y) - clip_.top(), -clip_.left(), int(width_), rowData_, kind_);
        }
        // To its end, as Qt's reader reads it: libpng tells of palette indices past the
        // palette, and of a damaged end, only here.
        png_read_end(png_, nullptr);
        return true;
    }

    QIODevice& file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_uint_32 width_ = 0, height_ = 0;
    TPixels kind_ = TPixels::Rgb8;
    std::size_t rowBytes_ = 0;
    bool srgb_ = false, chrm_ = false;
    double gamma_ = 0;
    double c_[8] = {};
    QByteArray icc_;
    QColorSpace space_;
    std::string message_;
    uint8_t* rowData_ = nullptr;
    QRect clip_;
    TAreaAverager* averager_ = nullptr;
};

}  // namespace

std::unique_ptr<TRowDecoder> OpenPngRows(QIODevice& file, std::string& broken) {
    auto decoder = std::make_unique<TPngDecoder>(file);
    if (decoder->Open())
        return decoder;
    broken = decoder->Broken();
    return nullptr;
}

}  // namespace kalvoro
