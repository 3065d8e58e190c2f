#include "pictures/decoders/Loading.h"

#include <algorithm>
#include <cmath>

#include "pictures/Averager.h"
#include "pictures/decoders/CodecPlatform.h"
#include "pictures/decoders/QtDecoded.h"

namespace kalvoro {

namespace {

std::string Megabytes(std::size_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
}

// Whether a decoder's warning says nothing about the pixels: bytes left between two markers by
// many cameras (libjpeg), a palette's transparency put before the palette (libpng ignores it,
// as browsers do), a profile's illuminant other than D50 (libpng keeps the profile, and it is
// applied: its white is the media white point's, not the header's), libtiff's warnings (unknown
// tags and the like).
bool Harmless(const TDecodeWarning& w) {
    return w.Text.find("extraneous bytes before marker") != std::string::npos ||
           w.Text.find("tRNS: out of place") != std::string::npos ||
           w.Text.find("PCS illuminant is not D50") != std::string::npos ||
           (w.Category == "tiff" && !w.Error);
}

// Whether it is about the colour profile, which is then ignored while the pixels are used.
bool AboutTheProfile(const TDecodeWarning& w) {
    if (w.Category.rfind("qt.gui.icc", 0) == 0)
        return true;
    for (const char* chunk : {"iCCP", "cHRM", "gAMA", "sRGB", "ICC"})
        if (w.Text.find(chunk) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TDecodeBudget& Budget() {
    static TDecodeBudget budget;
    return budget;
}

TMessage Corrupt(const std::string& format, const std::string& details) {
    if (details.empty())
        return Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image is truncated or corrupt"), format);
    return Why(QT_TRANSLATE_NOOP("Pictures", "the %1 image is truncated or corrupt (%2)"), format,
               details);
}

[[noreturn]] void RefuseSize(const std::string& path, int width, int height, std::size_t need) {
    Refuse(path, Why(QT_TRANSLATE_NOOP("Pictures",
                                       "decoding its %1 x %2 pixels would take %3 MB, "
                                       "more than the %4 MB allowed"),
                     std::to_string(width), std::to_string(height), Megabytes(need),
                     Megabytes(kMaxDecodeBytes)));
}

TPicture Fitted(const QImage& image, double x, double y, double w, double h,
                const TPlacement& place, int tw, int th, const TLinearLight* profile) {
    const double sx = std::max(0.0, x), sy = std::max(0.0, y);
    return Placed(AreaAverage(image, sx, sy, std::min(w, image.width() - sx),
                              std::min(h, image.height() - sy), place.Width, place.Height, profile),
                  place, tw, th);
}

QRect ClipOf(const TPlacement& place, const QSize& stored) {
    const int x0 = static_cast<int>(std::floor(place.X)),
              y0 = static_cast<int>(std::floor(place.Y));
    const QRect clip(x0, y0, static_cast<int>(std::ceil(place.X + place.W)) - x0,
                     static_cast<int>(std::ceil(place.Y + place.H)) - y0);
    return clip & QRect(QPoint(0, 0), stored);
}

TJudged Judged(const TDecodeGuard& guard) {
    TJudged j;
    for (const TDecodeWarning& w : guard.Warnings()) {
        if (Harmless(w))
            continue;
        std::string& into = AboutTheProfile(w) ? j.Profile : j.Damage;
        into += (into.empty() ? "" : "; ") + w.Text;
    }
    return j;
}

TMessage ProfileIgnoredText(const std::string& path, const std::string& profile) {
    return Why(QT_TRANSLATE_NOOP("Pictures",
                                 "Image \"%1\": its colour profile is broken and was ignored (%2)"),
               path, profile);
}

// For a picture decoded without Qt's reader: damage refuses it; a broken profile was already
// left out by the decoder, and the person is told.
void JudgeWarnings(const TDecodeGuard& guard, const std::string& path,
                   const std::string& formatName, TMessage& warning) {
    const TJudged j = Judged(guard);
    if (!j.Damage.empty())
        Refuse(path, Corrupt(formatName, j.Damage));
    if (!j.Profile.empty())
        warning = ProfileIgnoredText(path, j.Profile);
}

TFileBytes::TFileBytes(QFile& file) : file_(file) {
    const qint64 size = file.size();
    if (size > 0) {
        if (uchar* mapped = file.map(0, size)) {
            mapped_ = mapped;
            Bytes = {mapped, std::size_t(size)};
            return;
        }
        copy_ = file.readAll();
        file.seek(0);
        Bytes = {reinterpret_cast<const uint8_t*>(copy_.constData()), std::size_t(copy_.size())};
    }
}

void TFileBytes::Release() {
    if (mapped_ != nullptr)
        file_.unmap(mapped_);
    mapped_ = nullptr;
    copy_.clear();
    Bytes = {};
}

}  // namespace kalvoro
