/*
 * Decodes PNG, TIFF and WebP images row by row into an area averager, and works out how the pixels
 * of a colour space are brought to linear light with sRGB primaries. OpenRowDecoder picks a
 * decoder by format name and lets it read the header; a null result means that the file is not
 * taken here. An opened decoder answers for size, colour space and memory need, and Decode then
 * pushes rows to the averager. PNG and TIFF go through the full image and give row numbers
 * relative to the clip, while WebP crops and shrinks inside its library. LinearLightOf stands
 * apart from the decoders and keeps its results in a small cache behind a mutex.
 */
#include "pictures/qt/RowDecode.h"

#include <QColorTransform>
#include <QDebug>
#include <QImage>
#include <QPointF>
#include <QRgba64>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <mutex>
#include <utility>

#include "pictures/Colour.h"

#ifdef KALVORO_WITH_ROW_DECODE
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>
#endif

namespace kalvoro {

// ---- Linear light ----

namespace {

using TMatrix = std::array<double, 9>;

// Big-endian, as ICC stores its numbers: bytes 00 00 00 84 give 132. The casts to uint8_t keep a
// byte of 0x80 or more from being sign-extended into the higher bits. There is no bounds check, so
// the caller must know that at + 3 lies inside the array.
uint32_t Be32(const QByteArray& b, qsizetype at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// The columns rXYZ, gXYZ, bXYZ of a matrix-and-curves ICC profile (in its D50 connection
// space), as Qt too converts through them.
std::optional<TMatrix> IccToXyz(const QByteArray& icc) {
    // The header takes 128 bytes and the tag count 4 more, so the tag table starts at 132.
    if (icc.size() < 132)
        return std::nullopt;
    const uint32_t count = Be32(icc, 128);
    TMatrix m{};
    int found = 0;
    // Table entries are 12 bytes: signature, offset, size. The third one (t = 2) starts at 156.
    // The second condition stops a count larger than the data from leading past its end; the
    // arithmetic is done in qsizetype so that a huge count does not wrap at 32 bits.
    for (uint32_t t = 0; t < count && 132 + 12 * qsizetype(t) + 12 <= icc.size(); ++t) {
        const qsizetype entry = 132 + 12 * qsizetype(t);
        const QByteArray sig = icc.mid(entry, 4);
        const int column = sig == "rXYZ" ? 0 : sig == "gXYZ" ? 1 : sig == "bXYZ" ? 2 : -1;
        if (column < 0)
            continue;
        const qsizetype at = Be32(icc, entry + 4);
        // An XYZ tag has 4 bytes of type and 4 reserved before its three numbers, hence 20 bytes
        // in all and the first number at offset 8.
        if (at < 0 || at + 20 > icc.size() || icc.mid(at, 4) != "XYZ ")
            return std::nullopt;
        // The numbers are signed 16.16 fixed point: 0x00008000 is 0.5 and, through the cast to
        // int32_t, 0xFFFF8000 is -0.5. The matrix is row by row, so X, Y and Z of one primary go
        // down a column: for gXYZ (column 1) to elements 1, 4 and 7.
        for (int k = 0; k < 3; ++k)
            m[std::size_t(k * 3 + column)] = int32_t(Be32(icc, at + 8 + 4 * k)) / 65536.0;
        ++found;
    }
    // Profiles without these tags, such as those built on lookup tables alone, end here, and so
    // give no linear light.
    if (found != 3)
        return std::nullopt;
    return m;
}

// Cofactors divided by the determinant, with the matrix stored row by row. A determinant close to
// zero means that the primaries lie almost in one plane; it is refused, since dividing by it would
// give huge or infinite factors.
std::optional<TMatrix> Inverse(const TMatrix& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
                 i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (std::abs(det) < 1e-12)
        return std::nullopt;
    return TMatrix{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                   (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                   (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}


// An empty Light is a result too: it records that this space cannot be converted, so that the
// attempt is not repeated for the next photo.
struct TCachedLight {
    QColorSpace Space;
    std::optional<TLinearLight> Light;
};

// Photos of one camera share their profile: made once each.
std::optional<TLinearLight> MakeLight(const QColorSpace& space) {
    // Same primaries, straight curve: converting from space to linear therefore applies the
    // transfer curves and leaves the mixing of the channels to the matrix below.
    const QColorSpace linear = space.withTransferFunction(QColorSpace::TransferFunction::Linear);
    const std::optional<TMatrix> source = IccToXyz(space.iccProfile());
    // The sRGB matrix is taken from Qt's own profile in the same way, so both matrices refer to
    // the same D50 white and can be multiplied without a further adaptation.
    const std::optional<TMatrix> srgb = IccToXyz(QColorSpace(QColorSpace::SRgb).iccProfile());
    const std::optional<TMatrix> fromXyz = srgb ? Inverse(*srgb) : std::nullopt;
    if (!linear.isValid() || !source || !fromXyz)
        return std::nullopt;
    std::array<float, 9> matrix{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Source RGB to XYZ first, then XYZ to sRGB, hence fromXyz on the left. For a space
            // with the sRGB primaries the product is the identity but for rounding.
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += (*fromXyz)[std::size_t(r * 3 + k)] * (*source)[std::size_t(k * 3 + c)];
            matrix[std::size_t(r * 3 + c)] = float(sum);
        }
    // The curves, by Qt: every 16-bit grey through the space's own transfer to linear.
    QImage greys(256, 256, QImage::Format_RGBA64);
    // 256 x 256 pixels hold the 65536 possible values once each: row 2, column 3 holds 515. The
    // loop that reads the results back must use the same order. Red, green and blue get the same
    // value, so one image samples all three curves even where they differ.
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(greys.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            const auto v = quint16(y * 256 + x);
            line[x] = QRgba64::fromRgba64(v, v, v, 65535);
        }
    }
    greys.applyColorTransform(space.transformationToColorSpace(linear));
    // Three tables in one block: red from 0, green from 65536, blue from 131072. The index is the
    // 16-bit encoded value, the entry its linear light from 0 to 1.
    auto tables = std::make_shared<std::vector<float>>(3 * 65536);
    for (int y = 0; y < 256; ++y) {
        const auto* line = reinterpret_cast<const QRgba64*>(greys.constScanLine(y));
        for (int x = 0; x < 256; ++x) {
            const std::size_t i = std::size_t(y * 256 + x);
            (*tables)[i] = line[x].red() / 65535.0f;
            (*tables)[65536 + i] = line[x].green() / 65535.0f;
            (*tables)[2 * 65536 + i] = line[x].blue() / 65535.0f;
        }
    }
    // The raw pointers lead into the vector, so the shared pointer is handed over with them to
    // keep it alive.
    const float* t = tables->data();
    return TLinearLight{{t, t + 65536, t + 2 * 65536}, matrix, tables};
}

}  // namespace

// An invalid space, as an image without a profile has, is treated as sRGB. An empty result means
// that the space has no usable matrix or curves.
std::optional<TLinearLight> LinearLightOf(const QColorSpace& space) {
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return SrgbLight();
    static std::mutex mutex;
    static std::vector<TCachedLight> cache;
    // Held while MakeLight runs as well, so threads that ask for the same new space at once build
    // it once and the others wait for it.
    const std::lock_guard lock(mutex);
    for (const TCachedLight& c : cache)
        if (c.Space == space)
            return c.Light;
    // Drops the entry added first, not the one used least recently. With three tables of 65536
    // floats per entry, eight entries come to about 6 MiB. The result is returned by value, so no
    // caller holds a reference into the vector when it shifts.
    if (cache.size() >= 8)
        cache.erase(cache.begin());
    cache.push_back({space, MakeLight(space)});
    return cache.back().Light;
}

// Without an override a decoder does not shrink, and the wanted minimum sizes play no part.
QSize TRowDecoder::DecodedSize(const QRect& clip, int, int) const {
    return clip.size();
}

// Without an override a clip may start at any pixel.
QRect TRowDecoder::Aligned(const QRect& clip) const {
    return clip;
}

#ifdef KALVORO_WITH_ROW_DECODE

namespace {

// ---- PNG through libpng ----

class TPngDecoder final : public TRowDecoder {
  public:
    explicit TPngDecoder(QIODevice& file) : file_(file) {}
    // libpng accepts null pointers here, so this also holds after an Open that failed half way.
    ~TPngDecoder() override { png_destroy_read_struct(&png_, &info_, nullptr); }

    // Reads up to the image data and settles the colour space. The device then stands where Decode
    // goes on, so nothing else may move it in between.
    bool Open() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Error, &Warning);
        if (png_ == nullptr || (info_ = png_create_info_struct(png_)) == nullptr)
            return false;
        png_set_read_fn(png_, &file_, &Read);
        if (!ReadHeader())
            return false;
        // The sRGB chunk goes before an ICC profile, and that before gAMA. The file gives the
        // encoding exponent and Qt wants the decoding one, hence the inverse: 0.45455 becomes
        // about 2.2. Without cHRM the sRGB primaries are assumed; cHRM without gAMA is not used
        // and leaves the space invalid.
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

    QSize Size() const override { return {int(width_), int(height_)}; }
    QColorSpace ColourSpace() const override { return space_; }
    std::size_t Bytes(const QRect&, const QSize&) const override {
        return 3 * rowBytes_ + (std::size_t(1) << 20);
    }

    // The row buffer lives here, above the frame that setjmp guards, so it is freed normally after
    // an error. ReadRows gets its input through members for the same reason. The stream is not
    // rewound, so a PNG decoder can decode once.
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
    // libpng requires that its error handler does not return. The text is copied first, then the
    // jump lands in the setjmp of ReadHeader or ReadRows, whichever is running.
    static void Error(png_structp png, png_const_charp text) {
        static_cast<TPngDecoder*>(png_get_error_ptr(png))->message_ = text;
        png_longjmp(png, 1);
    }
    // Through Qt's logging, as Qt's own PNG reader words libpng's warnings, so that the codec
    // judges them alike whichever reader took the file.
    static void Warning(png_structp, png_const_charp text) {
        qWarning("libpng warning: %s", text);
    }
    static void Read(png_structp png, png_bytep data, png_size_t length) {
        auto* file = static_cast<QIODevice*>(png_get_io_ptr(png));
        // A short read must become an error, as libpng takes the buffer to be full on return.
        // png_error leaves through Error and does not come back here.
        if (file->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
            png_error(png, "the file ends before its image");
    }

    // No object with a destructor lives in the frames that libpng's errors jump out of.
    bool ReadHeader() {
        // setjmp gives 0 on the direct call and another value when Error jumps back, so a damaged
        // header ends as an ordinary false.
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_info(png_, info_);
        int depth = 0, type = 0, interlace = 0;
        png_get_IHDR(png_, info_, &width_, &height_, &depth, &type, &interlace, nullptr,
                     nullptr);
        // Whole passes, and palettes (libpng tells of indices past the palette only to a
        // reader that keeps them): Qt's reader.
        if (interlace != PNG_INTERLACE_NONE || type == PNG_COLOR_TYPE_PALETTE)
            return false;
        srgb_ = png_get_valid(png_, info_, PNG_INFO_sRGB) != 0;
        png_charp name = nullptr;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        int compression = 0;
        // The profile belongs to the info struct, so its bytes are copied.
        if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) != 0)
            icc_ = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
        double gamma = 0;
        if (png_get_gAMA(png_, info_, &gamma) != 0)
            gamma_ = gamma;
        chrm_ = png_get_cHRM(png_, info_, &c_[0], &c_[1], &c_[2], &c_[3], &c_[4], &c_[5],
                             &c_[6], &c_[7]) != 0;
        // Transparency given as one colour becomes an alpha channel, so RGB rows turn into RGBA.
        if (png_get_valid(png_, info_, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png_);
        // With palettes already turned away, less than 8 bits means grey. It is scaled to the full
        // range: 15 of 4 bits becomes 255.
        if (depth < 8)
            png_set_expand(png_);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png_);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // PNG stores 16-bit samples with the high byte first; little-endian machines need them
        // swapped to be read as uint16_t.
        if (depth == 16)
            png_set_swap(png_);
#endif
        // Must follow the last png_set call and come before the queries below, which then describe
        // the rows as delivered. A 1-bit grey image with tRNS reports 4 channels of 8 bits, so 100
        // pixels take 400 bytes.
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
        // Set anew, because the point set in ReadHeader became invalid when that function
        // returned.
        if (setjmp(png_jmpbuf(png_)))
            return false;
        for (png_uint_32 y = 0; y < height_; ++y) {
            png_read_row(png_, rowData_, nullptr);
            // Places the full row relative to the clip: with the clip at left 40, top 100, row 100
            // is passed as 0 and its first pixel as column -40. Rows outside the clip are passed
            // too, with numbers below 0 or past its height.
            averager_->Add(int(y) - clip_.top(), -clip_.left(), int(width_), rowData_, kind_);
        }
        // To its end, as Qt's reader reads it: libpng tells of palette indices past the
        // palette, and of a damaged end, only here.
        png_read_end(png_, nullptr);
        return true;
    }

    // Not owned: the device must outlive the decoder.
    QIODevice& file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_uint_32 width_ = 0, height_ = 0;
    TPixels kind_ = TPixels::Rgb8;
    std::size_t rowBytes_ = 0;
    bool srgb_ = false, chrm_ = false;
    double gamma_ = 0;
    // White point, red, green and blue as x, y pairs, in the order in which png_get_cHRM fills
    // them and QColorSpace takes them.
    double c_[8] = {};
    QByteArray icc_;
    QColorSpace space_;
    std::string message_;
    // This pointer and averager_ lead to a local and an argument of Decode, so they hold only
    // while it runs.
    uint8_t* rowData_ = nullptr;
    QRect clip_;
    TAreaAverager* averager_ = nullptr;
};

// ---- TIFF through libtiff: contiguous RGB or RGBA strips of 8 or 16 bits, stored upright ----

class TTiffDecoder final : public TRowDecoder {
  public:
    explicit TTiffDecoder(QIODevice& file) : file_(file) {}
    ~TTiffDecoder() override {
        if (tiff_ != nullptr)
            TIFFClose(tiff_);
    }

    // Takes just the layouts that can be passed on without conversion. False sends the file
    // elsewhere, and the destructor closes whatever was opened.
    bool Open() {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        // Handlers set for this one handle leave libtiff's global ones, which other users in the
        // process share, as they are.
        TIFFOpenOptionsSetErrorHandlerExtR(options, &Error, this);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &Quiet, this);
        // In the mode, r is for reading and m turns memory mapping off, which is why the two
        // mapping callbacks may be null. The callbacks get this as their handle and reach the
        // device through it.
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
        // Photometric has no default in libtiff, so a file that lacks it is refused here, while
        // the tags read with GetFieldDefaulted fall back to the standard's values.
        if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
            photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG ||
            format != SAMPLEFORMAT_UINT || orientation != ORIENTATION_TOPLEFT ||
            (bits != 8 && bits != 16) || w == 0 || h == 0)
            return false;
        if (samples == 4) {
            uint16_t extra = 0;
            uint16_t* types = nullptr;
            // Straight alpha only; premultiplied and unnamed extra samples go to Qt's reader.
            if (TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extra, &types) != 1 || extra != 1 ||
                types[0] != EXTRASAMPLE_UNASSALPHA)
                return false;
        } else if (samples != 3) {
            return false;
        }
        // No byte swap is asked for with 16 bits: libtiff delivers samples in the machine's own
        // order.
        kind_ = bits == 8 ? (samples == 3 ? TPixels::Rgb8 : TPixels::Rgba8)
                          : (samples == 3 ? TPixels::Rgb16 : TPixels::Rgba16);
        width_ = int(w);
        height_ = int(h);
        uint32_t iccLength = 0;
        void* icc = nullptr;
        // The memory belongs to libtiff, hence the copy into a QByteArray. Without the tag the
        // space stays invalid, which LinearLightOf treats as sRGB.
        if (TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &iccLength, &icc) == 1 && icc != nullptr)
            space_ = QColorSpace::fromIccProfile(
                QByteArray(static_cast<const char*>(icc), qsizetype(iccLength)));
        return true;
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
        // Goes from the first row to the last, whatever the clip: rows in a compressed strip can
        // be decoded only in sequence, and damage outside the clip is noticed as well.
        for (int y = 0; y < height_; ++y) {
            if (TIFFReadScanline(tiff_, row.data(), uint32_t(y), 0) < 0) {
                // libtiff's own words if it gave any, else the row's number.
                why = message_.empty() ? "row " + std::to_string(y) + " cannot be read"
                                       : message_;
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
        // Keeps the first message, since later ones are often just consequences of it. Longer
        // texts are cut to fit the buffer.
        if (decoder->message_.empty())
            decoder->message_ = text;
        // A nonzero result tells libtiff that the message is dealt with, so its global handler is
        // not called. Quiet uses this to drop warnings.
        return 1;
    }
    static int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
    static tmsize_t Read(thandle_t self, void* data, tmsize_t size) {
        return tmsize_t(static_cast<TTiffDecoder*>(self)->file_.read(static_cast<char*>(data),
                                                                    qint64(size)));
    }
    // Refuses, as the file is opened for reading.
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
    // toff_t is unsigned, so a step backwards arrives as a huge number; the cast to qint64 makes
    // it negative again. For example, -4 with SEEK_CUR at position 100 leads to 96.
    static toff_t Seek(thandle_t self, toff_t offset, int whence) {
        QIODevice& file = static_cast<TTiffDecoder*>(self)->file_;
        const qint64 base = whence == SEEK_CUR ? file.pos() : whence == SEEK_END ? file.size() : 0;
        const qint64 to = base + qint64(offset);
        if (to < 0 || !file.seek(to))
            return toff_t(-1);
        return toff_t(to);
    }
    // Does nothing, since the device belongs to the caller and stays open after TIFFClose.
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

// ---- WebP through libwebp, which crops and shrinks while it decodes ----

class TWebpDecoder final : public TRowDecoder {
  public:
    explicit TWebpDecoder(QIODevice& file) : file_(file) {}

    // Loads the whole file, as the decoding call used here wants it in one block. The bytes must
    // stay in place until Decode has run; the device is no longer needed after this.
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
        // In libwebp's features, 1 stands for lossy and 2 for lossless. Bytes needs the
        // difference.
        lossless_ = features.format == 2;
        const WebPData whole{data, std::size_t(bytes_.size())};
        // The demuxer serves only to find the colour profile. If it cannot be made, the image is
        // still taken, without a profile.
        if (WebPDemuxer* demux = WebPDemux(&whole)) {
            WebPChunkIterator chunk;
            if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) &&
                WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
                // The chunk points into bytes_; the QByteArray makes its own copy.
                space_ = QColorSpace::fromIccProfile(
                    QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes),
                               qsizetype(chunk.chunk.size)));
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
        // Clears the lowest bit, so 5 becomes 4 and 4 stays. QRect keeps the right and bottom
        // edges when left and top move, so the clip grows by at most one column and one row and
        // still covers what was asked for.
        QRect even = clip;
        even.setLeft(clip.left() & ~1);
        even.setTop(clip.top() & ~1);
        return even;
    }

    // Takes the strongest shrink, of 8, 4 or 2, that still meets both minimums. For a clip of 4000
    // x 3000 and a minimum of 900 x 600, an eighth (500 x 375) is too small and a quarter (1000 x
    // 750) is taken. QSize rounds its division to the nearest pixel.
    QSize DecodedSize(const QRect& clip, int minWidth, int minHeight) const override {
        for (int d = 8; d > 1; d /= 2) {
            const QSize size = clip.size() / d;
            if (size.width() >= minWidth && size.height() >= minHeight && !size.isEmpty())
                return size;
        }
        return clip.size();
    }

    // An estimate made before decoding. The output is counted at 4 bytes per pixel even without
    // alpha. For 4000 x 3000 the working memory comes to 60,000,000 bytes if lossless and
    // 1,024,000 if lossy.
    std::size_t Bytes(const QRect&, const QSize& decoded) const override {
        const std::size_t out = std::size_t(decoded.width()) * std::size_t(decoded.height()) * 4;
        const std::size_t image = std::size_t(width_) * std::size_t(height_);
        // Lossless keeps the whole image's pixels; lossy a few rows of macroblocks.
        const std::size_t work = lossless_ ? image * 5 : std::size_t(width_) * 256;
        return std::size_t(bytes_.size()) + out + work + (std::size_t(1) << 20);
    }

    // Expects a clip from Aligned: libwebp would move an odd start to an even one by itself, and
    // the rows would then sit a pixel off.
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
        // Scaling comes after cropping in libwebp, so the size to compare with is that of the
        // clip, not of the image.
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
            why = status == VP8_STATUS_NOT_ENOUGH_DATA ? "the file ends before its image"
                                                       : "libwebp status " +
                                                             std::to_string(int(status));
            // The buffer is allocated by libwebp, so it has to be released on this path as on the
            // good one.
            WebPFreeDecBuffer(&config.output);
            return false;
        }
        const WebPRGBABuffer& rgba = config.output.u.RGBA;
        // The output is already cropped and scaled, so its size is the decoded one and rows and
        // columns count from 0, unlike in the other decoders. Rows lie stride bytes apart, which
        // may be more than their pixels take.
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

// A decoder whose Open failed is destroyed before this returns, so its library handles are closed
// before the caller rewinds the device.
template <class TDecoder>
std::unique_ptr<TRowDecoder> Opened(QIODevice& file) {
    auto decoder = std::make_unique<TDecoder>(file);
    if (decoder->Open())
        return decoder;
    return nullptr;
}

}  // namespace

// The format must match exactly, in lower case. The decoder keeps a reference to the device. If
// none takes the file, the device is set back to its start, so that another reader finds it as if
// untouched.
std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice& file, const QByteArray& format) {
    file.seek(0);
    std::unique_ptr<TRowDecoder> decoder;
    if (format == "png")
        decoder = Opened<TPngDecoder>(file);
    else if (format == "tiff")
        decoder = Opened<TTiffDecoder>(file);
    else if (format == "webp")
        decoder = Opened<TWebpDecoder>(file);
    if (decoder == nullptr)
        file.seek(0);
    return decoder;
}

#else

// Built without the libraries, no format is taken and the device is not moved.
std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice&, const QByteArray&) {
    return nullptr;
}

#endif

}  // namespace kalvoro
