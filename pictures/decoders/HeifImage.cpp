#include "pictures/decoders/HeifImage.h"

#include <libheif/heif.h>

#include <QColorSpace>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kalvoro {

namespace {

// A side longer than this is refused by libheif itself before anything is decoded; the decode
// budget refuses smaller images whose pixels would still take too much.
constexpr int kMaxSide = 16384;

bool Failed(const heif_error& e) {
    return e.code != heif_error_Ok;
}

// libheif's words as a person reads them: later versions end some with a newline.
std::string Why(const heif_error& e) {
    std::string why = e.message != nullptr ? e.message : "";
    while (!why.empty() && static_cast<unsigned char>(why.back()) <= ' ')
        why.pop_back();
    return why.empty() ? "libheif error " + std::to_string(e.code) : why;
}

// A file cut short shows at the first read (libheif 1.15) or only when the cut data is decoded
// (1.23, "Unexpected end of file"): both are the file's end, not a fault of the coding.
EHeifError::TKind DecodeFailure(const heif_error& e) {
    if (e.subcode == heif_suberror_Security_limit_exceeded)
        return EHeifError::Limit;
    return e.subcode == heif_suberror_End_of_data ? EHeifError::Truncated : EHeifError::Undecodable;
}

// Reading the boxes: a failure is the file's structure, or one of libheif's limits.
EHeifError::TKind ReadFailure(const heif_error& e) {
    return e.subcode == heif_suberror_Security_limit_exceeded ? EHeifError::Limit
                                                              : EHeifError::Truncated;
}

// The file through libheif's reader: only the boxes and the chosen image's data are read.
int64_t Position(void* file) {
    return static_cast<QFile*>(file)->pos();
}
int Read(void* data, size_t size, void* file) {
    auto* f = static_cast<QFile*>(file);
    return f->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
}
int Seek(int64_t position, void* file) {
    return static_cast<QFile*>(file)->seek(position) ? 0 : 1;
}
heif_reader_grow_status WaitForSize(int64_t size, void* file) {
    return size <= static_cast<QFile*>(file)->size() ? heif_reader_grow_status_size_reached
                                                     : heif_reader_grow_status_size_beyond_eof;
}
// Version 1 of the reader, field by field: later libheif versions add fields (1.23's range
// requests and their error text) that a reader of version 1 leaves empty.
const heif_reader& Reader() {
    static const heif_reader reader = [] {
        heif_reader r{};
        r.reader_api_version = 1;
        r.get_position = &Position;
        r.read = &Read;
        r.seek = &Seek;
        r.wait_for_file_size = &WaitForSize;
        return r;
    }();
    return reader;
}

struct THandle {
    heif_image_handle* Handle = nullptr;
    ~THandle() {
        if (Handle != nullptr)
            heif_image_handle_release(Handle);
    }
};

// The nclx description as a Qt colour space; invalid (nothing to convert) for sRGB.
QColorSpace FromNclx(const heif_color_profile_nclx& n) {
    const bool srgbPrimaries = n.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               n.color_primaries == heif_color_primaries_unspecified;
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (n.transfer_characteristics) {
        case heif_transfer_characteristic_linear:
            transfer = QColorSpace::TransferFunction::Linear;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.2f;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.8f;
            break;
        default:
            // sRGB, and the video curves (BT.709, BT.601, BT.2020) that photos tagged with
            // them are meant to be shown with; HDR curves (PQ, HLG) are taken the same way.
            break;
    }
    if (srgbPrimaries && transfer == QColorSpace::TransferFunction::SRgb)
        return {};
    if (srgbPrimaries)
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    return QColorSpace(QPointF(n.color_primary_white_x, n.color_primary_white_y),
                       QPointF(n.color_primary_red_x, n.color_primary_red_y),
                       QPointF(n.color_primary_green_x, n.color_primary_green_y),
                       QPointF(n.color_primary_blue_x, n.color_primary_blue_y), transfer, gamma);
}

QColorSpace ColourSpace(const heif_image_handle* handle, const heif_image* image) {
    if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle); size > 0) {
        QByteArray icc(qsizetype(size), '\0');
        if (!Failed(heif_image_handle_get_raw_color_profile(handle, icc.data())))
            return QColorSpace::fromIccProfile(icc);
    }
    heif_color_profile_nclx* nclx = nullptr;
    // The handle's colr box first; AVIF may carry it only in the coded stream.
    if (Failed(heif_image_handle_get_nclx_color_profile(handle, &nclx)) &&
        Failed(heif_image_get_nclx_color_profile(image, &nclx)))
        return {};
    const QColorSpace space = FromNclx(*nclx);
    heif_nclx_color_profile_free(nclx);
    return space;
}

}  // namespace

