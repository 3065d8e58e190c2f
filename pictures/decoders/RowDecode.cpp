/*
 * Builds the tables and matrix that take a colour space's pixels to linear light, and picks the
 * row decoder for a file. LinearLightOf answers from a small cache shared by all threads and has
 * MakeLight fill it, which reads the matrix out of the ICC profile and samples the curves through
 * Qt. OpenRowDecoder first vets a PNG's header, then rewinds the file and hands it to the opener
 * for its format. When it returns null the file stands at its start again, unless the PNG header
 * was refused.
 */
#include "pictures/decoders/RowDecode.h"

#include <QColorTransform>
#include <QImage>
#include <QRgba64>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "pictures/Colour.h"
#include "pictures/decoders/PngHeader.h"
#include "pictures/decoders/RowDecoders.h"
#include "pictures/decoders/XyzMatrix.h"

namespace kalvoro {

// ---- Linear light ----

namespace {

// The caller makes sure that four bytes are there. Going through uint8_t keeps a byte above 127
// from being sign-extended over the others.
uint32_t Be32(const QByteArray& b, qsizetype at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// The columns rXYZ, gXYZ, bXYZ of a matrix-and-curves ICC profile (in its D50 connection
// space), as Qt too converts through them.
std::optional<TMatrix> IccToXyz(const QByteArray& icc) {
    // The 128-byte header and the 4-byte tag count must be there before the count is read.
    if (icc.size() < 132)
        return std::nullopt;
    const uint32_t count = Be32(icc, 128);
    TMatrix m{};
    int found = 0;
    // The count is the file's own claim, so the size is tested too: an entry (signature, offset
    // and length, 12 bytes) must lie wholly inside the profile.
    for (uint32_t t = 0; t < count && 132 + 12 * qsizetype(t) + 12 <= icc.size(); ++t) {
        const qsizetype entry = 132 + 12 * qsizetype(t);
        const QByteArray sig = icc.mid(entry, 4);
        const int column = sig == "rXYZ" ? 0 : sig == "gXYZ" ? 1 : sig == "bXYZ" ? 2 : -1;
        if (column < 0)
            continue;
        const qsizetype at = Be32(icc, entry + 4);
        if (at < 0 || at + 20 > icc.size() || icc.mid(at, 4) != "XYZ ")
            return std::nullopt;
        // After 8 bytes of type and padding come three signed 16.16 numbers: 0x00018000 gives 1.5.
        // X, Y and Z go down the column of their primary in a row-major matrix.
        for (int k = 0; k < 3; ++k)
            m[std::size_t(k * 3 + column)] = int32_t(Be32(icc, at + 8 + 4 * k)) / 65536.0;
        ++found;
    }
    if (found != 3)
        return std::nullopt;
    return m;
}

struct TCachedLight {
    QColorSpace Space;
    std::optional<TLinearLight> Light;
};

// Photos of one camera share their profile: made once each.
std::optional<TLinearLight> MakeLight(const QColorSpace& space) {
    const QColorSpace linear = space.withTransferFunction(QColorSpace::TransferFunction::Linear);
    const std::optional<TMatrix> source = IccToXyz(space.iccProfile());
    // Read from a profile as well, so that both matrices lead to the same D50 space.
    const std::optional<TMatrix> srgb = IccToXyz(QColorSpace(QColorSpace::SRgb).iccProfile());
    const std::optional<std::array<float, 9>> toSrgb = ToSrgbMatrix(source, srgb);
    if (!linear.isValid() || !toSrgb)
        return std::nullopt;
    const std::array<float, 9>& matrix = *toSrgb;
    // The curves, by Qt: every 16-bit grey through the space's own transfer to linear.
    QImage greys(256, 256, QImage::Format_RGBA64);
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(greys.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            // Each 16-bit value occurs once: pixel x = 2, y = 1 holds 258, which is also its index
            // in the tables below.
            const auto v = quint16(y * 256 + x);
            line[x] = QRgba64::fromRgba64(v, v, v, 65535);
        }
    }
    greys.applyColorTransform(space.transformationToColorSpace(linear));
    // Red's table, then green's, then blue's. The result points into this vector and carries its
    // shared pointer along, so the vector must not be resized.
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
    const float* t = tables->data();
    return TLinearLight{{t, t + 65536, t + 2 * 65536}, matrix, tables, nullptr};
}

}  // namespace

std::optional<TLinearLight> LinearLightOf(const QColorSpace& space) {
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return SrgbLight();
    static std::mutex mutex;
    static std::vector<TCachedLight> cache;
    // Held while a light is made too, so that threads asking for the same space at once make it
    // once.
    const std::lock_guard lock(mutex);
    for (const TCachedLight& c : cache)
        if (c.Space == space)
            return c.Light;
    // At eight entries the one made first goes, however recently it was used.
    if (cache.size() >= 8)
        cache.erase(cache.begin());
    // An empty result is kept as well, so a space without matrix and curves is not tried again.
    cache.push_back({space, MakeLight(space)});
    return cache.back().Light;
}

QSize TRowDecoder::DecodedSize(const QRect& clip, int, int) const {
    return clip.size();
}

QRect TRowDecoder::Aligned(const QRect& clip) const {
    return clip;
}

namespace {

// A PNG whose header libpng would refuse, refused here in its words before either reader sees it.
bool HeaderRefused(QIODevice& file, const QByteArray& format, std::string& broken) {
    if (format != "png")
        return false;
    // Peeking leaves the position at the start; a short file just gives fewer bytes.
    file.seek(0);
    const QByteArray head = file.peek(64);
    broken = PngHeaderFault(std::span(reinterpret_cast<const std::uint8_t*>(head.constData()),
                                      std::size_t(head.size())));
    return !broken.empty();
}

}  // namespace

#ifdef KALVORO_WITH_ROW_DECODE

std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice& file, const QByteArray& format,
                                            std::string& broken) {
    if (HeaderRefused(file, format, broken))
        return nullptr;
    file.seek(0);
    std::unique_ptr<TRowDecoder> decoder;
    if (format == "png")
        decoder = OpenPngRows(file, broken);
    else if (format == "tiff")
        decoder = OpenTiffRows(file);
    else if (format == "webp")
        decoder = OpenWebpRows(file);
    // The opener may have read part of the file, and the next reader needs it from the start.
    if (decoder == nullptr)
        file.seek(0);
    return decoder;
}

#else

std::unique_ptr<TRowDecoder> OpenRowDecoder(QIODevice& file, const QByteArray& format,
                                            std::string& broken) {
    // The result is null either way; the call is for the words it leaves in broken.
    HeaderRefused(file, format, broken);
    file.seek(0);
    return nullptr;
}

#endif

}  // namespace kalvoro
