#include "pictures/ImageCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif
#endif

#include "file/ShownName.h"
#include "pictures/Colour.h"
#include "pictures/Geometry.h"
#include "qtimage/QtPicture.h"
#ifdef KALVORO_WITH_HEIF
#include "pictures/qt/HeifImage.h"
#endif

namespace kalvoro {

namespace {

// A refusal of one image; the message is complete.
struct TRefusal {
    std::string Message;
};

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw TRefusal{"Cannot read image \"" + ShownName(path) + "\": " + why};
}

// ---- Opening: a regular file only, whatever bytes its name holds ----

#ifdef _WIN32

std::unique_ptr<QFile> OpenImage(const std::string& path) {
    const QString name = QString::fromUtf8(path.data(), qsizetype(path.size()));
    const QFileInfo info(name);
    if (!info.exists())
        Refuse(path, "No such file");
    if (!info.isFile())
        Refuse(path, "it is not a regular file");
    auto file = std::make_unique<QFile>(name);
    if (!file->open(QIODevice::ReadOnly))
        Refuse(path, file->errorString().toStdString());
    return file;
}

#else

// Opened without waiting, so that a FIFO or a device cannot hang the command, and checked to be
// a regular file before anything is read. The name's bytes go to the system unchanged.
std::unique_ptr<QFile> OpenImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Refuse(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Refuse(path, S_ISDIR(st.st_mode)    ? "it is a folder, not a file"
                     : S_ISFIFO(st.st_mode) ? "it is a pipe, not a regular file"
                                            : "it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Refuse(path, file->errorString().toStdString());
    }
    return file;
}

#endif

// ---- Formats ----

// The name of the format the first bytes show, for formats worth naming when the system
// cannot read them; empty when not recognised.
std::string FormatByContent(const QByteArray& head) {
    const auto at = [&head](int offset, const char* text) {
        return head.mid(offset, qsizetype(std::strlen(text))) == QByteArray(text);
    };
    if (at(0, "\xFF\xD8\xFF"))
        return "JPEG";
    if (at(0, "\x89PNG"))
        return "PNG";
    if (at(0, "GIF8"))
        return "GIF";
    if (at(0, "BM"))
        return "BMP";
    if (at(0, "RIFF") && at(8, "WEBP"))
        return "WebP";
    if (at(0, "II*") || at(0, "MM"))
        return "TIFF";
    if (at(4, "ftyp")) {
        for (const char* brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
            if (at(8, brand))
                return "HEIC";
        if (at(8, "avif") || at(8, "avis"))
            return "AVIF";
    }
    if (at(0, "\xFF\x0A") || at(4, "JXL "))
        return "JPEG XL";
    if (at(0, "8BPS"))
        return "Photoshop";
    return {};
}

// ---- JPEG header: what libjpeg holds in memory besides the picture ----

// The bytes of DCT coefficients a progressive JPEG keeps for the whole image, 0 for a
// sequential one (which decodes a row of blocks at a time).
std::size_t ProgressiveCoefficientBytes(QIODevice& device) {
    const QByteArray head = device.peek(1 << 20);
    const auto byte = [&head](qsizetype i) { return static_cast<uint8_t>(head[i]); };
    for (qsizetype i = 2; i + 9 < head.size();) {
        if (byte(i) != 0xFF) {
            ++i;
            continue;
        }
        const uint8_t marker = byte(i + 1);
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += marker == 0xFF ? 1 : 2;
            continue;
        }
        const std::size_t length = std::size_t(byte(i + 2)) << 8 | byte(i + 3);
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!sof) {
            i += 2 + qsizetype(length);
            continue;
        }
        const bool progressive =
            marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        const std::size_t h = std::size_t(byte(i + 5)) << 8 | byte(i + 6);
        const std::size_t w = std::size_t(byte(i + 7)) << 8 | byte(i + 8);
        const int components = byte(i + 9);
        if (!progressive || i + 10 + 3 * components > head.size())
            return 0;
        int hMax = 1, vMax = 1;
        for (int c = 0; c < components; ++c) {
            hMax = std::max(hMax, byte(i + 11 + 3 * c) >> 4);
            vMax = std::max(vMax, byte(i + 11 + 3 * c) & 15);
        }
        std::size_t bytes = 0;
        for (int c = 0; c < components; ++c) {
            const int hs = byte(i + 11 + 3 * c) >> 4, vs = byte(i + 11 + 3 * c) & 15;
            const std::size_t bw = (w * std::size_t(hs) / std::size_t(hMax) + 7) / 8;
            const std::size_t bh = (h * std::size_t(vs) / std::size_t(vMax) + 7) / 8;
            bytes += (bw + 1) * (bh + 1) * 64 * 2;
        }
        return bytes;
    }
    return 0;
}

