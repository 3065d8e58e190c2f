#include "pictures/decoders/RowDecoders.h"

#include <cstdarg>
#include <cstdio>
#include <span>

#include <tiffio.h>

namespace kalvoro {

namespace {

// ---- TIFF through libtiff: contiguous RGB, RGBA or (with a profile) CMYK strips of 8 or 16
//      bits, stored upright ----

class TTiffDecoder final : public TRowDecoder {
  public:
    explicit TTiffDecoder(QIODevice& file) : file_(file) {}
    ~TTiffDecoder() override {
        if (tiff_ != nullptr)
            TIFFClose(tiff_);
    }

    bool Open() {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, &Error, this);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &Quiet, this);
        tiff_ = TIFFClientOpenExt("image", "rm", this, &Read, &Write, &Seek, &Close, &FileSize,
                                  nullptr, nullptr, options);
        TIFFOpenOptionsFree(options);
        if (tiff_ == nullptr || TIFFIsTiled(tiff_))
            return false;
        uint32_t w = 0, h = 0;
        uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, format = 1, orientation = 1;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
        if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
            return false;
        uint32_t iccLength = 0;
        void* icc = nullptr;
        std::span<const uint8_t> profile;
        if (TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &iccLength, &icc) == 1 && icc != nullptr)
            profile = {static_cast<const uint8_t*>(icc), iccLength};
        // CMYK only with a CMYK profile to convert it by; without one, Qt's reader as before.
        uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_INKSET, &inks);
        const bool cmyk = photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK &&
                          samples == 4 && IccPixelsOf(profile) == 'C';
        if ((photometric != PHOTOMETRIC_RGB && !cmyk) || planar != PLANARCONFIG_CONTIG ||
            format != SAMPLEFORMAT_UINT || orientation != ORIENTATION_TOPLEFT ||
            (bits != 8 && bits != 16) || w == 0 || h == 0)
            return false;
        if (cmyk) {
            kind_ = bits == 8 ? TPixels::Cmyk8 : TPixels::Cmyk16;
        } else if (samples == 4) {
            uint16_t extra = 0;
            uint16_t* types = nullptr;
            // Straight alpha only; premultiplied and unnamed extra samples go to Qt's reader.
            if (TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extra, &types) != 1 || extra != 1 ||
                types[0] != EXTRASAMPLE_UNASSALPHA)
                return false;
        } else if (samples != 3) {
            return false;
        }
        if (!cmyk)
            kind_ = bits == 8 ? (samples == 3 ? TPixels::Rgb8 : TPixels::Rgba8)
                              : (samples == 3 ? TPixels::Rgb16 : TPixels::Rgba16);
        width_ = int(w);
        height_ = int(h);
        if (!profile.empty())
            icc_ = IccLight(profile, cmyk ? TIccPixels::Cmyk : TIccPixels::Rgb, kind_);
        return !cmyk || icc_->Light;
    }

    QSize Size() const override { return {width_, height_}; }
    QColorSpace ColourSpace() const override { return space_; }
    std::size_t Bytes(const QRect&, const QSize&) const override {
        return std::size_t(TIFFScanlineSize64(tiff_)) + 2 * std::size_t(TIFFStripSize64(tiff_)) +
               (std::size_t(1) << 20);
    }

    bool Decode(const QRect& clip, const QSize&, TAreaAverager& averager, int,
                std::string& why) override {
        std::vector<uint8_t> row(std::size_t(TIFFScanlineSize64(tiff_)));
        for (int y = 0; y < height_; ++y) {
            if (TIFFReadScanline(tiff_, row.data(), uint32_t(y), 0) < 0) {
                why = message_.empty() ? "row " + std::to_string(y) + " cannot be read" : message_;
                return false;
            }
            averager.Add(y - clip.top(), -clip.left(), width_, row.data(), kind_);
        }
        return true;
    }

  private:
    static int Error(TIFF*, void* self, const char*, const char* format, va_list args) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        auto* decoder = static_cast<TTiffDecoder*>(self);
        if (decoder->message_.empty())
            decoder->message_ = text;
        return 1;
    }
    static int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
    static tmsize_t Read(thandle_t self, void* data, tmsize_t size) {
        return tmsize_t(
            static_cast<TTiffDecoder*>(self)->file_.read(static_cast<char*>(data), qint64(size)));
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t Seek(thandle_t self, toff_t offset, int whence) {
        QIODevice& file = static_cast<TTiffDecoder*>(self)->file_;
        const qint64 base = whence == SEEK_CUR ? file.pos() : whence == SEEK_END ? file.size() : 0;
        const qint64 to = base + qint64(offset);
        if (to < 0 || !file.seek(to))
            return toff_t(-1);
        return toff_t(to);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t FileSize(thandle_t self) {
        return toff_t(static_cast<TTiffDecoder*>(self)->file_.size());
    }

    QIODevice& file_;
    TIFF* tiff_ = nullptr;
    int width_ = 0, height_ = 0;
    TPixels kind_ = TPixels::Rgb8;
    QColorSpace space_;
    std::string message_;
};

}  // namespace

std::unique_ptr<TRowDecoder> OpenTiffRows(QIODevice& file) {
    return Opened<TTiffDecoder>(file);
}

}  // namespace kalvoro
