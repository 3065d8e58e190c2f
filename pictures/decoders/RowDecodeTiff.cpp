/*
 * Reads the first page of a TIFF through libtiff, which gets its bytes from a QIODevice by way of
 * the callbacks at the end of the class. Open reads the tags and settles everything that depends
 * on them: the kind of colour, the alpha, the size of a strip or tile and the pixel layout handed
 * on. It must have succeeded before Decode is called. Decode reads one band of strips or tiles at
 * a time, has Convert turn each of its rows into 16-bit pixels, and passes these to the averager.
 * The first error libtiff reports is kept in message_, from which Decode takes its reason for
 * failing.
 */
#include "pictures/decoders/RowDecoders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>

#include <tiffio.h>

namespace kalvoro {

namespace {

// ---- TIFF through libtiff ----
// Every sample layout libtiff decodes: 1 to 32 bits an integer sample, 16-, 32- and 64-bit
// floats; RGB, grey, palette (up to 16-bit indices) and CMYK; strips or tiles, the samples of a
// pixel side by side or each in a plane of its own. Each strip (or row of tiles) is decoded
// whole, then its rows made 16-bit RGB(A) one at a time. Qt's reader, which takes the other
// layouts (YCbCr not coded as JPEG, CIE Lab, signed samples), only knows 8 and 16 bits.

enum class TColour { Rgb, Grey, GreyInverted, Palette, Cmyk };
// Premultiplied colours are divided by their alpha in Convert, so what leaves this decoder is
// straight in both cases.
enum class TAlpha { None, Straight, Premultiplied };

// A half has 1 sign bit, 5 exponent bits and 10 mantissa bits. 0x3C00 has exponent 15 and mantissa
// 0, which gives 1024 * 2^-10 = 1.
float HalfToFloat(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
    // Zero and the subnormals have no implied leading bit; the smallest is 2^-24.
    if (exponent == 0)
        return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31)
        return mantissa == 0 ? sign * INFINITY : NAN;
    // 0x400 is the implied leading bit, and 25 is the exponent's bias of 15 plus the 10 mantissa
    // bits.
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

// Clips to 0..1 and rounds to the nearest level: 0.5 gives 32768, and infinity gives 65535.
uint16_t FromUnit(double v) {
    if (!(v > 0))  // NaN too
        return 0;
    return v >= 1 ? 65535 : uint16_t(v * 65535 + 0.5);
}

class TTiffDecoder final : public TRowDecoder {
  public:
    // Only a reference is kept, so the device must outlive the decoder.
    explicit TTiffDecoder(QIODevice& file) : file_(file) {}
    ~TTiffDecoder() override {
        if (tiff_ != nullptr)
            TIFFClose(tiff_);
    }