// ---- Formats whose decoders take a short file without a word ----

// False when the file ends before its own header says it does: a GIF without its trailer, a
// BMP shorter than its pixel rows or its compressed data. Qt shows what arrived and says nothing.
bool Whole(const std::string& format, QFile& file) {
    const qint64 size = file.size();
    const auto bytesAt = [&file](qint64 at, int n) {
        file.seek(at);
        QByteArray bytes = file.read(n);
        file.seek(0);
        return bytes;
    };
    if (format == "GIF")
        return bytesAt(size - 1, 1) == QByteArray(1, ';');
    if (format != "BMP")
        return true;
    const QByteArray head = bytesAt(0, 54);
    if (head.size() < 54)
        return false;
    const auto u32 = [&head](int at) {
        return uint32_t(uint8_t(head[at])) | uint32_t(uint8_t(head[at + 1])) << 8 |
               uint32_t(uint8_t(head[at + 2])) << 16 | uint32_t(uint8_t(head[at + 3])) << 24;
    };
    if (u32(14) < 40)
        return true;  // the old OS/2 header
    const qint64 offset = u32(10), width = int32_t(u32(18)), height = int32_t(u32(22));
    const qint64 bits = uint8_t(head[28]) | uint8_t(head[29]) << 8;
    const uint32_t compression = u32(30);
    const qint64 imageSize = u32(34);
    if (compression == 1 || compression == 2) {  // run lengths, ending in "end of bitmap"
        const qint64 end = imageSize > 0 ? offset + imageSize : size;
        return end <= size && bytesAt(end - 2, 2) == QByteArray("\0\1", 2);
    }
    if (compression == 0 || compression == 3 || compression == 6)
        return offset + (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height) <= size;
    return true;
}

// ---- Warnings of the decoders (libjpeg's among them) on the decoding thread ----

thread_local std::string* tWarnings = nullptr;
QtMessageHandler gPreviousHandler = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (tWarnings != nullptr && type == QtWarningMsg) {
        *tWarnings += (tWarnings->empty() ? "" : "; ") + text.toStdString();
        return;
    }
    if (gPreviousHandler != nullptr)
        gPreviousHandler(type, context, text);
    else
        qt_message_output(type, context, text);
}

// Whether libjpeg's warnings mean that pixels are missing or wrong (it fills what a short file
// lacks with grey and only warns). Bytes between two markers are left over by many cameras and
// harm nothing.
bool Damaging(const std::string& warnings) {
    std::size_t begin = 0;
    while (begin < warnings.size()) {
        std::size_t end = warnings.find("; ", begin);
        if (end == std::string::npos)
            end = warnings.size();
        const std::string one = warnings.substr(begin, end - begin);
        if (one.find("extraneous bytes before marker") == std::string::npos)
            return true;
        begin = end + 2;
    }
    return false;
}

// ---- The decode budget, shared by the images decoded at the same time ----

class TBudget {
  public:
    void Take(std::size_t bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return used_ + bytes <= kMaxDecodeBytes; });
        used_ += bytes;
    }
    void Give(std::size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            used_ -= bytes;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t used_ = 0;
};

TBudget gBudget;

// ---- Area averaging ----

// Converts a band of an image to linear light laid on black (3 floats a pixel), sRGB first.
class TLinearBand {
  public:
    TLinearBand(const QImage& image, const std::optional<QColorTransform>& toSrgb)
        : image_(image), toSrgb_(toSrgb) {}

    // Pixel c of row r, columns [c0, c1) at a time.
    const float* At(int r, int c, int c0, int c1) {
        if (r < rows_.first || r >= rows_.second || c0 != columns_.first || c1 != columns_.second)
            Load(r, c0, c1);
        return &pixels_[(std::size_t(r - rows_.first) * std::size_t(c1 - c0) +
                         std::size_t(c - c0)) *
                        3];
    }

