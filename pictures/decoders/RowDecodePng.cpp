#include "pictures/decoders/RowDecoders.h"

#include <QDebug>
#include <QPointF>
#include <array>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

#include <png.h>

namespace kalvoro {

namespace {

// ---- PNG through libpng ----

// The colour space a cICP chunk names, taken as HEIF's nclx is (HeifImage.cpp): the video
// curves (BT.709, BT.601, BT.2020) and the HDR ones as sRGB's, which photos tagged with them
// are meant to be shown with. Empty for one not read here (YCbCr, narrow range, unknown
// primaries or curves): the chunks below it then say.
std::optional<QColorSpace> CicpSpace(const std::optional<std::array<uint8_t, 4>>& cicp) {
    if (!cicp || (*cicp)[2] != 0 || (*cicp)[3] != 1)
        return std::nullopt;
    struct TPrimaries {
        int Code;
        float White[2], Red[2], Green[2], Blue[2];
    };
    static const TPrimaries primaries[] = {
        {1, {0.3127f, 0.329f}, {0.64f, 0.33f}, {0.3f, 0.6f}, {0.15f, 0.06f}},
        {4, {0.31f, 0.316f}, {0.67f, 0.33f}, {0.21f, 0.71f}, {0.14f, 0.08f}},
        {5, {0.3127f, 0.329f}, {0.64f, 0.33f}, {0.29f, 0.6f}, {0.15f, 0.06f}},
        {6, {0.3127f, 0.329f}, {0.63f, 0.34f}, {0.31f, 0.595f}, {0.155f, 0.07f}},
        {7, {0.3127f, 0.329f}, {0.63f, 0.34f}, {0.31f, 0.595f}, {0.155f, 0.07f}},
        {9, {0.3127f, 0.329f}, {0.708f, 0.292f}, {0.17f, 0.797f}, {0.131f, 0.046f}},
        {11, {0.314f, 0.351f}, {0.68f, 0.32f}, {0.265f, 0.69f}, {0.15f, 0.06f}},
        {12, {0.3127f, 0.329f}, {0.68f, 0.32f}, {0.265f, 0.69f}, {0.15f, 0.06f}},
        {22, {0.3127f, 0.329f}, {0.63f, 0.34f}, {0.295f, 0.605f}, {0.155f, 0.077f}},
    };
    const TPrimaries* p = nullptr;
    for (const TPrimaries& candidate : primaries)
        if (candidate.Code == (*cicp)[0])
            p = &candidate;
    if (p == nullptr)
        return std::nullopt;
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch ((*cicp)[1]) {
        case 1:
        case 6:
        case 13:
        case 14:
        case 15:
        case 16:
        case 18:
            break;
        case 8:
            transfer = QColorSpace::TransferFunction::Linear;
            break;
        case 4:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.2f;
            break;
        case 5:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.8f;
            break;
        default:
            return std::nullopt;
    }
    if (p->Code == 1 && transfer == QColorSpace::TransferFunction::SRgb)
        return QColorSpace(QColorSpace::SRgb);
    return QColorSpace(QPointF(p->White[0], p->White[1]), QPointF(p->Red[0], p->Red[1]),
                       QPointF(p->Green[0], p->Green[1]), QPointF(p->Blue[0], p->Blue[1]), transfer,
                       gamma);
}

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
        // As PNG's third edition ranks them: cICP, then iCCP, then sRGB, then gAMA and cHRM.
        if (const std::optional<QColorSpace> cicp = CicpSpace(cicp_)) {
            space_ = *cicp;
        } else if (!profile_.empty()) {
            icc_ = IccLight(profile_, grey_ ? TIccPixels::Grey : TIccPixels::Rgb, kind_);
        } else if (srgb_) {
            space_ = QColorSpace(QColorSpace::SRgb);
        } else if (gamma_ > 0) {
            if (chrm_)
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
#ifndef PNG_cICP_SUPPORTED
        // This libpng does not know cICP: kept as an unknown chunk, read below.
        static const png_byte cicp[5] = {'c', 'I', 'C', 'P', '\0'};
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_ALWAYS, cicp, 1);
#endif
        png_read_info(png_, info_);
#ifdef PNG_cICP_SUPPORTED
        png_byte primaries = 0, transfer = 0, matrix = 0, full = 0;
        if (png_get_cICP(png_, info_, &primaries, &transfer, &matrix, &full) != 0)
            cicp_ = std::array<uint8_t, 4>{primaries, transfer, matrix, full};
#else
        png_unknown_chunkp chunks = nullptr;
        for (int i = 0, n = png_get_unknown_chunks(png_, info_, &chunks); i < n; ++i)
            if (std::memcmp(chunks[i].name, "cICP", 4) == 0 && chunks[i].size == 4)
                cicp_ = std::array<uint8_t, 4>{chunks[i].data[0], chunks[i].data[1],
                                               chunks[i].data[2], chunks[i].data[3]};
#endif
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
            profile_.assign(profile, profile + length);
        double gamma = 0;
        if (png_get_gAMA(png_, info_, &gamma) != 0)
            gamma_ = gamma;
        chrm_ = png_get_cHRM(png_, info_, &c_[0], &c_[1], &c_[2], &c_[3], &c_[4], &c_[5], &c_[6],
                             &c_[7]) != 0;
        if (png_get_valid(png_, info_, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png_);
        if (depth < 8)
            png_set_expand(png_);
        grey_ = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA;
        if (grey_)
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
    std::vector<uint8_t> profile_;
    std::optional<std::array<uint8_t, 4>> cicp_;  // primaries, transfer, matrix, full range
    bool grey_ = false;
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
