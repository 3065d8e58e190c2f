// The plainest JPEGs read without Qt: libjpeg alone, so that importing a photo does not first
// load Qt Gui and the sixty libraries behind it (most of a one-photo import's time). Whatever
// is not plain here (grey or CMYK pixels without a colour profile, a profile LittleCMS cannot
// apply, a warning from libjpeg, an odd EXIF block, a file past the budget) is left to the Qt
// codec, which then gives its own answer; what is read here is the same pixels the Qt codec
// gives: the same libjpeg with the settings Qt's JPEG reader uses, the same cut, shrink,
// averaging and turn. A profile is applied here by LittleCMS, every kind of it: RGB, grey,
// CMYK and YCCK (decoded to CMYK), matrix or LUT; Qt's reader converts CMYK without one and
// applies only matrix profiles.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "pictures/Averager.h"
#include "pictures/DecodeBudget.h"
#include "pictures/Geometry.h"
#include "pictures/ImageCodec.h"
#include "pictures/decoders/IccColour.h"
#include "pictures/decoders/JpegMarkers.h"
#include "pictures/decoders/Sniff.h"
#include "pictures/jpeg/ExifOrientation.h"

namespace kalvoro {

namespace {

// Left to the Qt codec.
struct TDeclined {};

// ---- The file, mapped ----

class TMapped {
  public:
    explicit TMapped(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            throw TDeclined{};
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
            throw TDeclined{};
        size_ = std::size_t(st.st_size);
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED)
            throw TDeclined{};
        data_ = static_cast<const uint8_t*>(p);
    }
    ~TMapped() {
        if (data_ != nullptr)
            ::munmap(const_cast<uint8_t*>(data_), size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    TMapped(const TMapped&) = delete;
    TMapped& operator=(const TMapped&) = delete;
    std::span<const uint8_t> Bytes() const { return {data_, size_}; }

  private:
    int fd_ = -1;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// ---- The decode budget, as the Qt codec's: its own (one command line import runs this one
//      and then the Qt codec; the window's pool threads may run both at once) ----

TDecodeBudget gBudget;

// A share of the decode budget, given back when it goes.
struct TTaken : TBudgetShare {
    explicit TTaken(std::size_t bytes) : TBudgetShare(gBudget, bytes) {}
};

// ---- libjpeg ----

struct TErrors : jpeg_error_mgr {
    std::jmp_buf Jump;
};

extern "C" void FailJpeg(j_common_ptr info) {
    std::longjmp(static_cast<TErrors*>(info->err)->Jump, 1);
}

// A warning leaves the file to Qt (which judges it), but for the bytes many cameras leave
// between two markers, which both readers ignore.
extern "C" void WarnJpeg(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA)
        std::longjmp(static_cast<TErrors*>(info->err)->Jump, 1);
}

extern "C" void QuietJpeg(j_common_ptr) {}

struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
    int Right() const { return X + W; }
    int Bottom() const { return Y + H; }
};

TRect Intersected(const TRect& a, const TRect& b) {
    const int x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const int x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// libjpeg's state, destroyed however the decoding ends.
struct TJpeg {
    TJpeg() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = FailJpeg;
        errors.emit_message = WarnJpeg;
        errors.output_message = QuietJpeg;
        jpeg_create_decompress(&info);
    }
    ~TJpeg() { jpeg_destroy_decompress(&info); }
    TJpeg(const TJpeg&) = delete;
    TJpeg& operator=(const TJpeg&) = delete;
    jpeg_decompress_struct info{};
    TErrors errors{};
};

// The header and the markers Qt's reader keeps (APP1 for EXIF, APP2 for a profile); false on
// an error or a warning. Nothing here has a destructor to skip.
bool ReadHeader(TJpeg& jpeg, std::span<const uint8_t> bytes) {
    if (setjmp(jpeg.errors.Jump) != 0)
        return false;
    jpeg_mem_src(&jpeg.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&jpeg.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&jpeg.info, JPEG_APP0 + 2, 0xFFFF);
    (void)jpeg_read_header(&jpeg.info, TRUE);
    return true;
}

// The rows of the clip (in the decoded pixels) in order into the averager, reading one line
// at a time from the top and stopping after the clip's last, as Qt's reader does; false on an
// error or a warning.
bool ReadRows(TJpeg& jpeg, const TRect& clip, TAreaAverager& averager, TPixels kind, uint8_t* line,
              uint8_t* part) {
    if (setjmp(jpeg.errors.Jump) != 0)
        return false;
    jpeg_decompress_struct& info = jpeg.info;
    (void)jpeg_start_decompress(&info);
    const int left = averager.FirstColumn(), right = std::min(averager.EndColumn(), clip.W);
    const int top = averager.FirstRow(), bottom = std::min(averager.EndRow(), clip.H);
    // Columns in stripes, as the Qt codec gives them to the averager: the same sums.
    constexpr int kStripe = 4096;
    JSAMPROW rows[1] = {line};
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline) - clip.Y;
        if (y >= clip.H)
            break;
        (void)jpeg_read_scanlines(&info, rows, 1);
        if (y < 0 || y < top || y >= bottom)
            continue;
        const std::size_t n = std::size_t(PixelBytes(kind));
        std::memcpy(part, line + std::size_t(clip.X) * n, std::size_t(clip.W) * n);
        for (int c0 = left; c0 < right; c0 += kStripe)
            averager.Add(y, c0, std::min(kStripe, right - c0), part + std::size_t(c0) * n, kind);
    }
    if (info.output_scanline == info.output_height)
        (void)jpeg_finish_decompress(&info);
    return true;
}