  private:
    void Load(int r, int c0, int c1) {
        const int count = std::clamp((1 << 16) / (c1 - c0), 1, image_.height() - r);
        QImage band = image_.copy(c0, r, c1 - c0, count).convertToFormat(QImage::Format_RGBA64);
        if (toSrgb_)
            band.applyColorTransform(*toSrgb_);
        const std::vector<float>& linear = LinearOf16Bit();
        pixels_.resize(std::size_t(c1 - c0) * std::size_t(count) * 3);
        float* o = pixels_.data();
        for (int y = 0; y < count; ++y) {
            const auto* line = reinterpret_cast<const QRgba64*>(band.constScanLine(y));
            for (int x = 0; x < c1 - c0; ++x) {
                // Laid on black as viewers show it, on the encoded values; then into linear light.
                const uint32_t a = line[x].alpha();
                *o++ = linear[(line[x].red() * a + 32767) / 65535];
                *o++ = linear[(line[x].green() * a + 32767) / 65535];
                *o++ = linear[(line[x].blue() * a + 32767) / 65535];
            }
        }
        rows_ = {r, r + count};
        columns_ = {c0, c1};
    }

    const QImage& image_;
    const std::optional<QColorTransform>& toSrgb_;
    std::vector<float> pixels_;
    std::pair<int, int> rows_{0, 0}, columns_{0, 0};
};

// Averages the source rectangle (inside the image) in linear light into width x height pixels
// of 3 floats. Each destination row is summed over its source rows first, then across; the
// image is worked through in stripes of columns and bands of rows, so that no converted copy of
// a large image, nor a row of a very wide one, is ever whole.
std::vector<float> AreaAverage(const QImage& image, double x, double y, double w, double h,
                               int width, int height) {
    const TAxis across{x, w / width, width}, down{y, h / height, height};
    const QColorSpace space = image.colorSpace();
    std::optional<QColorTransform> toSrgb;
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        toSrgb = space.transformationToColorSpace(QColorSpace::SRgb);
    TLinearBand band(image, toSrgb);
    std::vector<float> out(std::size_t(width) * std::size_t(height) * 3, 0.0f);
    const int left = across.Sources(0).first, right = across.Sources(width - 1).second + 1;
    constexpr int kStripe = 4096;
    std::vector<float> column(std::size_t(std::min(kStripe, right - left)) * 3);
    for (int c0 = left; c0 < right; c0 += kStripe) {
        const int c1 = std::min(right, c0 + kStripe);
        for (int i = 0; i < height; ++i) {
            std::fill(column.begin(), column.end(), 0.0f);
            const auto [r0, r1] = down.Sources(i);
            for (int r = std::max(r0, 0); r <= std::min(r1, image.height() - 1); ++r) {
                const float weight = down.Weight(r, i);
                if (weight <= 0)
                    continue;
                const float* p = band.At(r, c0, c0, c1);
                for (std::size_t k = 0; k < std::size_t(c1 - c0) * 3; ++k)
                    column[k] += weight * p[k];
            }
            float* o = &out[std::size_t(i) * std::size_t(width) * 3];
            for (int c = c0; c < c1; ++c) {
                const auto [j0, j1] = across.Targets(c);
                const float* v = &column[std::size_t(c - c0) * 3];
                for (int j = j0; j <= j1; ++j) {
                    const float weight = across.Weight(c, j);
                    o[j * 3] += weight * v[0];
                    o[j * 3 + 1] += weight * v[1];
                    o[j * 3 + 2] += weight * v[2];
                }
            }
        }
    }
    return out;
}

// ---- One image ----