std::string HeifFormat(const QByteArray& head) {
    if (head.mid(4, 4) != "ftyp")
        return {};
    // The major brand, then the compatible ones, within the file type box; after the compact
    // layout's major brand (mif3), the minor version is the file's own brand.
    const qsizetype end = std::min<qsizetype>(
        head.size(), qsizetype(uint8_t(head[2])) << 8 | qsizetype(uint8_t(head[3])));
    const qsizetype step = head.mid(8, 4) == "mif3" ? 4 : 8;
    std::string found;
    for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? step : 4) {
        const QByteArray brand = head.mid(at, 4);
        if (brand == "avif" || brand == "avis")
            return "AVIF";
        for (const char* heic : {"heic", "heix", "hevc", "hevx", "heim", "heis"})
            if (brand == heic)
                found = "HEIC";
        if (found.empty() &&
            (brand == "mif1" || brand == "mif2" || brand == "mif3" || brand == "msf1"))
            found = "HEIF";
    }
    return found == "HEIF" ? "HEIC" : found;
}

THeifFile::THeifFile(QFile& file, const std::string& format) : format_(format) {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        heif_init(nullptr);
#ifdef __GLIBC__
        // glibc raises its mmap threshold to the size of each large block freed, after which
        // the 12-MB planes of a full decode come from, and stay in, each thread's arena: 72
        // photos without a thumbnail peaked at 976 MB. A fixed threshold gives them back.
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    });
    const heif_compression_format coding =
        format == "AVIF" ? heif_compression_AV1 : heif_compression_HEVC;
    if (!heif_have_decoder_for_format(coding))
        throw EHeifError(Msg("Pictures",
                             QT_TRANSLATE_NOOP("Pictures",
                                               "%1 images cannot be read on this "
                                               "system (libheif has no %2 decoder)"),
                             format, format == "AVIF" ? "AV1" : "HEVC"),
                         EHeifError::Unsupported);
    context_ = heif_context_alloc();
    heif_context_set_maximum_image_size_limit(context_, kMaxSide);
    file.seek(0);
    if (const heif_error e = heif_context_read_from_reader(context_, &Reader(), &file, nullptr);
        Failed(e)) {
        // The message lives in the context.
        const std::string why = Why(e);
        heif_context_free(context_);
        throw EHeifError(why, ReadFailure(e));
    }
    if (const heif_error e = heif_context_get_primary_image_handle(context_, &primary_);
        Failed(e)) {
        // The message lives in the context.
        const std::string why = Why(e);
        heif_context_free(context_);
        throw EHeifError(why, ReadFailure(e));
    }
    width_ = heif_image_handle_get_width(primary_);
    height_ = heif_image_handle_get_height(primary_);
    if (width_ <= 0 || height_ <= 0) {
        heif_image_handle_release(primary_);
        heif_context_free(context_);
        throw EHeifError(Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "the image has no pixels")),
                         EHeifError::Truncated);
    }
}

THeifFile::~THeifFile() {
    heif_image_handle_release(primary_);
    heif_context_free(context_);
}

std::size_t THeifFile::PeakBytes(const heif_image_handle* handle) {
    const std::size_t pixels = std::size_t(heif_image_handle_get_width(handle)) *
                               std::size_t(heif_image_handle_get_height(handle));
    const std::size_t sample = heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ? 2 : 1;
    const std::size_t planes = heif_image_handle_has_alpha_channel(handle) ? 4 : 3;
    // The decoded planes (full-size chroma at worst) and the interleaved RGBA made of them.
    return pixels * (planes * sample + 4);
}