TPicture LoadOne(const TPictureRequest& request, TFit fit, int& uprightW, int& uprightH) {
    const TMapped file(request.Path);
    const std::span<const uint8_t> bytes = file.Bytes();
    if (Sniff(bytes.first(std::min<std::size_t>(bytes.size(), 4096))).Name != "JPEG")
        throw TDeclined{};
    const TJpegLayout layout = ReadJpegLayout(bytes);
    // A long decode is left to Qt before it starts, so that a damaged one is not done twice.
    if (!layout.Broken.empty() || layout.BlockPasses > kMaxJpegBlockPasses / 4)
        throw TDeclined{};
    TJpeg jpeg;
    jpeg_decompress_struct& info = jpeg.info;
    if (!ReadHeader(jpeg, bytes))
        throw TDeclined{};
    if (info.image_width == 0 || info.image_height == 0)
        throw TDeclined{};
    std::vector<uint8_t> exif;
    bool app2 = false;
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 2)
            app2 = true;
        else
            exif.insert(exif.end(), m->data, m->data + m->data_length);
    }
    // The pixels as libjpeg gives them and the light they are averaged in.
    TLinearLight light = SrgbLight();
    TPixels kind = TPixels::Rgb8;
    if (app2) {
        JOCTET* icc = nullptr;
        unsigned int length = 0;
        if (!jpeg_read_icc_profile(&info, &icc, &length))
            throw TDeclined{};  // APP2 of another kind, or a profile's chunks out of order
        const std::vector<uint8_t> profile(icc, icc + length);
        std::free(icc);
        TIccPixels pixels = TIccPixels::Rgb;
        if (info.num_components == 4) {
            // YCCK too, made CMYK by libjpeg; Adobe's writers store CMYK inverted.
            info.out_color_space = JCS_CMYK;
            pixels = info.saw_Adobe_marker ? TIccPixels::CmykInverted : TIccPixels::Cmyk;
            kind = TPixels::Cmyk8;
        } else if (info.num_components == 1) {
            info.out_color_space = JCS_RGB;
            pixels = TIccPixels::Grey;
        } else if (info.num_components != 3 || info.out_color_space != JCS_RGB) {
            throw TDeclined{};
        }
        TIccLight profileLight = IccLight(profile, pixels, kind);
        if (!profileLight.Light)
            throw TDeclined{};  // Qt's reader, which then warns of it
        light = std::move(*profileLight.Light);
    } else if (info.num_components != 3 || info.out_color_space != JCS_RGB) {
        throw TDeclined{};
    }
    const int components = PixelBytes(kind);
    const std::optional<int> exifTurn = exif.empty() ? 0 : ExifOrientation(exif);
    if (!exifTurn)
        throw TDeclined{};
    const TOrientation turn = OrientationOfExif(*exifTurn);
    const int storedW = int(info.image_width), storedH = int(info.image_height);
    uprightW = turn.Turn ? storedH : storedW;
    uprightH = turn.Turn ? storedW : storedH;

    // The Qt codec's placement, cut and shrink.
    const int tw = turn.Turn ? request.Height : request.Width;
    const int th = turn.Turn ? request.Width : request.Height;
    const TPlacement place = Place(storedW, storedH, tw, th, fit, StoredView(request.View, turn));
    const int x0 = static_cast<int>(std::floor(place.X)),
              y0 = static_cast<int>(std::floor(place.Y));
    TRect clip = Intersected({x0, y0, static_cast<int>(std::ceil(place.X + place.W)) - x0,
                              static_cast<int>(std::ceil(place.Y + place.H)) - y0},
                             {0, 0, storedW, storedH});
    if (clip.W <= 0 || clip.H <= 0)
        throw TDeclined{};
    int shrink = 1;
    for (int d = 8; d > 1 && shrink == 1; d /= 2) {
        const int ax0 = clip.X / d * d, ay0 = clip.Y / d * d;
        const int ax1 = std::min((clip.Right() - 1 + d) / d * d, storedW / d * d);
        const int ay1 = std::min((clip.Bottom() - 1 + d) / d * d, storedH / d * d);
        if ((ax1 - ax0) / d >= 2 * place.Width && (ay1 - ay0) / d >= 2 * place.Height &&
            ax1 - ax0 > 0 && ay1 - ay0 > 0) {
            shrink = d;
            clip = {ax0, ay0, ax1 - ax0, ay1 - ay0};
        }
    }
    const int dw = clip.W / shrink, dh = clip.H / shrink;
    const std::size_t need = std::size_t(dw) * std::size_t(dh) * 4 + layout.CoefficientBytes;
    if (need > kMaxDecodeBytes)
        throw TDeclined{};

    // Qt's reader: the whole image scaled by M/8, or the clip by a power of two.
    const bool whole = clip.X == 0 && clip.Y == 0 && clip.W == storedW && clip.H == storedH;
    if (shrink > 1) {
        info.scale_num = whole ? unsigned(8 / shrink) : 1;
        info.scale_denom = whole ? 8 : unsigned(shrink);
    }
    jpeg_calc_output_dimensions(&info);
    const TRect decodedClip = Intersected({clip.X / shrink, clip.Y / shrink, dw, dh},
                                          {0, 0, int(info.output_width), int(info.output_height)});
    if (decodedClip.W != dw || decodedClip.H != dh || info.output_components != components)
        throw TDeclined{};

    const double scale = 1.0 / shrink;
    const double x = (place.X - clip.X) * scale, y = (place.Y - clip.Y) * scale;
    const double w = place.W * scale, h = place.H * scale;
    const double sx = std::max(0.0, x), sy = std::max(0.0, y);
    TAreaAverager averager(sx, sy, std::min(w, dw - sx), std::min(h, dh - sy), place.Width,
                           place.Height, std::move(light));
    std::vector<uint8_t> line(std::size_t(info.output_width) * std::size_t(components));
    std::vector<uint8_t> part(std::size_t(dw) * std::size_t(components));
    {
        const TTaken taken(need);
        if (!ReadRows(jpeg, decodedClip, averager, kind, line.data(), part.data()))
            throw TDeclined{};
    }
    return Transformed(Placed(averager.Result(), place, tw, th), turn);
}

void LoadFast(std::span<const TPictureRequest> requests, TFit fit,
              std::vector<TLoadedPicture>& results, std::vector<uint8_t>& taken,
              const TLoadWatch& watch) {
    results.assign(requests.size(), {});
    taken.assign(requests.size(), 0);
    ForEachIndex(requests.size(), Cores(), [&](std::size_t i) {
        if (watch.Stopped && watch.Stopped())
            return;  // the Qt codec is asked again and leaves it unread too
        try {
            results[i].Picture = LoadOne(requests[i], fit, results[i].Width, results[i].Height);
            taken[i] = 1;
            if (watch.Finished)
                watch.Finished();
        } catch (...) {
            // declined, or out of memory: the Qt codec reads it and answers
        }
    });
}

}  // namespace

}  // namespace kalvoro

extern "C" __attribute__((visibility("default"))) const kalvoro::TFastJpegCodec*
KALVORO_FAST_JPEG_ENTRY() {
    static const kalvoro::TFastJpegCodec codec{&kalvoro::LoadFast};
    return &codec;
}