std::string Megabytes(std::size_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

// Qt's transformations: mirrored and flipped first, then a quarter turn right, as TOrientation.
TOrientation Orientation(QImageIOHandler::Transformations t) {
    return {bool(t & QImageIOHandler::TransformationMirror),
            bool(t & QImageIOHandler::TransformationFlip),
            bool(t & QImageIOHandler::TransformationRotate90)};
}

// The rectangle (x, y, w, h) of the decoded image, kept inside it, area-averaged into its
// place in a black slot of tw x th pixels.
#ifdef KALVORO_WITH_HEIF
constexpr const char* kReadable =
    "the format is unknown; PNG, JPEG, BMP, GIF, WebP, TIFF, HEIC and AVIF can be read";
#else
constexpr const char* kReadable =
    "the format is unknown; PNG, JPEG, BMP, GIF, WebP and TIFF can be read";
#endif

TPicture Fitted(const QImage& image, double x, double y, double w, double h,
                const TPlacement& place, int tw, int th) {
    const double sx = std::max(0.0, x), sy = std::max(0.0, y);
    const std::vector<float> area =
        AreaAverage(image, sx, sy, std::min(w, image.width() - sx),
                    std::min(h, image.height() - sy), place.Width, place.Height);
    TPicture picture{tw, th, std::vector<uint8_t>(std::size_t(tw) * std::size_t(th) * 3)};
    for (int y = 0; y < place.Height; ++y) {
        for (int x = 0; x < place.Width; ++x) {
            const float* in =
                &area[(std::size_t(y) * std::size_t(place.Width) + std::size_t(x)) * 3];
            uint8_t* o = &picture.Rgb[(std::size_t(y + place.Top) * std::size_t(tw) +
                                       std::size_t(x + place.Left)) *
                                      3];
            for (int c = 0; c < 3; ++c)
                o[c] = LinearToSrgb8(in[c]);
        }
    }
    return picture;
}

// A share of the decode budget, given back when it goes.
struct TTaken {
    explicit TTaken(std::size_t bytes) : Bytes(bytes) { gBudget.Take(bytes); }
    ~TTaken() { gBudget.Give(Bytes); }
    TTaken(const TTaken&) = delete;
    TTaken& operator=(const TTaken&) = delete;
    std::size_t Bytes;
};

[[noreturn]] void RefuseSize(const std::string& path, int width, int height, std::size_t need) {
    Refuse(path, "decoding its " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels would take " + Megabytes(need) + ", more than the " +
                     Megabytes(kMaxDecodeBytes) + " allowed");
}

#ifdef KALVORO_WITH_HEIF

// HEIC and AVIF through libheif, which turns the image as the file says: no EXIF turn on top.
// An embedded thumbnail is decoded instead of the image when it has enough pixels for the
// slot: two to each, as for JPEG's reduced decoding.
TPicture LoadHeif(const TPictureRequest& request, TFit fit, QFile& file, const std::string& format,
                  int threads) {
    const std::string& path = request.Path;
    try {
        const THeifFile heif(file, format);
        const TPlacement place =
            Place(heif.Width(), heif.Height(), request.Width, request.Height, fit, request.View);
        const THeifFile::TChoice choice =
            heif.Choose(place.W, place.H, 2 * place.Width, 2 * place.Height);
        if (choice.Bytes > kMaxDecodeBytes)
            RefuseSize(path, choice.Width, choice.Height, choice.Bytes);
        const TTaken taken(choice.Bytes);
        const QImage image = heif.Decode(choice, threads);
        const double sx = double(choice.Width) / heif.Width();
        const double sy = double(choice.Height) / heif.Height();
        return Fitted(image, place.X * sx, place.Y * sy, place.W * sx, place.H * sy, place,
                      request.Width, request.Height);
    } catch (const EHeifError& e) {
        if (e.Kind == EHeifError::Unsupported)
            Refuse(path, e.what());
        Refuse(path, "the " + format + " image " +
                         (e.Kind == EHeifError::Truncated ? "is truncated or corrupt"
                                                          : "cannot be decoded") +
                         " (" + e.what() + ")");
    }
}

#endif

TPicture LoadOne(const TPictureRequest& request, TFit fit, int threads) {
    const std::string& path = request.Path;
    const std::unique_ptr<QFile> file = OpenImage(path);
    const QByteArray head = file->peek(64);
#ifdef KALVORO_WITH_HEIF
    if (const std::string heif = HeifFormat(head); !heif.empty())
        return LoadHeif(request, fit, *file, heif, threads);
#else
    (void)threads;
#endif
    const std::string named = FormatByContent(head);
    QImageReader reader(file.get());
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        if (named == "HEIC")
            Refuse(path, "HEIC images are not supported on this system (no HEIC plug-in for Qt)");
        if (!named.empty())
            Refuse(path, named + " images cannot be read on this system");
        Refuse(path, kReadable);
    }
    const std::string formatName = named.empty() ? format.toUpper().toStdString() : named;
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || !Whole(formatName, *file))
        Refuse(path, "the " + formatName + " image is truncated or corrupt");
    const TOrientation turn = Orientation(reader.transformation());
    const bool quarter = turn.Turn;
    const int tw = quarter ? request.Height : request.Width;
    const int th = quarter ? request.Width : request.Height;
    TPlacement place =
        Place(stored.width(), stored.height(), tw, th, fit, StoredView(request.View, turn));

    // Only the part the fit needs, at the smallest size that still leaves two pixels to each
    // pixel of the slot: JPEG shrinks while it decodes, by 2, 4 or 8.
    const int x0 = static_cast<int>(std::floor(place.X)),
              y0 = static_cast<int>(std::floor(place.Y));
    QRect clip(x0, y0, static_cast<int>(std::ceil(place.X + place.W)) - x0,
               static_cast<int>(std::ceil(place.Y + place.H)) - y0);
    clip &= QRect(QPoint(0, 0), stored);
    const bool jpeg = format == "jpeg" || format == "jpg";
    int shrink = 1;
    if (jpeg) {
        for (int d = 8; d > 1 && shrink == 1; d /= 2) {
            const QRect aligned(
                QPoint(clip.left() / d * d, clip.top() / d * d),
                QPoint(std::min((clip.right() + d) / d * d, stored.width() / d * d) - 1,
                       std::min((clip.bottom() + d) / d * d, stored.height() / d * d) - 1));
            if (aligned.width() / d >= 2 * place.Width &&
                aligned.height() / d >= 2 * place.Height && aligned.width() > 0 &&
                aligned.height() > 0) {
                shrink = d;
                clip = aligned;
            }
        }
    }
    const QSize decoded = clip.size() / shrink;
    std::size_t need = std::size_t(decoded.width()) * std::size_t(decoded.height()) * 4;
    if (jpeg) {
        need += ProgressiveCoefficientBytes(*file);
    } else {
        // Most plug-ins decode the whole image before the part is cut out.
        const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
        need = std::size_t(stored.width()) * std::size_t(stored.height()) *
               std::size_t(std::max(depth, 32) / 8);
    }
    if (need > kMaxDecodeBytes)
        RefuseSize(path, stored.width(), stored.height(), need);
    if (clip != QRect(QPoint(0, 0), stored))
        reader.setClipRect(clip);
    if (shrink > 1)
        reader.setScaledSize(decoded);

    gBudget.Take(need);
    QImage image;
    std::string warnings;
    tWarnings = &warnings;
    image = reader.read();
    tWarnings = nullptr;
    gBudget.Give(need);
    if (image.isNull()) {
        Refuse(path, "the " + formatName +
                         " image cannot be decoded: " + reader.errorString().toStdString() +
                         (warnings.empty() ? "" : " (" + warnings + ")"));
    }
    if ((jpeg && Damaging(warnings)) || image.size() != decoded)
        Refuse(path, "the " + formatName + " image is truncated or corrupt" +
                         (warnings.empty() ? "" : " (" + warnings + ")"));

    // The fit's rectangle in the decoded pixels; JPEG's shrinking may have dropped a few
    // pixels at the right and bottom edges.
    const double scale = 1.0 / shrink;
    return Transformed(
        Fitted(image, (place.X - clip.left()) * scale, (place.Y - clip.top()) * scale,
               place.W * scale, place.H * scale, place, tw, th),
        turn);
}