    bool Open() {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        // Handlers set on this one handle, with this object as their argument, keep the messages
        // of decoders in different threads apart.
        TIFFOpenOptionsSetErrorHandlerExtR(options, &Error, this);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &Quiet, this);
        // The first page only: a multi-page file's first is its picture.
        tiff_ = TIFFClientOpenExt("image", "rm", this, &Read, &Write, &Seek, &Close, &FileSize,
                                  nullptr, nullptr, options);
        // libtiff has copied what it needs from the options by now, whether or not the file
        // opened.
        TIFFOpenOptionsFree(options);
        if (tiff_ == nullptr)
            return false;
        uint32_t w = 0, h = 0;
        uint16_t photometric = 0, compression = COMPRESSION_NONE, orientation = 1;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &h);
        // The defaulted getter fills in the standard's value when a tag is absent. Width and
        // height have no default, so they stay 0 and are refused below.
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &format_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
        // Both sizes must fit an int, since they are kept and counted as such from here on.
        if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || w == 0 || h == 0 ||
            w > 0x7FFFFFFF || h > 0x7FFFFFFF || samples_ == 0 || compression == COMPRESSION_OJPEG)
            return false;
        // Samples of undefined type are read as unsigned integers.
        if (format_ == SAMPLEFORMAT_VOID)
            format_ = SAMPLEFORMAT_UINT;
        const bool integer = format_ == SAMPLEFORMAT_UINT && bits_ >= 1 && bits_ <= 32;
        const bool real =
            format_ == SAMPLEFORMAT_IEEEFP && (bits_ == 16 || bits_ == 32 || bits_ == 64);
        if (!integer && !real)
            return false;
        int colours = 0;
        switch (photometric) {
            // The colour mode is set before the strip and tile sizes are asked for further down,
            // because it changes them: subsampled chroma then comes out at full size.
            case PHOTOMETRIC_YCBCR:
                // JPEG-coded YCbCr comes out of libjpeg as RGB when asked; other YCbCr is Qt's.
                if (compression != COMPRESSION_JPEG || bits_ != 8 ||
                    TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1)
                    return false;
                [[fallthrough]];
            case PHOTOMETRIC_RGB:
                colour_ = TColour::Rgb;
                colours = 3;
                break;
            case PHOTOMETRIC_MINISBLACK:
            case PHOTOMETRIC_MINISWHITE:
                colour_ =
                    photometric == PHOTOMETRIC_MINISBLACK ? TColour::Grey : TColour::GreyInverted;
                colours = 1;
                break;
            // Sixteen bits at most keep the table to 65536 entries. ReadPalette sizes it from
            // bits_, which must be set by now.
            case PHOTOMETRIC_PALETTE:
                if (!integer || bits_ > 16 || !ReadPalette())
                    return false;
                colour_ = TColour::Palette;
                colours = 1;
                break;
            case PHOTOMETRIC_SEPARATED: {
                uint16_t inkSet = INKSET_CMYK;
                TIFFGetFieldDefaulted(tiff_, TIFFTAG_INKSET, &inkSet);
                if (inkSet != INKSET_CMYK)
                    return false;
                colour_ = TColour::Cmyk;
                colours = 4;
                break;
            }
            default:
                return false;
        }
        // Convert reads this many samples of each pixel without checking, so fewer would take it
        // into the next pixel or to a plane that is not there.
        if (samples_ < colours)
            return false;
        uint16_t extra = 0;
        uint16_t* types = nullptr;
        // Only the first extra sample can be alpha. The others, and one of an unspecified type,
        // are stepped over in Convert.
        if (samples_ > colours) {
            if (TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extra, &types) == 1 && extra > 0)
                alpha_ = types[0] == EXTRASAMPLE_ASSOCALPHA   ? TAlpha::Premultiplied
                         : types[0] == EXTRASAMPLE_UNASSALPHA ? TAlpha::Straight
                                                              : TAlpha::None;
            else if (colour_ == TColour::Rgb && samples_ == 4)
                alpha_ = TAlpha::Premultiplied;  // as libtiff takes an undeclared fourth sample
        }
        colours_ = colours;
        kind_ = alpha_ == TAlpha::None ? TPixels::Rgb16 : TPixels::Rgba16;
        width_ = int(w);
        height_ = int(h);
        // A value outside 1 to 8 leaves orientation_ as it was constructed.
        if (orientation >= 1 && orientation <= 8)
            orientation_ = OrientationOfExif(orientation);
        tiled_ = TIFFIsTiled(tiff_) != 0;
        if (tiled_) {
            uint32_t tw = 0, th = 0;
            TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tw);
            TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &th);
            // Tile sides are multiples of 16, so a side may pass the picture's by the rounding at
            // most: for a width of 100, a tile 112 wide is taken and one 128 wide is not. This
            // also ties the band's memory to the picture's size.
            if (tw == 0 || th == 0 || tw > w + 15u || th > h + 15u)
                return false;
            chunkWidth_ = int(tw);
            bandHeight_ = int(th);
            chunkRowBytes_ = std::size_t(TIFFTileRowSize64(tiff_));
            chunkBytes_ = std::size_t(TIFFTileSize64(tiff_));
        } else {
            uint32_t rows = h;
            TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rows);
            chunkWidth_ = width_;
            // Without the tag, the whole picture is one strip and libtiff gives a huge number. The
            // clamp brings that down to the height, and it keeps a stored 0 from becoming a
            // divisor in Decode.
            bandHeight_ = int(std::clamp<uint32_t>(rows, 1, h));
            // With separate planes, this row size and the strip size count one sample per pixel,
            // otherwise all of them.
            chunkRowBytes_ = std::size_t(TIFFScanlineSize64(tiff_));
            chunkBytes_ = std::size_t(TIFFStripSize64(tiff_));
        }
        // libtiff gives 0 for a size that it cannot compute. A chunk must also hold at least one
        // whole row for Decode to step through.
        if (chunkRowBytes_ == 0 || chunkBytes_ < chunkRowBytes_)
            return false;
        // The profile through LittleCMS. CMYK with a CMYK profile goes to it as the inks
        // themselves; without one (or with alpha beside the inks) they are turned to RGB the
        // plain way, as libtiff's own RGBA interface does.
        uint32_t iccLength = 0;
        // The profile's bytes remain libtiff's; the span below only borrows them while the file is
        // open.
        void* icc = nullptr;
        std::span<const uint8_t> profile;
        if (TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &iccLength, &icc) == 1 && icc != nullptr)
            profile = {static_cast<const uint8_t*>(icc), iccLength};
        if (colour_ == TColour::Cmyk) {
            inks_ = alpha_ == TAlpha::None && IccPixelsOf(profile) == 'C';
            if (inks_) {
                // Changed before the call below, which is given the layout that Convert will
                // write.
                kind_ = TPixels::Cmyk16;
                icc_ = IccLight(profile, TIccPixels::Cmyk, kind_);
            }
        } else if (!profile.empty()) {
            // The profile is a grey one here, but the pixels still have three or four channels,
            // since Convert writes a grey three times.
            const bool grey = colour_ == TColour::Grey || colour_ == TColour::GreyInverted;
            icc_ = IccLight(profile, grey ? TIccPixels::Grey : TIccPixels::Rgb, kind_);
        }
        return true;
    }

    QSize Size() const override { return {width_, height_}; }
    // space_ is never set, so this is an invalid colour space, which LinearLightOf takes as sRGB.
    QColorSpace ColourSpace() const override { return space_; }
    std::optional<TOrientation> OwnOrientation() const override { return orientation_; }
    // Follows what Decode allocates: the band, a row of four 16-bit channels (8 bytes a pixel) and
    // a mebibyte on top. A change to the buffers there belongs here too.
    std::size_t Bytes(const QRect&, const QSize&) const override {
        return Planes() * ChunksAcross() * chunkBytes_ + std::size_t(width_) * 8 +
               (std::size_t(1) << 20);
    }

    bool Decode(const QRect& clip, const QSize&, TAreaAverager& averager, int,
                std::string& why) override {
        const std::size_t planes = Planes(), across = ChunksAcross();
        // The chunks lie plane after plane: with 3 planes and 4 tiles across, tile 2 of plane 1 is
        // chunk 1 * 4 + 2 = 6.
        std::vector<uint8_t> band(planes * across * chunkBytes_);
        std::vector<uint16_t> row(std::size_t(width_) * 4);
        // Only the bands the clip needs: strips and tiles are each read on their own.
        const int firstBand = std::max(0, averager.FirstRow() + clip.top()) / bandHeight_;
        // The averager counts rows from the clip's top, so adding that gives rows of the picture.
        // With bands of 64 rows and a first row of 100, reading starts at band 1, row 64.
        const int endRow = std::min(height_, averager.EndRow() + clip.top());
        for (int top = firstBand * bandHeight_; top < endRow; top += bandHeight_) {
            for (std::size_t p = 0; p < planes; ++p)
                for (std::size_t c = 0; c < across; ++c) {
                    uint8_t* into = band.data() + (p * across + c) * chunkBytes_;
                    const tmsize_t got =
                        tiled_ ? TIFFReadEncodedTile(
                                     tiff_,
                                     TIFFComputeTile(tiff_, uint32_t(c) * uint32_t(chunkWidth_),
                                                     uint32_t(top), 0, uint16_t(p)),
                                     into, tmsize_t(chunkBytes_))
                               : TIFFReadEncodedStrip(
                                     tiff_, TIFFComputeStrip(tiff_, uint32_t(top), uint16_t(p)),
                                     into, tmsize_t(chunkBytes_));
                    // Rows of earlier bands are already in the averager by now, so its content is
                    // incomplete when this returns false.
                    if (got < 0) {
                        why = message_.empty() ? "row " + std::to_string(top) + " cannot be read"
                                               : message_;
                        return false;
                    }
                    // A short strip or tile leaves the rest as the file's end left it: black.
                    if (std::size_t(got) < chunkBytes_)
                        std::memset(into + got, 0, chunkBytes_ - std::size_t(got));
                }
            // The last band may reach below the picture; the padding rows of its tiles are left
            // out.
            const int rows = std::min(bandHeight_, height_ - top);
            for (int r = 0; r < rows; ++r) {
                for (std::size_t c = 0; c < across; ++c) {
                    const int x0 = int(c) * chunkWidth_;
                    // Cuts the padding columns off the last tile: with a width of 100 and tiles of
                    // 48, the third starts at 96 and gives 4 pixels.
                    const int n = std::min(chunkWidth_, width_ - x0);
                    // Five is the most that Planes() gives: four inks and an alpha. With samples
                    // side by side only the first is set.
                    const uint8_t* planesAt[5] = {};
                    for (std::size_t p = 0; p < planes && p < 5; ++p)
                        planesAt[p] = band.data() + (p * across + c) * chunkBytes_ +
                                      std::size_t(r) * chunkRowBytes_;
                    Convert(planesAt, n, row.data() + std::size_t(x0) * Channels());
                }
                // Every row of the band is handed over, also those above the clip, whose numbers
                // are then negative: row 64 under a clip top of 100 is -36. The column offset
                // likewise places the full width relative to the clip's left.
                averager.Add(top + r - clip.top(), -clip.left(), width_, row.data(), kind_);
            }
        }
        return true;
    }

  private:
    // Planes beyond the colours and the alpha are never read: RGB with two extra samples of
    // unspecified type takes 3 planes of 5.
    std::size_t Planes() const {
        return planar_ == PLANARCONFIG_SEPARATE ? std::min<std::size_t>(samples_, Used()) : 1;
    }
    // The samples a pixel's colour is made of: its colours and its alpha.
    std::size_t Used() const { return std::size_t(colours_) + (alpha_ != TAlpha::None ? 1 : 0); }
    // Rounded up: a width of 100 in tiles of 48 takes 3. A strip is as wide as the picture, so
    // there it is 1.
    std::size_t ChunksAcross() const {
        return (std::size_t(width_) + std::size_t(chunkWidth_) - 1) / std::size_t(chunkWidth_);
    }
    // Must agree with kind_, by which the averager reads the row: four channels for Cmyk16 and
    // Rgba16, three for Rgb16.
    std::size_t Channels() const { return inks_ || alpha_ != TAlpha::None ? 4 : 3; }

    bool ReadPalette() {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (TIFFGetField(tiff_, TIFFTAG_COLORMAP, &r, &g, &b) != 1 || !r || !g || !b)
            return false;
        // One entry for each value that bits_ can hold, so no index read from the file can fall
        // outside the table.
        const std::size_t n = std::size_t(1) << bits_;
        palette_.resize(3 * n);
        // Old writers stored 8-bit entries: libtiff widens a table with none above 255.
        bool narrow = true;
        for (std::size_t i = 0; i < n; ++i)
            narrow = narrow && r[i] < 256 && g[i] < 256 && b[i] < 256;
        // 257 stretches 8 bits over the full 16: 255 * 257 = 65535.
        const uint16_t scale = narrow ? 257 : 1;
        for (std::size_t i = 0; i < n; ++i) {
            palette_[3 * i] = uint16_t(r[i] * scale);
            palette_[3 * i + 1] = uint16_t(g[i] * scale);
            palette_[3 * i + 2] = uint16_t(b[i] * scale);
        }
        return true;
    }

    // Sample i of a row (counted across its samples), as libtiff left it: bit fields high bit
    // first, wider samples in the host's byte order.
    uint32_t Raw(const uint8_t* row, std::size_t i) const {
        // The wider samples are copied out with memcpy because a row need not be aligned for them.
        switch (bits_) {
            case 8:
                return row[i];
            case 16: {
                uint16_t v;
                std::memcpy(&v, row + 2 * i, 2);
                return v;
            }
            case 32: {
                uint32_t v;
                std::memcpy(&v, row + 4 * i, 4);
                return v;
            }
            case 24: {
                uint8_t b[4] = {};
                std::memcpy(b, row + 3 * i, 3);
                if constexpr (std::endian::native == std::endian::big)
                    return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
                return uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
            }
            default: {
                // Samples may straddle bytes: with 12 bits, sample 1 takes bits 12 to 23, the low
                // half of byte 1 and then all of byte 2. Counting starts at the row's first byte,
                // so the row pointer must be the start of a row.
                const std::size_t bit = i * bits_;
                uint32_t v = 0;
                for (std::size_t k = bit; k < bit + bits_; ++k)
                    v = v << 1 | ((row[k >> 3] >> (7 - (k & 7))) & 1u);
                return v;
            }
        }
    }

    // The sample as 16 bits of its full range.
    uint16_t Level(const uint8_t* row, std::size_t i) const {
        // Floats count 0 as black and 1 as full; what lies outside is clipped by FromUnit.
        if (format_ == SAMPLEFORMAT_IEEEFP) {
            if (bits_ == 16) {
                uint16_t v;
                std::memcpy(&v, row + 2 * i, 2);
                return FromUnit(HalfToFloat(v));
            }
            if (bits_ == 32) {
                float v;
                std::memcpy(&v, row + 4 * i, 4);
                return FromUnit(v);
            }
            double v;
            std::memcpy(&v, row + 8 * i, 8);
            return FromUnit(v);
        }
        const uint64_t v = Raw(row, i);
        if (bits_ == 16)
            return uint16_t(v);
        // Computed in 64 bits, since a 32-bit sample needs the shift by 32 and a product of up to
        // 48 bits. Adding half of top rounds to the nearest: 5 of 15 in 4 bits becomes 21845, and
        // 128 of 255 becomes 32896.
        const uint64_t top = (uint64_t(1) << bits_) - 1;
        return uint16_t((v * 65535 + top / 2) / top);
    }

    // n pixels of a row of one strip or tile, each plane's row given, into 16-bit RGB(A).
    void Convert(const uint8_t* const* planes, int n, uint16_t* out) const {
        const bool separate = planar_ == PLANARCONFIG_SEPARATE;
        const std::size_t step = separate ? 1 : samples_;
        // Finds sample s of pixel x as a row and an index in it. Side by side with 4 samples,
        // sample 1 of pixel 2 is index 9 of the one row; in separate planes it is index 2 of plane
        // 1.
        const auto at = [&](std::size_t x, std::size_t s) {
            return separate ? std::pair(planes[s], x) : std::pair(planes[0], x * step + s);
        };
        const auto level = [&](std::size_t x, std::size_t s) {
            const auto [row, i] = at(x, s);
            return uint32_t(Level(row, i));
        };
        const std::size_t channels = Channels();
        // out moves on in the loop's head, so that the continue in the ink case advances it too.
        for (std::size_t x = 0; x < std::size_t(n); ++x, out += channels) {
            uint32_t r = 0, g = 0, b = 0;
            switch (colour_) {
                case TColour::Rgb:
                    r = level(x, 0), g = level(x, 1), b = level(x, 2);
                    break;
                case TColour::Grey:
                    r = g = b = level(x, 0);
                    break;
                case TColour::GreyInverted:
                    r = g = b = 65535 - level(x, 0);
                    break;
                case TColour::Palette: {
                    const auto [row, i] = at(x, 0);
                    // Raw and not Level: an index must not be stretched to 16 bits.
                    const std::size_t index = Raw(row, i);
                    r = palette_[3 * index], g = palette_[3 * index + 1],
                    b = palette_[3 * index + 2];
                    break;
                }
                case TColour::Cmyk: {
                    // Inks are passed on only without alpha, so the pixel is complete after these
                    // four and the RGB steps below are skipped.
                    if (inks_) {
                        for (std::size_t s = 0; s < 4; ++s)
                            out[s] = uint16_t(level(x, s));
                        continue;
                    }
                    // Each colour is what its ink leaves, dimmed by what black leaves: no cyan and
                    // a black of 32768 give a red of 32767. The largest product, 65535 * 65535,
                    // still fits 32 bits.
                    const uint32_t k = 65535 - level(x, 3);
                    r = (65535 - level(x, 0)) * k / 65535;
                    g = (65535 - level(x, 1)) * k / 65535;
                    b = (65535 - level(x, 2)) * k / 65535;
                    break;
                }
            }
            if (alpha_ != TAlpha::None) {
                // The alpha sample comes right after the colours, so their number is its index.
                const uint32_t a = level(x, std::size_t(colours_));
                // Undoes the multiplication: red 16384 under alpha 32768 becomes 32768. A colour
                // greater than its alpha is held at 65535, and at alpha 0 there is nothing to
                // divide by, so the colours stay as stored.
                if (alpha_ == TAlpha::Premultiplied && a > 0) {
                    r = std::min<uint32_t>(65535, (r * 65535 + a / 2) / a);
                    g = std::min<uint32_t>(65535, (g * 65535 + a / 2) / a);
                    b = std::min<uint32_t>(65535, (b * 65535 + a / 2) / a);
                }
                // Written only when there is an alpha: with three channels, out[3] would already
                // belong to the next pixel.
                out[3] = uint16_t(a);
            }
            out[0] = uint16_t(r), out[1] = uint16_t(g), out[2] = uint16_t(b);
        }
    }

    static int Error(TIFF*, void* self, const char*, const char* format, va_list args) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        auto* decoder = static_cast<TTiffDecoder*>(self);
        // The first message is kept, since later ones tend to follow from it. Returning 1 tells
        // libtiff that the message is dealt with, so its global handler, which prints to stderr,
        // is not called.
        if (decoder->message_.empty())
            decoder->message_ = text;
        return 1;
    }
    // Warnings are dropped, and the 1 keeps them from the global handler too.
    static int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
    static tmsize_t Read(thandle_t self, void* data, tmsize_t size) {
        return tmsize_t(
            static_cast<TTiffDecoder*>(self)->file_.read(static_cast<char*>(data), qint64(size)));
    }
    // The file is opened for reading only, so any attempt to write fails.
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t Seek(thandle_t self, toff_t offset, int whence) {
        QIODevice& file = static_cast<TTiffDecoder*>(self)->file_;
        const qint64 base = whence == SEEK_CUR ? file.pos() : whence == SEEK_END ? file.size() : 0;
        // toff_t is unsigned, so a step backwards arrives as a huge number; the cast makes it
        // negative again. A target before the file's start is refused.
        const qint64 to = base + qint64(offset);
        if (to < 0 || !file.seek(to))
            return toff_t(-1);
        return toff_t(to);
    }
    // TIFFClose ends up here, but the device is the caller's and stays open.
    static int Close(thandle_t) { return 0; }
    static toff_t FileSize(thandle_t self) {
        return toff_t(static_cast<TTiffDecoder*>(self)->file_.size());
    }

    QIODevice& file_;
    TIFF* tiff_ = nullptr;
    int width_ = 0, height_ = 0;
    uint16_t bits_ = 1, samples_ = 1, planar_ = PLANARCONFIG_CONTIG, format_ = SAMPLEFORMAT_UINT;
    TColour colour_ = TColour::Rgb;
    // Samples that make up the colour: 3 for RGB, 1 for grey or a palette index, 4 for inks.
    int colours_ = 3;
    TAlpha alpha_ = TAlpha::None;
    std::vector<uint16_t> palette_;  // r, g, b for each index
    bool tiled_ = false;
    int chunkWidth_ = 0, bandHeight_ = 0;  // a strip's or a tile's
    // Bytes of one row and of the whole of a strip or tile, as libtiff unpacks it.
    std::size_t chunkRowBytes_ = 0, chunkBytes_ = 0;
    TPixels kind_ = TPixels::Rgb16;
    bool inks_ = false;  // CMYK handed over as inks, for its profile
    TOrientation orientation_;
    QColorSpace space_;
    std::string message_;
};

}  // namespace

// There is no parameter for libtiff's words here, so a file that is refused gives the caller only
// a null.
std::unique_ptr<TRowDecoder> OpenTiffRows(QIODevice& file) {
    return Opened<TTiffDecoder>(file);
}

}  // namespace kalvoro
