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
        return 3 * rowBytes_ + std::size_t(width_) * 4 + (interlaced_ ? ImageBytes() : 0) +
               (std::size_t(1) << 20);
    }

    bool Decode(const QRect& clip, const QSize&, TAreaAverager& averager, int,
                std::string& why) override {
        std::vector<uint8_t> row(rowBytes_), mapped(palette_ ? std::size_t(width_) * 4 : 0);
        // An interlaced image's passes fill the whole image before its first row is whole.
        std::vector<uint8_t> image(interlaced_ ? ImageBytes() : 0);
        rowData_ = row.data();
        mapped_ = mapped.data();
        image_ = image.data();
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
        // Palettes are looked up here, not expanded by libpng, which tells of indices past the
        // palette only to a reader that keeps them. Neither these nor interlaced files go to
        // Qt's reader, whose libpng prints its errors on stderr.
        interlaced_ = interlace != PNG_INTERLACE_NONE;
        palette_ = type == PNG_COLOR_TYPE_PALETTE;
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
        if (palette_) {
            ReadPalette();
            if (depth < 8)
                png_set_packing(png_);
        } else {
            if (png_get_valid(png_, info_, PNG_INFO_tRNS))
                png_set_tRNS_to_alpha(png_);
            if (depth < 8)
                png_set_expand(png_);
        }
        grey_ = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA;
        if (grey_)
            png_set_gray_to_rgb(png_);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (depth == 16)
            png_set_swap(png_);
#endif
        passes_ = interlaced_ ? png_set_interlace_handling(png_) : 1;
        png_read_update_info(png_, info_);
        const int channels = png_get_channels(png_, info_);
        const int bits = png_get_bit_depth(png_, info_);
        if (palette_) {
            if (channels != 1 || bits != 8)
                return false;
            kind_ = transparent_ ? TPixels::Rgba8 : TPixels::Rgb8;
        } else {
            if ((channels != 3 && channels != 4) || (bits != 8 && bits != 16))
                return false;
            kind_ = bits == 8 ? (channels == 3 ? TPixels::Rgb8 : TPixels::Rgba8)
                              : (channels == 3 ? TPixels::Rgb16 : TPixels::Rgba16);
        }
        rowBytes_ = png_get_rowbytes(png_, info_);
        return width_ > 0 && height_ > 0;
    }

    std::size_t ImageBytes() const {
        return rowBytes_ * std::size_t(height_);
    }

    // The palette as RGB(A), 256 entries: an index past the file's palette is black.
    void ReadPalette() {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png_, info_, &colours, &count);
        colours_ = count;
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (png_get_valid(png_, info_, PNG_INFO_tRNS))
            png_get_tRNS(png_, info_, &alpha, &alphas, nullptr);
        transparent_ = alpha != nullptr && alphas > 0;
        const int channels = transparent_ ? 4 : 3;
        table_.fill(0);
        for (int i = 0; i < 256; ++i) {
            uint8_t* entry = table_.data() + channels * i;
            if (i < count)
                entry[0] = colours[i].red, entry[1] = colours[i].green, entry[2] = colours[i].blue;
            if (transparent_)
                entry[3] = i < alphas ? alpha[i] : 255;
        }
    }

    void Emit(png_uint_32 y, const uint8_t* row) {
        if (palette_) {
            const std::size_t channels = transparent_ ? 4 : 3;
            for (png_uint_32 x = 0; x < width_; ++x) {
                past_ = past_ || row[x] >= colours_;
                std::memcpy(mapped_ + x * channels, table_.data() + row[x] * channels, channels);
            }
            row = mapped_;
        }
        averager_->Add(int(y) - clip_.top(), -clip_.left(), int(width_), row, kind_);
    }

    // Every row is read, those outside the clip too, so that damage anywhere is found.
    bool ReadRows() {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        if (interlaced_) {
            for (int pass = 0; pass < passes_; ++pass)
                for (png_uint_32 y = 0; y < height_; ++y)
                    png_read_row(png_, image_ + y * rowBytes_, nullptr);
            for (png_uint_32 y = 0; y < height_; ++y)
                Emit(y, image_ + y * rowBytes_);
        } else {
            for (png_uint_32 y = 0; y < height_; ++y) {
                png_read_row(png_, rowData_, nullptr);
                Emit(y, rowData_);
            }
        }
        // To its end, as Qt's reader reads it: libpng tells of palette indices past the
        // palette, and of a damaged end, only here.
        png_read_end(png_, nullptr);
        // libpng tells of it itself only when it transforms the rows.
        if (past_) {
            message_ = "a pixel's palette index is past the palette's " + std::to_string(colours_) +
                       " colours";
            return false;
        }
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
    uint8_t* mapped_ = nullptr;
    uint8_t* image_ = nullptr;
    bool interlaced_ = false, palette_ = false, transparent_ = false;
    int passes_ = 1;
    int colours_ = 0;
    bool past_ = false;  // an index past the palette seen
    std::array<uint8_t, 256 * 4> table_{};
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