// ---- All of them ----

unsigned Cores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<TLoadedPicture> LoadWithQt(std::span<const TPictureRequest> requests, TFit fit) {
    static std::once_flag setUp;
    std::call_once(setUp, [] {
        gPreviousHandler = qInstallMessageHandler(CollectWarnings);
        // The budget above is the limit; Qt's own is set above it so that it never refuses first.
        QImageReader::setAllocationLimit(int(kMaxDecodeBytes >> 20) + 64);
        (void)LinearOf16Bit();
        // Qt makes its named colour spaces on first use without a lock; the decoders of the
        // threads below ask for them, so they are made here, once.
        for (const auto named : {QColorSpace::SRgb, QColorSpace::SRgbLinear, QColorSpace::AdobeRgb,
                                 QColorSpace::DisplayP3, QColorSpace::ProPhotoRgb})
            (void)QColorSpace(named).iccProfile();
    });
    std::vector<TLoadedPicture> results(requests.size());
    const std::size_t threads = std::min<std::size_t>(Cores(), requests.size());
    // The cores no other image's thread takes, for a decoder that can use more than one.
    const int share = int(std::max<std::size_t>(1, Cores() / std::max<std::size_t>(threads, 1)));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < requests.size();) {
            try {
                results[i].Picture = LoadOne(requests[i], fit, share);
            } catch (const TRefusal& refusal) {
                results[i].Error = refusal.Message;
            } catch (const std::bad_alloc&) {
                results[i].Error =
                    "Cannot read image \"" + ShownName(requests[i].Path) + "\": out of memory";
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return results;
}

bool EncodeWithQt(const TPicture& picture, std::vector<uint8_t>& png, std::string* why) {
    const QImage image = ToImage(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        if (why)
            *why = writer.errorString().toStdString();
        return false;
    }
    png.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

}  // namespace kalvoro

#if defined(__GNUC__)
#define KALVORO_EXPORT __attribute__((visibility("default")))
#else
#define KALVORO_EXPORT
#endif

extern "C" KALVORO_EXPORT const kalvoro::TImageCodec* KALVORO_IMAGE_CODEC_ENTRY() {
    static const kalvoro::TImageCodec codec{&kalvoro::LoadWithQt, &kalvoro::EncodeWithQt};
    return &codec;
}