THeifFile::TChoice THeifFile::Choose(double w, double h, int minWidth, int minHeight) const {
    TChoice best{width_, height_, false, 0, PeakBytes(primary_)};
    const int count = heif_image_handle_get_number_of_thumbnails(primary_);
    std::vector<heif_item_id> ids(std::size_t(std::max(count, 0)));
    if (count > 0)
        heif_image_handle_get_list_of_thumbnail_IDs(primary_, ids.data(), count);
    for (const heif_item_id id : ids) {
        THandle thumb;
        if (Failed(heif_image_handle_get_thumbnail(primary_, id, &thumb.Handle)))
            continue;
        const int tw = heif_image_handle_get_width(thumb.Handle);
        const int th = heif_image_handle_get_height(thumb.Handle);
        // The same proportions, to within a pixel of the thumbnail, and turned the same way.
        const bool proportional = std::abs(double(tw) * height_ / width_ - th) <= 1 &&
                                  std::abs(double(th) * width_ / height_ - tw) <= 1;
        const bool enough = w * tw / width_ >= minWidth && h * th / height_ >= minHeight;
        // A "thumbnail" of more than half the image's sides saves less than three quarters of
        // the decode, and is in files where it shows another, larger picture than thumbnails
        // do: the image itself is decoded instead.
        const bool small = 2 * tw <= width_ && 2 * th <= height_;
        if (proportional && enough && small && tw > 0 && th > 0 && tw < best.Width)
            best = {tw, th, true, id, PeakBytes(thumb.Handle)};
    }
    return best;
}

QImage THeifFile::Decode(const TChoice& choice, int threads) const {
    THandle thumb;
    const heif_image_handle* handle = primary_;
    if (choice.Thumbnail) {
        if (const heif_error e =
                heif_image_handle_get_thumbnail(primary_, choice.Id, &thumb.Handle);
            Failed(e))
            throw EHeifError(Why(e), EHeifError::Truncated);
        handle = thumb.Handle;
    }
    // Tiles of a grid are decoded on this many threads; none beyond the caller's when 1.
    heif_context_set_max_decoding_threads(context_, threads > 1 ? threads : 0);
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    options->strict_decoding = 1;
    heif_image* image = nullptr;
    const heif_error e = heif_decode_image(
        handle, &image, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
    heif_decoding_options_free(options);
    if (Failed(e))
        throw EHeifError(Why(e), DecodeFailure(e));
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = heif_image_get_primary_width(image), h = heif_image_get_primary_height(image);
    // libheif 1.15.1 (Debian 12) gives a handle the size of its ispe turned by an irot listed
    // before it and not by one listed after, as phones list them; the image it decodes is turned
    // all the same. A quarter-turned size is taken (the loader places it anew); this can go with
    // libheif 1.15 (1.23.7 turns the handle's size whatever the order).
    const bool turned = w == choice.Height && h == choice.Width;
    if (pixels == nullptr || !((w == choice.Width && h == choice.Height) || turned)) {
        heif_image_release(image);
        throw EHeifError(Msg("Pictures", QT_TRANSLATE_NOOP("Pictures",
                                                           "the decoded image is not "
                                                           "the size its header gives")),
                         EHeifError::WrongSize);
    }
    // The pixels stay libheif's: the image releases them when its last copy goes. libheif
    // hands premultiplied colours back as they are coded; the handle's 'prem' reference says so
    // also where the decoded image does not (alpha in a grid's tiles), and Qt undoes it before
    // the averaging, which composites.
    const bool premultiplied = heif_image_is_premultiplied_alpha(image) ||
                               heif_image_handle_is_premultiplied_alpha(handle);
    const QImage::Format format = !alpha          ? QImage::Format_RGB888
                                  : premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                  : QImage::Format_RGBA8888;
    QImage result(
        pixels, w, h, stride, format,
        [](void* i) { heif_image_release(static_cast<heif_image*>(i)); }, image);
    const QColorSpace space = ColourSpace(handle, image);
    if (space.isValid())
        result.setColorSpace(space);
    return result;
}

namespace {

THeifFile* OpenHeif(QFile& file, const std::string& format) {
    return new THeifFile(file, format);
}
void CloseHeif(THeifFile* heif) {
    delete heif;
}
THeifFile::TChoice ChooseHeif(const THeifFile& heif, double w, double h, int minWidth,
                              int minHeight) {
    return heif.Choose(w, h, minWidth, minHeight);
}
QImage DecodeHeif(const THeifFile& heif, const THeifFile::TChoice& choice, int threads) {
    return heif.Decode(choice, threads);
}

}  // namespace

const THeifCalls& LinkedHeifCalls() {
    static const THeifCalls calls{&HeifFormat, &OpenHeif, &CloseHeif, &ChooseHeif, &DecodeHeif};
    return calls;
}

}  // namespace kalvoro
