// The picture commands as a real process: images generated here go into patched fixtures and
// come back out, compared with the source scaled independently; refusals leave the file alone;
// a language-patched file is recognised by its icon table.

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#ifdef KALVORO_TEST_LCMS
#include <cstdio>

#include <jpeglib.h>
#include <lcms2.h>
#include <tiffio.h>
#endif

#include "file/Stream.h"
#include "firmware/uOffsets.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "pictures/ImageCodec.h"
#include "tests/cli/CliRun.h"
#include "tests/cli/TestImages.h"
#include "tests/support/Checks.h"
#include "tests/support/Sanitizers.h"
#if defined(KALVORO_WITH_HEIF) && !defined(KALVORO_HEIF_SAMPLES)
#include "tests/cli/HeifSamples.h"
#endif
#include "tests/support/FixtureImage.h"
#include "tests/support/HostilePhotos.h"
#include "tests/support/Sha256Sum.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffWriter.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;
using testing::BuildFixtureImage;
using testing::Busy;
using testing::Contains;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::Solid;
using TCliRun = testing::TExit;
using testing::TempDir;
using testing::Utf8;
using testing::WriteWholeFile;

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A fixture of the profile patched in memory by the engine's own procedure.
std::vector<uint8_t> PatchedFixture(int profile, TPatchMethod patch, int32_t w = 60,
                                    int32_t h = 60) {
    TMemoryStream stream(BuildFixtureImage(profile));
    const TIconParams params = MakeIconParams(w, h);
    ApplyPatch(stream, patch, DerivedFirmware(profile), params);
    return stream.Bytes();
}

// A picture of solid square cells; colours row by row, non-premultiplied, with alpha.
struct TGrid {
    int cols = 1, rows = 1, cell = 1;
    std::vector<QRgb> colours;

    int Width() const { return cols * cell; }
    int Height() const { return rows * cell; }
    QRgb At(int c, int r) const { return colours[std::size_t(r * cols + c)]; }
};

QImage GridImage(const TGrid& g) {
    QImage image(g.Width(), g.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < g.Height(); ++y) {
        for (int x = 0; x < g.Width(); ++x)
            image.setPixel(x, y, g.At(x / g.cell, y / g.cell));
    }
    return image;
}

// A GIF of at most four opaque colours, written by hand since Qt reads GIF but cannot write
// it. Every two pixels a clear code keeps the LZW codes 3 bits wide.
std::vector<uint8_t> GifBytes(const TGrid& g) {
    std::vector<QRgb> palette;
    for (QRgb c : g.colours) {
        if (std::find(palette.begin(), palette.end(), c) == palette.end())
            palette.push_back(c);
    }
    palette.resize(4, qRgb(0, 0, 0));
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    const auto le16 = [&b](int v) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    le16(g.Width());
    le16(g.Height());
    b.insert(b.end(), {0x81, 0, 0});  // a global table of 4 colours
    for (QRgb c : palette) {
        b.insert(b.end(), {static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                           static_cast<uint8_t>(qBlue(c))});
    }
    b.push_back(0x2C);
    le16(0);
    le16(0);
    le16(g.Width());
    le16(g.Height());
    b.push_back(0);
    b.push_back(2);  // minimum code size: codes 0-3 colours, 4 clear, 5 end

    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0;
    const auto code = [&](uint32_t c) {
        bits |= c << count;
        count += 3;
        while (count >= 8) {
            data.push_back(static_cast<uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int pixel = 0;
    for (int y = 0; y < g.Height(); ++y) {
        for (int x = 0; x < g.Width(); ++x, ++pixel) {
            if (pixel % 2 == 0)
                code(4);
            const QRgb c = g.At(x / g.cell, y / g.cell);
            code(static_cast<uint32_t>(std::find(palette.begin(), palette.end(), c) -
                                       palette.begin()));
        }
    }
    code(5);
    if (count > 0)
        data.push_back(static_cast<uint8_t>(bits & 0xFF));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

enum class TFormat { Png, Bmp, Jpeg, Gif, Webp, Tiff };

struct TSource {
    TFormat format;
    TGrid grid;            // as the picture is meant to be seen
    bool rotated = false;  // stored turned a quarter left, tagged "turn right" (JPEG only)
    int tolerance = 6;     // per channel: 5-6-5 steps and smoothing, more for JPEG
};

void WriteSource(const fs::path& path, const TSource& source) {
    if (source.format == TFormat::Gif) {
        WriteWholeFile(path, GifBytes(source.grid));
        return;
    }
    const char* format = source.format == TFormat::Png    ? "png"
                         : source.format == TFormat::Bmp  ? "bmp"
                         : source.format == TFormat::Webp ? "webp"
                         : source.format == TFormat::Tiff ? "tiff"
                                                          : "jpeg";
    QImage image = GridImage(source.grid);
    if (source.rotated)
        image = image.transformed(QTransform().rotate(-90));
    QImageWriter writer(QString::fromStdString(path.string()), format);
    if (source.format == TFormat::Jpeg || source.format == TFormat::Webp)
        writer.setQuality(100);  // lossless for WebP
    ASSERT_TRUE(writer.write(image)) << path << ": " << writer.errorString().toStdString();
    if (source.rotated) {
        // Qt's writer turns the pixels instead of tagging them, so the tag is put in by hand:
        // an Exif segment right after the start marker with Orientation 6, "turn right".
        const std::vector<uint8_t> exif = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,
                                           0,    'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
                                           0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00,
                                           0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        auto bytes = ReadWholeFile(path);
        ASSERT_TRUE(source.format == TFormat::Jpeg && bytes.size() > 2 && bytes[0] == 0xFF &&
                    bytes[1] == 0xD8);
        bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
        WriteWholeFile(path, bytes);
    }
}

enum class TFit { Crop, Pad, Stretch };

// The colour slot pixel (x, y) should show, laid on black: the cell it falls in, black outside
// the picture when padded, nothing near a cell's or the picture's edge, where smoothing and
// the rounding of the picture's place mix colours.
std::optional<std::array<int, 3>> Expected(const TGrid& g, int w, int h, TFit fit, int x, int y) {
    const double W = g.Width(), H = g.Height();
    double sx = w / W, sy = h / H;
    if (fit == TFit::Crop)
        sx = sy = std::max(sx, sy);
    else if (fit == TFit::Pad)
        sx = sy = std::min(sx, sy);
    const double SW = W * sx, SH = H * sy;
    // The pixel's centre in the scaled picture, which is centred on the slot.
    const double u = x + 0.5 + (SW - w) / 2, v = y + 0.5 + (SH - h) / 2;
    if (u <= -1 || v <= -1 || u >= SW + 1 || v >= SH + 1)
        return std::array<int, 3>{0, 0, 0};
    const auto clear = [&g](double p, double scale) {
        const double reach = std::max(1.0, 1.0 / scale) + 1.0;
        const double inCell = std::fmod(p / scale, g.cell);
        return std::min(inCell, g.cell - inCell) >= reach;
    };
    if (u < 1 || v < 1 || u > SW - 1 || v > SH - 1 || !clear(u, sx) || !clear(v, sy))
        return std::nullopt;
    const QRgb c = g.At(int(u / sx) / g.cell, int(v / sy) / g.cell);
    const int a = qAlpha(c);
    return std::array<int, 3>{qRed(c) * a / 255, qGreen(c) * a / 255, qBlue(c) * a / 255};
}

// The 5-6-5 value of one slot pixel in the file, stored low byte first.
uint16_t SlotPixel(const std::vector<uint8_t>& file, uint32_t slotAddr, int w, int x, int y) {
    const std::size_t at = slotAddr + 2 * std::size_t(y * w + x);
    return static_cast<uint16_t>(file[at] | (file[at + 1] << 8));
}

std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Images into a patched fixture, then out again: each exported picture is the source scaled
// the way --fit says, holds exactly the file's 5-6-5 pixels, and nothing outside the chosen
// slots changed.
TEST(CliPictures, ImportExportRoundTrip) {
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const std::vector<QRgb> six = {qRgb(200, 40, 90),  qRgb(20, 180, 60),   qRgb(250, 250, 10),
                                   qRgb(10, 30, 120),  qRgb(130, 130, 130), qRgb(255, 255, 255),
                                   qRgb(90, 10, 200),  qRgb(0, 0, 0),       qRgb(240, 120, 0),
                                   qRgb(60, 220, 230), qRgb(170, 90, 40),   qRgb(255, 160, 200)};
    const auto grid = [&six](int cols, int rows, int cell) {
        TGrid g{cols, rows, cell, {}};
        for (int i = 0; i < cols * rows; ++i)
            g.colours.push_back(six[std::size_t(i) % six.size()]);
        return g;
    };
    struct TCase {
        const char* name;
        int profile;
        TPatchMethod patch;
        int w, h;
        uint32_t base;  // the data address of slot 1
        TFit fit;
        int first;
        std::vector<TSource> sources;
    };
    const TCase cases[] = {
        {"crop, six formats",
         0,
         TPatchMethod::Languages,
         60,
         60,
         0xA2EB00,
         TFit::Crop,
         2,
         {{TFormat::Png, grid(6, 4, 20)},
          {TFormat::Bmp, grid(4, 6, 20)},
          {TFormat::Gif, TGrid{2, 1, 30, {qRgb(250, 250, 10), qRgb(10, 30, 120)}}},
          // Top red, bottom blue only when the EXIF orientation is applied.
          {TFormat::Jpeg, TGrid{1, 2, 40, {red, blue}}, true, 40},
          {TFormat::Webp, grid(3, 2, 20)},
          {TFormat::Tiff, grid(2, 3, 20)}}},
        {"pad into the last slots of upper memory",
         2,
         TPatchMethod::UpperMemory,
         40,
         30,
         0xBB0000,
         TFit::Pad,
         80,
         {{TFormat::Png, grid(6, 3, 20)}, {TFormat::Png, grid(2, 4, 15)}}},
        {"stretch, transparency on black",
         3,
         TPatchMethod::Languages,
         60,
         60,
         0xACF92C,
         TFit::Stretch,
         1,
         {{TFormat::Png,
           TGrid{2,
                 3,
                 15,
                 {qRgba(255, 255, 255, 128), qRgba(255, 0, 0, 0), qRgb(20, 180, 60),
                  qRgba(0, 0, 255, 200), qRgb(200, 40, 90), qRgba(250, 250, 10, 60)}}}}},
    };
    const char* fitNames[] = {"crop", "pad", "stretch"};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        const auto patched = PatchedFixture(c.profile, c.patch, c.w, c.h);
        WriteWholeFile(file, patched);
        std::vector<std::string> images;
        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            const char* ext[] = {".png", ".bmp", ".jpg", ".gif", ".webp", ".tif"};
            images.push_back(
                Utf8(dir / ("image" + std::to_string(i) + ext[int(c.sources[i].format)])));
            WriteSource(images.back(), c.sources[i]);
        }

        const TCliRun import =
            RunCli(Concat({"pictures", "import", file, "--fit", fitNames[int(c.fit)], "--first",
                           std::to_string(c.first), "--dither", "none"},
                          images));
        ASSERT_EQ(import.code, 0) << import.err;
        EXPECT_TRUE(Contains(import.out, std::to_string(images.size()) +
                                             (images.size() == 1 ? " picture" : " pictures") +
                                             " written to " + file))
            << import.out;

        const auto after = ReadWholeFile(file);
        ASSERT_EQ(after.size(), patched.size());
        const uint32_t slotBytes = uint32_t(c.w * c.h * 2);
        const uint32_t begin = c.base + slotBytes * uint32_t(c.first - 1);
        const uint32_t end = begin + slotBytes * uint32_t(images.size());
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + begin, patched.begin()));
        EXPECT_TRUE(std::equal(after.begin() + end, after.end(), patched.begin() + end));

        const int last = c.first + int(images.size()) - 1;
        const std::string out = Utf8(dir / "out");
        const TCliRun exported = RunCli({"pictures", "export", file, out, "--slots",
                                         std::to_string(c.first) + "-" + std::to_string(last)});
        ASSERT_EQ(exported.code, 0) << exported.err;
        std::string listed;
        for (int slot = c.first; slot <= last; ++slot)
            listed += (fs::path(out) / (TwoDigits(slot) + ".png")).string() + "\n";
        EXPECT_EQ(exported.out, listed);

        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            SCOPED_TRACE(images[i]);
            const int slot = c.first + int(i);
            const uint32_t slotAddr = c.base + slotBytes * uint32_t(slot - 1);
            const QImage png = QImage(QString::fromStdString(out + "/" + TwoDigits(slot) + ".png"))
                                   .convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(png.width(), c.w);
            ASSERT_EQ(png.height(), c.h);
            int checked = 0, wrong = 0, notFromFile = 0;
            for (int y = 0; y < c.h; ++y) {
                for (int x = 0; x < c.w; ++x) {
                    const QRgb p = png.pixel(x, y);
                    const uint16_t v = SlotPixel(after, slotAddr, c.w, x, y);
                    notFromFile += (qRed(p) >> 3) != (v >> 11) ||
                                   (qGreen(p) >> 2) != ((v >> 5) & 0x3F) ||
                                   (qBlue(p) >> 3) != (v & 0x1F);
                    const auto e = Expected(c.sources[i].grid, c.w, c.h, c.fit, x, y);
                    if (!e)
                        continue;
                    ++checked;
                    const int t = c.sources[i].tolerance;
                    wrong += std::abs(qRed(p) - (*e)[0]) > t || std::abs(qGreen(p) - (*e)[1]) > t ||
                             std::abs(qBlue(p) - (*e)[2]) > t;
                }
            }
            EXPECT_EQ(notFromFile, 0);
            EXPECT_EQ(wrong, 0) << "of " << checked << " pixels checked";
            EXPECT_GT(checked, c.w * c.h / 3);
        }
    }
}

// Every refusal and error: the exit code, what stderr names, the file byte for byte as it was
// and no temporary beside it.
TEST(CliPictures, RefusalsLeaveTheFileUnchanged) {
    TempDir shared;
    const std::string good = Utf8(shared / "good.png");
    const std::string text = Utf8(shared / "notes.png");
    const std::string missing = Utf8(shared / "missing.jpg");
    ASSERT_TRUE(GridImage(TGrid{1, 1, 8, {qRgb(1, 2, 3)}}).save(QString::fromStdString(good)));
    WriteWholeFile(text, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});

    const auto patched = PatchedFixture(0, TPatchMethod::Languages);  // slots 1-72 are pictures
    const auto unpatched = BuildFixtureImage(1);
    const std::vector<uint8_t> unknown(100000, 0x5A);
    struct TCase {
        const char* name;
        const std::vector<uint8_t>& file;
        std::vector<std::string> args;  // after "pictures"; FILE and DIR stand for the paths
        int exitCode;
        std::vector<std::string> errHas;
        std::string outHas = "";
    };
    const TCase cases[] = {
        {"an image that does not decode",
         patched,
         {"import", "FILE", good, text, good},
         1,
         {text, "Nothing was written"}},
        {"a missing image", patched, {"import", "FILE", missing}, 1, {missing}},
        {"past the pictures",
         patched,
         {"import", "FILE", good, "--first", "72", good},
         3,
         {"Slot 73 ", "slots 1-72", "--first"}},
        {"not patched yet",
         unpatched,
         {"import", "FILE", good},
         3,
         {"Slot 1 ", "may not be patched yet"}},
        {"another version's table",
         patched,
         {"import", "FILE", good, "--firmware", "2"},
         3,
         {"X600XEDC2", "may not be patched yet"}},
        {"unknown file", unknown, {"import", "FILE", good}, 3, {"--firmware"}},
        {"more images than slots",
         patched,
         {"import", "FILE", "--first", "81", good, good},
         2,
         {"--first"}},
        {"first slot 0", patched, {"import", "FILE", good, "--first", "0"}, 2, {"--first"}},
        {"fit unknown", patched, {"import", "FILE", good, "--fit", "zoom"}, 2, {"--fit"}},
        {"dry run",
         patched,
         {"import", "FILE", good, good, "--first", "71", "--dry-run"},
         0,
         {},
         good + " -> slot 72 at 0x00AAB7E0, 60x60, 7200 bytes\n"},
        {"export of no picture",
         patched,
         {"export", "FILE", "DIR", "--slots", "73-81"},
         3,
         {"Slots 73-81 ", "--slots"}},
        {"export of a bad list",
         patched,
         {"export", "FILE", "DIR", "--slots", "5-1"},
         2,
         {"--slots"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, c.file);
        std::vector<std::string> args = {"pictures"};
        for (const auto& a : c.args)
            args.push_back(a == "FILE" ? file : a == "DIR" ? Utf8(dir / "out") : a);
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.code, c.exitCode) << run.err;
        EXPECT_EQ(run.err.empty(), c.exitCode == 0) << run.err;
        for (const auto& part : c.errHas)
            EXPECT_TRUE(Contains(run.err, part)) << run.err;
        EXPECT_TRUE(Contains(run.out, c.outHas)) << run.out;
        EXPECT_TRUE(ReadWholeFile(file) == c.file);
        EXPECT_EQ(testing::FolderEntries(dir.Path()).size(), 1u);
    }
}

// The slot's pixels as 8-bit colours, each channel's top bits repeated into its low bits.
std::vector<std::array<int, 3>> SlotColours(const std::vector<uint8_t>& file, uint32_t slotAddr,
                                            int w, int h) {
    std::vector<std::array<int, 3>> colours;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint16_t v = SlotPixel(file, slotAddr, w, x, y);
            const int r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
            colours.push_back({(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)});
        }
    }
    return colours;
}

bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
    for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > tolerance)
            return false;
    return true;
}

void SaveQImage(const QImage& image, const std::string& path, const char* format) {
    QImageWriter writer(QString::fromStdString(path), format);
    writer.setQuality(format == std::string("jpeg") ? 95 : 100);
    ASSERT_TRUE(writer.write(image)) << path << ": " << writer.errorString().toStdString();
}

// The first part of a file, as a download or copy that stopped leaves it.
void Truncate(const std::string& path, double part) {
    auto bytes = ReadWholeFile(path);
    bytes.resize(std::size_t(double(bytes.size()) * part));
    WriteWholeFile(path, bytes);
}

#ifdef KALVORO_WITH_HEIF
// The HEIC or AVIF sample of the file's name (HeifSamples.cpp): made here through libheif's
// encoder and avifenc, or on Windows copied from those the build host made.
void HeifSample(const std::string& path) {
    const std::string name = Utf8(fs::path(path).filename());
#ifdef KALVORO_HEIF_SAMPLES
    const fs::path made = fs::path(KALVORO_HEIF_SAMPLES) / name;
    ASSERT_TRUE(fs::exists(made)) << made << " was not made when the tests were built";
    fs::copy_file(made, path);
#else
    testing::MakeHeifSample(name, path);
#endif
}
#endif

// Photos as people have them, one into slot 1 of a language-patched 60 x 60 fixture: what comes
// out (checked against colours worked out here, not by the engine), or the refusal, with the
// firmware untouched.
TEST(CliPictures, PhotosOfEveryKind) {
    using TCheck = std::function<void(const std::vector<std::array<int, 3>>& slot)>;
    const auto all = [](std::array<int, 3> colour, int tolerance) -> TCheck {
        return [=](const std::vector<std::array<int, 3>>& slot) {
            const auto off = std::count_if(slot.begin(), slot.end(), [&](const auto& p) {
                return !Near(p, colour, tolerance);
            });
            EXPECT_EQ(off, 0) << "first pixel " << slot[0][0] << "," << slot[0][1] << ","
                              << slot[0][2];
        };
    };
    struct TCase {
        const char* name;
        std::string file;  // in the test's folder
        std::function<void(const std::string& path)> make;
        std::vector<std::string> options;
        int exitCode;
        std::vector<std::string> errHas;  // the path is always named on a refusal
        TCheck check = nullptr;
    };
    const QRgb rose = qRgb(200, 40, 90);
    const TCase cases[] = {
        {"48 MP JPEG, left dark and right light, decoded at an eighth",
         "large.jpg",
         [](const std::string& path) {
             QImage image(8000, 6000, QImage::Format_Grayscale8);
             for (int y = 0; y < image.height(); ++y) {
                 uchar* line = image.scanLine(y);
                 std::fill(line, line + 4000, uchar(40));
                 std::fill(line + 4000, line + 8000, uchar(210));
             }
             SaveQImage(image, path, "jpeg");
         },
         {"--dither", "none"},
         0,
         {},
         [](const std::vector<std::array<int, 3>>& slot) {
             int wrong = 0;
             for (int y = 0; y < 60; ++y) {
                 for (int x = 0; x < 60; ++x) {
                     if (x >= 28 && x <= 31)
                         continue;  // the edge itself
                     const int grey = x < 30 ? 40 : 210;
                     wrong += !Near(slot[std::size_t(y * 60 + x)], {grey, grey, grey}, 5);
                 }
             }
             EXPECT_EQ(wrong, 0);
         }},
        {"1 x 100000 PNG, cropped",
         "tall.png",
         [&](const std::string& path) { SaveQImage(Solid(1, 100000, rose), path, "png"); },
         {"--dither", "none"},
         0,
         {},
         all({200, 40, 90}, 4)},
        {"1 x 100000 PNG, padded: one column in the middle",
         "tall.png",
         [&](const std::string& path) { SaveQImage(Solid(1, 100000, rose), path, "png"); },
         {"--dither", "none", "--fit", "pad"},
         0,
         {},
         [](const std::vector<std::array<int, 3>>& slot) {
             for (int y = 0; y < 60; ++y)
                 for (int x = 0; x < 60; ++x)
                     EXPECT_TRUE(Near(slot[std::size_t(y * 60 + x)],
                                      x == 29 ? std::array<int, 3>{200, 40, 90}
                                              : std::array<int, 3>{0, 0, 0},
                                      4))
                         << x << "," << y;
         }},
        // 180, 120, 90 in Display P3 is 190, 117, 84 in sRGB.
        {"Display P3 PNG",
         "p3.png",
         [](const std::string& path) {
             QImage image = Solid(16, 16, qRgb(180, 120, 90));
             image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
             SaveQImage(image, path, "png");
         },
         {"--dither", "none"},
         0,
         {},
         all({190, 117, 84}, 5)},
        // Stripes one pixel wide, four to a slot pixel: half the light, 188 in sRGB, not 128.
        {"black and white stripes scaled in linear light",
         "stripes.png",
         [](const std::string& path) {
             QImage image(240, 240, QImage::Format_RGB32);
             for (int x = 0; x < 240; ++x)
                 for (int y = 0; y < 240; ++y)
                     image.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
             SaveQImage(image, path, "png");
         },
         {"--dither", "none"},
         0,
         {},
         all({188, 188, 188}, 5)},
        {"flat grey, dithered by default: the mean kept",
         "grey.png",
         [](const std::string& path) {
             SaveQImage(Solid(90, 90, qRgb(100, 100, 100)), path, "png");
         },
         {},
         0,
         {},
         [](const std::vector<std::array<int, 3>>& slot) {
             std::array<double, 3> mean{};
             for (const auto& p : slot)
                 for (std::size_t k = 0; k < 3; ++k)
                     mean[k] += p[k] / double(slot.size());
             for (std::size_t k = 0; k < 3; ++k)
                 EXPECT_NEAR(mean[k], 100, 0.5) << k;
             EXPECT_NE(std::count(slot.begin(), slot.end(), slot[0]), std::ptrdiff_t(slot.size()));
         }},
        {"pure red, ordered dithering: exact everywhere",
         "red.png",
         [](const std::string& path) { SaveQImage(Solid(30, 40, qRgb(255, 0, 0)), path, "png"); },
         {"--dither", "ordered"},
         0,
         {},
         all({255, 0, 0}, 0)},
        {"a name that is not UTF-8",
         "caf\xE9.png",
         [&](const std::string& path) {
             // Qt's writer takes names as text; the file is renamed to the bytes afterwards.
             const std::string plain = Utf8(fs::path(path).parent_path() / "plain.png");
             SaveQImage(Solid(8, 8, rose), plain, "png");
             fs::rename(plain, path);
         },
         {"--dither", "none"},
         0,
         {},
         all({200, 40, 90}, 4)},
        {"truncated JPEG",
         "cut.jpg",
         [](const std::string& path) {
             SaveQImage(Busy(400, 300), path, "jpeg");
             Truncate(path, 0.6);
         },
         {},
         1,
         {"the JPEG image"}},
        {"truncated PNG",
         "cut.png",
         [](const std::string& path) {
             SaveQImage(Busy(400, 300), path, "png");
             Truncate(path, 0.6);
         },
         {},
         1,
         {"the PNG image"}},
        {"truncated BMP",
         "cut.bmp",
         [](const std::string& path) {
             SaveQImage(Busy(400, 300), path, "bmp");
             Truncate(path, 0.6);
         },
         {},
         1,
         {"the BMP image"}},
        {"truncated GIF",
         "cut.gif",
         [](const std::string& path) {
             WriteWholeFile(path, GifBytes(TGrid{2, 1, 30, {qRgb(250, 250, 10), qRgb(10, 30, 120)}}));
             Truncate(path, 0.6);
         },
         {},
         1,
         {"the GIF image"}},
        {"truncated WebP",
         "cut.webp",
         [](const std::string& path) {
             SaveQImage(Busy(400, 300), path, "webp");
             Truncate(path, 0.6);
         },
         {},
         1,
         {"the WebP image"}},
        {"truncated TIFF",
         "cut.tif",
         [](const std::string& path) {
             SaveQImage(Busy(400, 300), path, "tiff");
             Truncate(path, 0.6);
         },
         {},
         1,
         {"the TIFF image"}},
#ifndef _WIN32
        {"a FIFO",
         "pipe.png",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         {},
         1,
         {"pipe"}},
#endif
        {"a folder",
         "folder.jpg",
         [](const std::string& path) { fs::create_directory(path); },
         {},
         1,
         {"folder"}},
        {"HEIC",
         "photo.heic",
         [](const std::string& path) {
             std::vector<uint8_t> bytes = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'};
             bytes.resize(200, 0);
             WriteWholeFile(path, bytes);
         },
         {},
         1,
#ifdef KALVORO_WITH_HEIF
         {"the HEIC image is truncated or corrupt"}},
        // 180, 120, 90 in Display P3 is 190, 117, 84 in sRGB, as for the PNG.
        {"HEIC with a Display P3 profile",
         "p3.heic",
         HeifSample,
         {"--dither", "none"},
         0,
         {},
         all({190, 117, 84}, 5)},
        // Stored 80 x 40, left red and right blue, irot a quarter right: shown 40 x 80, red on
        // top. Its EXIF says "half turn", which libheif's turn already makes wrong to apply.
        {"HEIC turned once, by irot, not again by its EXIF",
         "turned.heic",
         HeifSample,
         {"--dither", "none", "--fit", "stretch"},
         0,
         {},
         [](const std::vector<std::array<int, 3>>& slot) {
             int wrong = 0;
             for (int y = 0; y < 60; ++y)
                 for (int x = 0; x < 60; ++x)
                     if (y < 27 || y > 32)
                         wrong += !Near(slot[std::size_t(y * 60 + x)],
                                        y < 30 ? std::array<int, 3>{220, 30, 30}
                                               : std::array<int, 3>{30, 30, 220},
                                        8);
             EXPECT_EQ(wrong, 0) << "top left " << slot[0][0] << "," << slot[0][1] << ","
                                 << slot[0][2];
         }},
        // The thumbnail is purple and the image green, so the slot shows which was decoded:
        // a 60 x 60 crop keeps 300 x 300 of the image, 120 x 120 of a 160 x 120 thumbnail,
        // two of its pixels to each of the slot's.
        {"HEIC whose thumbnail has enough pixels: the thumbnail",
         "thumbnail.heic",
         HeifSample,
         {"--dither", "none"},
         0,
         {},
         all({150, 40, 170}, 6)},
        {"HEIC whose thumbnail is too small: the image",
         "small-thumbnail.heic",
         HeifSample,
         {"--dither", "none"},
         0,
         {},
         all({40, 160, 60}, 6)},
        {"HEIC whose thumbnail has other proportions: the image",
         "square-thumbnail.heic",
         HeifSample,
         {"--dither", "none"},
         0,
         {},
         all({40, 160, 60}, 6)},
        // 200, 40, 90 at half opacity.
        {"HEIC, half transparent: laid on black",
         "alpha.heic",
         HeifSample,
         {"--dither", "none"},
         0,
         {},
         all({100, 20, 45}, 6)},
        {"HEIC cut short",
         "short.heic",
         [](const std::string& path) {
             HeifSample(path);
             Truncate(path, 0.7);
         },
         {},
         1,
         {"the HEIC image is truncated or corrupt"}},
        // Cut within its first box: named by the box, not by the zeros it starts with (WBMP).
        {"HEIC cut after 8 bytes",
         "cut.heic",
         [](const std::string& path) {
             WriteWholeFile(path, std::vector<uint8_t>{0, 0, 0, 0x18, 'f', 't', 'y', 'p'});
         },
         {},
         1,
         {"the HEIC image is truncated or corrupt"}},
        {"AVIF",
         "rose.avif",
         HeifSample,
         {"--dither", "none"},
         0,
         {},
         all({200, 40, 90}, 6)},
        // The same numbers tagged (nclx) with Display P3's primaries and sRGB's curve.
        {"AVIF tagged Display P3 by nclx",
         "p3.avif",
         HeifSample,
         {"--dither", "none"},
         0,
         {},
         all({190, 117, 84}, 6)},
        // Derived images as cameras write them are read; beyond that, refused before libheif
        // decodes anything (a chain of 4,000 grids took 47 s and 1.3 GB, 900 tiles seconds).
        {"HEIC grid of four tiles", "grid.heic", HeifSample, {"--dither", "none"}, 0, {},
         all({200, 40, 90}, 6)},
        {"HEIC identity over a grid", "identity-grid.heic", HeifSample, {"--dither", "none"}, 0,
         {}, all({200, 40, 90}, 6)},
        {"AVIF grid of four tiles", "grid.avif", HeifSample, {"--dither", "none"}, 0, {},
         all({200, 40, 90}, 6)},
        {"HEIC chain of 4,000 grids", "grid-chain.heic", HeifSample, {}, 1,
         {"made of images that are themselves made of others", "no camera writes"}},
        {"HEIC grid of grids", "grid-of-grids.heic", HeifSample, {}, 1,
         {"made of images that are themselves made of others"}},
        {"AVIF chain of 3,000 grids", "grid-chain.avif", HeifSample, {}, 1,
         {"made of images that are themselves made of others"}},
        {"HEIC grid of 900 tiles", "many-tiles.heic", HeifSample, {}, 1,
         {"made of more than 512 tiles"}},
        {"HEIC grid declaring a canvas far beyond its tile", "vast-canvas.heic", HeifSample, {}, 1,
         {"more than the 192 MB allowed"}},
        // A thumbnail that is not the image's to show, of more than half its sides (purple on
        // green); a file whose thumbnail decodes larger than its header says, read all the same.
        {"HEIC whose thumbnail is larger than thumbnails are: the image", "large-thumbnail.heic",
         HeifSample, {"--dither", "none"}, 0, {}, all({40, 160, 60}, 6)},
        {"HEIC with two thumbnails, one not of its header's size: read",
         "two-thumbnails.heic", HeifSample, {"--dither", "none"}, 0, {}, all({40, 160, 60}, 6)},
        // clap, irot and imir that the file does not mark essential are applied all the same:
        // cropped, no green is left; turned, rose and blue lie side by side (which on the left
        // is the mirror's, read differently by libheif's versions).
        {"AVIF whose transformations are not marked essential",
         "loose-transforms.avif",
         HeifSample,
         {"--dither", "none", "--fit", "stretch"},
         0,
         {},
         [](const std::vector<std::array<int, 3>>& slot) {
             const std::array<int, 3> rose{200, 40, 90}, blue{10, 40, 200};
             const bool roseLeft = Near(slot[30 * 60 + 5], rose, 8);
             int wrong = 0;
             for (int y = 0; y < 60; ++y)
                 for (int x = 0; x < 60; ++x)
                     if (x < 28 || x > 31)
                         wrong += !Near(slot[std::size_t(y * 60 + x)],
                                        (x < 30) == roseLeft ? rose : blue, 8);
             EXPECT_EQ(wrong, 0) << "top left " << slot[0][0] << "," << slot[0][1] << ","
                                 << slot[0][2];
         }},
        // A sequence with its first frame as a still image too reads as that image; without
        // it, and in other codings or layouts, the refusal names what the file holds.
        {"AVIF sequence with a still image", "sequence.avif", HeifSample, {"--dither", "none"}, 0,
         {}, all({200, 40, 90}, 6)},
        {"AVIF sequence alone", "sequence-only.avif", HeifSample, {}, 1,
         {"it is an image sequence, not a photo"}},
        {"HEIF coded as JPEG", "jpeg-coded.heif", HeifSample, {}, 1,
         {"it is a HEIF coded as JPEG (not read)"}},
        {"AVIF in the compact layout", "compact.avif", HeifSample, {}, 1,
         {"it is in the compact HEIF layout (a 'mini' box in place of 'meta')"}},
#else
         {"HEIC", "not supported on this system"}},
#endif
        // A TGA header of no pixels, whose first bytes are also a cursor's: named TGA.
        {"TGA of no pixels",
         "empty.tga",
         [](const std::string& path) {
             std::vector<uint8_t> bytes(18, 0);
             bytes[2] = 2;
             bytes[16] = 24;
             WriteWholeFile(path, bytes);
         },
         {},
         1,
         {"the TGA image is truncated or corrupt (the image has no pixels)"}},
        // Video and raw photos in the same boxes as HEIC, named by their brand.
        {"MP4 video",
         "clip.mp4",
         [](const std::string& path) {
             std::vector<uint8_t> bytes = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm',
                                           0, 0, 2, 0,   'i', 's', 'o', 'm', 'm', 'p', '4', '1'};
             bytes.resize(200, 0);
             WriteWholeFile(path, bytes);
         },
         {},
         1,
         {"the MP4 format is not read"}},
        {"Photoshop",
         "layers.psd",
         [](const std::string& path) {
             std::vector<uint8_t> bytes = {'8', 'B', 'P', 'S', 0, 1};
             bytes.resize(200, 0);
             WriteWholeFile(path, bytes);
         },
         {},
         1,
         {"Photoshop"}},
        {"unknown bytes",
         "noise.jpg",
         [](const std::string& path) { WriteWholeFile(path, std::vector<uint8_t>(300, 0x42)); },
         {},
         1,
         {"unknown"}},
        // 12000 x 12000 in the header: 550 MB to decode. Refused on the header alone.
        {"a PNG too large to decode",
         "huge.png",
         [](const std::string& path) {
             SaveQImage(Solid(1, 1, rose), path, "png");
             auto bytes = ReadWholeFile(path);
             const uint8_t size[] = {0, 0, 0x2E, 0xE0};  // 12000, big-endian
             std::copy(size, size + 4, bytes.begin() + 16);
             std::copy(size, size + 4, bytes.begin() + 20);
             // The header's CRC-32, over its type and its 13 bytes of data.
             uint32_t crc = 0xFFFFFFFF;
             for (std::size_t i = 12; i < 12 + 4 + 13; ++i) {
                 crc ^= bytes[i];
                 for (int bit = 0; bit < 8; ++bit)
                     crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
             }
             crc = ~crc;
             for (int k = 0; k < 4; ++k)
                 bytes[29 + std::size_t(k)] = uint8_t(crc >> (24 - 8 * k));
             WriteWholeFile(path, bytes);
         },
         {},
         1,
         {"12000 x 12000", "more than the 192 MB allowed"}},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        // Windows names are UTF-16: there is no name that is not UTF-8.
        if (std::string(c.name) == "a name that is not UTF-8")
            continue;
#endif
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / c.file);
        c.make(image);
        const TCliRun run = RunCli(Concat({"pictures", "import", file, image}, c.options));
        EXPECT_EQ(run.code, c.exitCode) << run.err;
        for (const auto& part : c.errHas)
            EXPECT_TRUE(Contains(run.err, part)) << run.err;
        const auto after = ReadWholeFile(file);
        if (c.exitCode != 0) {
            EXPECT_TRUE(Contains(run.err, image)) << run.err;
            EXPECT_TRUE(Contains(run.err, "Nothing was written")) << run.err;
            EXPECT_TRUE(after == patched);
            continue;
        }
        ASSERT_EQ(after.size(), patched.size());
        c.check(SlotColours(after, 0xA2EB00, 60, 60));
    }
}

#ifdef KALVORO_WITH_HEIF
// The slot that one HEIC or AVIF sample makes in slot 1 of a language-patched fixture.
std::vector<std::array<int, 3>> HeifSlot(const std::string& sample) {
    TempDir dir;
    const std::string file = Utf8(dir / "firmware.bin");
    WriteWholeFile(file, PatchedFixture(0, TPatchMethod::Languages));
    const std::string image = Utf8(dir / sample);
    HeifSample(image);
    const TCliRun run = RunCli({"pictures", "import", file, image, "--dither", "none"});
    EXPECT_EQ(run.code, 0) << run.err;
    return SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
}

// Premultiplied colours are undone before the picture is laid on black: the slot is that of the
// same picture with straight alpha, the fading edge included (no darker ring).
TEST(CliPictures, PremultipliedAlphaReadsAsStraightAlpha) {
    const auto premultiplied = HeifSlot("premultiplied.avif");
    const auto straight = HeifSlot("straight-alpha.avif");
    ASSERT_EQ(premultiplied.size(), straight.size());
    int differ = 0;
    // To within a step of the slot's 5-bit red and blue.
    for (std::size_t i = 0; i < straight.size(); ++i)
        if (!Near(premultiplied[i], straight[i], 8) && ++differ <= 3)
            ADD_FAILURE() << "row " << i / 60 << ": " << premultiplied[i][0] << ","
                          << premultiplied[i][1] << "," << premultiplied[i][2] << " against "
                          << straight[i][0] << "," << straight[i][1] << "," << straight[i][2];
    EXPECT_EQ(differ, 0);
    // The reference itself: rose at half opacity on black in the top half.
    EXPECT_TRUE(Near(straight[10 * 60 + 30], {100, 20, 45}, 6))
        << straight[10 * 60 + 30][0] << "," << straight[10 * 60 + 30][1] << ","
        << straight[10 * 60 + 30][2];
}

#ifndef _WIN32
// The peak resident memory of kalvoro-cli importing `image` into a fresh fixture, in bytes.
std::size_t ImportPeak(const std::string& image) {
    TempDir dir;
    const std::string file = Utf8(dir / "firmware.bin");
    const fs::path report = dir / "peak";
    WriteWholeFile(file, PatchedFixture(0, TPatchMethod::Languages));
    // In a copy of this process, whose only child is the import: its children's peak is the
    // import's own.
    const int code = testing::InChild([&] {
        const TCliRun run = RunCli({"pictures", "import", file, image});
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        std::ofstream(report) << usage.ru_maxrss;
        return run.code;
    });
    EXPECT_EQ(code, 0);
    std::ifstream in(report);
    std::size_t kilobytes = 0;
    in >> kilobytes;
    return kilobytes * 1024;
}

// The tiles of a grid decoded side by side are charged what each holds (the AV1 decoder's own
// frame grows with the cores it runs on): above an import of a PNG of one pixel, the grid's
// import peaks within the decode budget however many cores there are. This 5 x 4 grid of 18 MP
// peaked 216-224 MiB above it on 15 cores (the budget is 192 MiB) when each tile was charged
// its planes alone; on a few cores it stays within the budget either way.
TEST(CliPictures, AvifGridDecodesWithinTheBudget) {
#ifdef KALVORO_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's quarantine and shadow memory are part of every peak";
#endif
    TempDir dir;
    const std::string grid = Utf8(dir / "busy-grid.avif");
    const std::string png = Utf8(dir / "dot.png");
    HeifSample(grid);
    SaveQImage(Solid(1, 1, qRgb(200, 40, 90)), png, "png");
    const std::size_t base = ImportPeak(png);
    const std::size_t peak = ImportPeak(grid);
    ASSERT_GT(base, 0u);
    EXPECT_LE(peak - std::min(peak, base), kMaxDecodeBytes)
        << "peak " << peak / 1000000 << " MB, of which " << base / 1000000
        << " MB for any import, on " << std::thread::hardware_concurrency() << " cores";
}
#endif
#endif

// Files whose decoding a hostile user drives (by scans, by declared sizes), formats not read,
// damage the decoders pass over: each refused by name or read, and nothing of the libraries'
// own output on the terminal. Their time and memory are measured by tools/measure (hostile).
TEST(CliPictures, HostilePhotos) {
    using TCheck = std::function<void(const std::vector<std::array<int, 3>>& slot)>;
    // Rose in the top half, blue in the bottom half (two rows at the edge left out).
    const TCheck roseOverBlue = [](const std::vector<std::array<int, 3>>& slot) {
        int wrong = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (y < 29 || y > 30)
                    wrong += !Near(
                        slot[std::size_t(y * 60 + x)],
                        y < 30 ? std::array<int, 3>{200, 40, 90} : std::array<int, 3>{10, 40, 200},
                        4);
        EXPECT_EQ(wrong, 0) << "top left " << slot[0][0] << "," << slot[0][1] << "," << slot[0][2];
    };
    const TCheck rose = [](const std::vector<std::array<int, 3>>& slot) {
        const auto off = std::count_if(slot.begin(), slot.end(), [](const auto& p) {
            return !Near(p, {200, 40, 90}, 6);
        });
        EXPECT_EQ(off, 0) << "first pixel " << slot[0][0] << "," << slot[0][1] << "," << slot[0][2];
    };
    struct TCase {
        const char* file;  // a testing::HostilePhotos() file
        int exitCode;
        std::vector<std::string> errHas;
        TCheck check = nullptr;
    };
    const std::string readable =
        "Kalvoro reads PNG, JPEG, BMP, GIF, WebP, TIFF, TGA, HEIC, HEIF and AVIF";
    const TCase cases[] = {
        {"repeated-scans.jpg",
         1,
         {"the JPEG image is truncated or corrupt", "Inconsistent progression"}},
        {"huge-progressive.jpg", 1, {"40000 x 40000", "more than the 192 MB allowed"}},
        {"huge-screen.gif", 1, {"7000 x 6800", "more than the 192 MB allowed"}},
        {"huge-lossless.webp", 1, {"6900 x 6900", "more than the 192 MB allowed"}},
        {"top-down.bmp", 0, {}, roseOverBlue},
        {"photo.tga", 0, {}, roseOverBlue},
        {"drawing.svg", 1, {"the SVG format is not read; " + readable}},
        {"icon.xpm", 1, {"the XPM format is not read; " + readable}},
        {"grey.pgm", 1, {"the PGM format is not read; " + readable}},
        {"icon.ico", 1, {"the ICO format is not read; " + readable}},
        {"bad-profile.png",
         0,
         {"Warning: Image", "colour profile is broken and was ignored"},
         rose},
        {"bad-profile.jpg",
         0,
         {"Warning: Image", "colour profile is broken and was ignored"},
         rose},
        {"past-palette.png", 1, {"the PNG image is truncated or corrupt", "palette"}},
        {"cut-trailer.gif", 1, {"the GIF image is truncated or corrupt"}},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / c.file);
        testing::HostilePhoto(c.file).Write(image);
        const TCliRun run = RunCli({"pictures", "import", file, image, "--dither", "none"});
        EXPECT_EQ(run.code, c.exitCode) << run.err;
        for (const auto& part : c.errHas)
            EXPECT_TRUE(Contains(run.err, part)) << run.err;
        // Every line on stderr is Kalvoro's own: none of libpng's, libtiff's or Qt's.
        for (const char* foreign : {"qt.", "libpng", "TIFF", "QColorSpace", "Corrupt JPEG"}) {
            std::size_t line = 0;
            while (line < run.err.size()) {
                const std::size_t end = std::min(run.err.find('\n', line), run.err.size());
                const std::string text = run.err.substr(line, end - line);
                EXPECT_FALSE(text.rfind(foreign, 0) == 0) << run.err;
                line = end + 1;
            }
        }
        const auto after = ReadWholeFile(file);
        if (c.exitCode != 0) {
            EXPECT_TRUE(Contains(run.err, image)) << run.err;
            EXPECT_TRUE(after == patched);
            continue;
        }
        ASSERT_EQ(after.size(), patched.size());
        c.check(SlotColours(after, 0xA2EB00, 60, 60));
    }
}

// The layouts PNG, TIFF and WebP store pixels in, each to the colour worked out here: 16 bits,
// grey, a palette, alpha laid on black, a Display P3 profile, and a large WebP shrunk while
// it decodes. Whichever reader takes a file, the slot shows the same colour.
TEST(CliPictures, EveryLayoutOfPngTiffAndWebp) {
    struct TCase {
        const char* name;
        const char* file;
        QImage image;
        const char* format;
        std::array<int, 3> expected;
        int tolerance;
    };
    const QRgb rose = qRgb(200, 40, 90);
    QImage p3 = Solid(64, 48, qRgb(180, 120, 90));
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QImage grey(50, 40, QImage::Format_Grayscale8);
    grey.fill(uint(120));
    QImage palette = Solid(40, 40, rose).convertToFormat(QImage::Format_Indexed8);
    // 180, 120, 90 in Display P3 is 190, 117, 84 in sRGB.
    const TCase cases[] = {
        {"16-bit PNG",
         "deep.png",
         Solid(40, 30, rose, QImage::Format_RGBA64),
         "png",
         {200, 40, 90},
         4},
        {"grey PNG", "grey.png", grey, "png", {120, 120, 120}, 4},
        {"palette PNG", "palette.png", palette, "png", {200, 40, 90}, 4},
        {"half transparent PNG, laid on black",
         "alpha.png",
         Solid(40, 40, qRgba(200, 40, 90, 128), QImage::Format_ARGB32),
         "png",
         {100, 20, 45},
         5},
        {"Display P3 PNG", "p3.png", p3, "png", {190, 117, 84}, 5},
        {"TIFF", "rose.tif", Solid(40, 30, rose), "tiff", {200, 40, 90}, 4},
        {"Display P3 TIFF", "p3.tif", p3, "tiff", {190, 117, 84}, 5},
        {"half transparent TIFF, laid on black",
         "alpha.tif",
         Solid(40, 40, qRgba(200, 40, 90, 128), QImage::Format_ARGB32),
         "tiff",
         {100, 20, 45},
         5},
        {"large WebP, shrunk while decoded",
         "large.webp",
         Solid(2000, 1500, rose),
         "webp",
         {200, 40, 90},
         6},
        {"Display P3 WebP", "p3.webp", p3, "webp", {190, 117, 84}, 6},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / c.file);
        SaveQImage(c.image, image, c.format);
        const TCliRun run = RunCli({"pictures", "import", file, image, "--dither", "none"});
        ASSERT_EQ(run.code, 0) << run.err;
        const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
        const auto off = std::count_if(slot.begin(), slot.end(), [&](const auto& p) {
            return !Near(p, c.expected, c.tolerance);
        });
        EXPECT_EQ(off, 0) << "first pixel " << slot[0][0] << "," << slot[0][1] << "," << slot[0][2];
    }
}

// Whether ImageMagick's convert is there to make the files Qt cannot write (on Windows the
// name is the system's disk converter's: not asked).
bool HaveImageMagick() {
#ifdef _WIN32
    return false;
#else
    return std::system("convert -version >/dev/null 2>&1") == 0;
#endif
}

// The CRC of a PNG chunk's type and data.
uint32_t PngCrc(const uint8_t* data, std::size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// IFD0 with one entry, Orientation, in Motorola byte order.
std::vector<uint8_t> ExifBlock(uint8_t orientation) {
    return {'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00,        0x08, 0x00, 0x01, 0x01, 0x12, 0x00,
            0x03, 0x00, 0x00, 0x00, 0x01, 0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

// An eXIf chunk right after IHDR, or (atEnd) just before IEND.
void AddPngExif(const std::string& path, uint8_t orientation, bool atEnd) {
    auto bytes = ReadWholeFile(path);
    const std::vector<uint8_t> exif = ExifBlock(orientation);
    std::vector<uint8_t> chunk = {0, 0, 0, uint8_t(exif.size()), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    const uint32_t crc = PngCrc(chunk.data() + 4, chunk.size() - 4);
    for (int k = 3; k >= 0; --k)
        chunk.push_back(uint8_t(crc >> (8 * k)));
    const std::size_t at = atEnd ? bytes.size() - 12 : 33;
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    WriteWholeFile(path, bytes);
}

// Qt writes the simple WebP layout, which has no room for EXIF: rewritten as the extended one,
// VP8X first and EXIF after the image.
void AddWebpExif(const std::string& path, uint8_t orientation, int width, int height) {
    const auto simple = ReadWholeFile(path);
    ASSERT_GT(simple.size(), 20u);
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W',  'E', 'B', 'P',
                              'V', 'P', '8', 'X', 10, 0, 0, 0, 0x08, 0,   0,   0};
    for (const int v : {width - 1, height - 1})
        for (int k = 0; k < 3; ++k)
            b.push_back(uint8_t(v >> (8 * k)));
    b.insert(b.end(), simple.begin() + 12, simple.end());
    const std::vector<uint8_t> exif = ExifBlock(orientation);
    b.insert(b.end(), {'E', 'X', 'I', 'F', uint8_t(exif.size()), 0, 0, 0});
    b.insert(b.end(), exif.begin(), exif.end());
    const std::size_t riff = b.size() - 8;
    for (int k = 0; k < 4; ++k)
        b[std::size_t(4 + k)] = uint8_t(riff >> (8 * k));
    WriteWholeFile(path, b);
}

// Qt's simple WebP rewritten as the extended layout with an ICC profile: VP8X, ICCP, then the
// image.
void AddWebpProfile(const std::string& path, const std::vector<uint8_t>& icc, int width,
                    int height) {
    const auto simple = ReadWholeFile(path);
    ASSERT_GT(simple.size(), 20u);
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W',  'E', 'B', 'P',
                              'V', 'P', '8', 'X', 10, 0, 0, 0, 0x20, 0,   0,   0};
    for (const int v : {width - 1, height - 1})
        for (int k = 0; k < 3; ++k)
            b.push_back(uint8_t(v >> (8 * k)));
    b.insert(b.end(), {'I', 'C', 'C', 'P'});
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(icc.size() >> (8 * k)));
    b.insert(b.end(), icc.begin(), icc.end());
    if (icc.size() % 2 != 0)
        b.push_back(0);
    b.insert(b.end(), simple.begin() + 12, simple.end());
    const std::size_t riff = b.size() - 8;
    for (int k = 0; k < 4; ++k)
        b[std::size_t(4 + k)] = uint8_t(riff >> (8 * k));
    WriteWholeFile(path, b);
}

#ifdef KALVORO_TEST_LCMS
// ---- Colour profiles: each file's colour against LittleCMS's own conversion of it ----

using TBytes = std::vector<uint8_t>;

TBytes SavedProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    TBytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// What the LUT profiles below stand for: device values to Lab through an sRGB colour made of
// them by the model, so that a reader which ignores the profile shows another colour.
struct TLutModel {
    bool Cmyk;
    cmsHTRANSFORM SrgbToLab;
};

int LutSample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* model = static_cast<const TLutModel*>(cargo);
    double rgb[3];
    if (model->Cmyk) {
        // Inks that darken less than the naive formula says, and a cyan with some green.
        const double k = 1 - 0.8 * in[3] / 65535.0;
        rgb[0] = std::pow(1 - in[0] / 65535.0, 0.5) * k;
        rgb[1] = std::pow(1 - 0.7 * in[1] / 65535.0, 0.7) * k;
        rgb[2] = std::pow(1 - 0.9 * in[2] / 65535.0, 0.6) * k;
    } else {
        // Red, green and blue taken round.
        rgb[0] = in[1] / 65535.0;
        rgb[1] = in[2] / 65535.0;
        rgb[2] = in[0] / 65535.0;
    }
    cmsUInt16Number device[3];
    for (int c = 0; c < 3; ++c)
        device[c] = cmsUInt16Number(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 65535));
    cmsDoTransform(model->SrgbToLab, device, out, 1);
    return 1;
}

// A LUT-based profile (a version 2 one, its A2B0 an mft2) for RGB or CMYK pixels.
TBytes LutProfile(bool cmyk) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    const TLutModel model{cmyk, cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_LabV2_16,
                                                   INTENT_RELATIVE_COLORIMETRIC, 0)};
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmyk ? cmsSigOutputClass : cmsSigInputClass);
    cmsSetColorSpace(profile, cmyk ? cmsSigCmykData : cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    const int channels = cmyk ? 4 : 3;
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, cmsUInt32Number(channels), 3, nullptr);
    cmsStageSampleCLut16bit(clut, &LutSample, const_cast<TLutModel*>(&model), 0);
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* name = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(name, "en", "US", cmyk ? "test press" : "test scanner");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, name);
    cmsMLUfree(name);
    cmsPipelineFree(lut);
    cmsDeleteTransform(model.SrgbToLab);
    return SavedProfile(profile);
}

// A matrix profile of Display P3's primaries and sRGB's curve.
TBytes P3Profile() {
    const cmsCIExyY white{0.3127, 0.329, 1};
    const cmsCIExyYTRIPLE primaries{{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return SavedProfile(profile);
}

// The sRGB colour LittleCMS makes of one pixel (8 bits a channel) under the profile.
std::array<int, 3> ThroughProfile(const TBytes& icc, const std::vector<uint8_t>& pixel,
                                  cmsUInt32Number format) {
    cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, format, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    cmsUInt16Number out[3] = {};
    if (t != nullptr)
        cmsDoTransform(t, pixel.data(), out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(srgb);
    return {out[0] / 257, out[1] / 257, out[2] / 257};
}

// A JPEG of w x h pixels of one colour of the given components (1, 3 or 4), with the profile
// in APP2; CMYK with Adobe's marker or without it, or stored as YCCK.
void WriteJpeg(const std::string& path, int components, const std::vector<uint8_t>& pixel,
               const TBytes& icc, bool adobe = true, bool ycck = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 48;
    c.image_height = 40;
    c.input_components = components;
    c.in_color_space = components == 4 ? JCS_CMYK : components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    if (ycck)
        jpeg_set_colorspace(&c, JCS_YCCK);
    if (components == 4)
        c.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_set_quality(&c, 98, TRUE);
    jpeg_start_compress(&c, TRUE);
    if (!icc.empty())
        jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    std::vector<uint8_t> row;
    for (unsigned x = 0; x < c.image_width; ++x)
        row.insert(row.end(), pixel.begin(), pixel.end());
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    WriteWholeFile(path, TBytes(out, out + size));
    std::free(out);
}

// A CMYK TIFF of one colour (8 or 16 bits a sample, no ink at 0) with the profile.
void WriteCmykTiff(const std::string& path, const std::vector<uint16_t>& ink, int bits,
                   const TBytes& icc) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const uint32_t w = 40, h = 30;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < w; ++x)
        for (const uint16_t v : ink) {
            if (bits == 8) {
                row.push_back(uint8_t(v >> 8));
            } else {
                row.push_back(uint8_t(v));  // the host's order, little-endian here
                row.push_back(uint8_t(v >> 8));
            }
        }
    for (uint32_t y = 0; y < h; ++y)
        TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
}

TBytes PngChunkOf(const char* type, const TBytes& data) {
    TBytes chunk = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16),
                    uint8_t(data.size() >> 8), uint8_t(data.size())};
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uint32_t crc = PngCrc(chunk.data() + 4, chunk.size() - 4);
    for (int k = 3; k >= 0; --k)
        chunk.push_back(uint8_t(crc >> (8 * k)));
    return chunk;
}

// A PNG written by Qt with chunks put right after IHDR: iCCP of the profile when given, gAMA
// when gamma > 0, cICP when given.
void WritePng(const std::string& path, const QImage& image, const TBytes& icc, double gamma,
              const std::vector<uint8_t>& cicp) {
    SaveQImage(image, path, "png");
    TBytes bytes = ReadWholeFile(path);
    TBytes extra;
    if (!cicp.empty()) {
        const TBytes chunk = PngChunkOf("cICP", cicp);
        extra.insert(extra.end(), chunk.begin(), chunk.end());
    }
    if (!icc.empty()) {
        const QByteArray z =
            qCompress(QByteArray(reinterpret_cast<const char*>(icc.data()), qsizetype(icc.size())))
                .mid(4);  // Qt's four bytes of length before the zlib stream
        TBytes data = {'t', 'e', 's', 't', 0, 0};
        data.insert(data.end(), z.begin(), z.end());
        const TBytes chunk = PngChunkOf("iCCP", data);
        extra.insert(extra.end(), chunk.begin(), chunk.end());
    }
    if (gamma > 0) {
        const auto g = uint32_t(std::lround(100000 / gamma));
        const TBytes chunk =
            PngChunkOf("gAMA", {uint8_t(g >> 24), uint8_t(g >> 16), uint8_t(g >> 8), uint8_t(g)});
        extra.insert(extra.end(), chunk.begin(), chunk.end());
    }
    bytes.insert(bytes.begin() + 33, extra.begin(), extra.end());
    WriteWholeFile(path, bytes);
}

// Each kind of embedded profile applied as LittleCMS applies it, against its own conversion of
// the file's one colour: LUT-based RGB, CMYK (Adobe's inverted, plain, YCCK) and grey profiles
// in JPEG, PNG and TIFF; PNG's cICP above its gAMA and iCCP; a profile whose illuminant is not
// D50 applied without a warning; one for other pixels not applied, and said so. Each
// expected colour is far from the one a reader ignoring the profile would show.
TEST(CliPictures, EveryKindOfColourProfileIsApplied) {
    const TBytes rgbLut = LutProfile(false), cmykLut = LutProfile(true), p3 = P3Profile();
    // The P3 profile with a D65 illuminant in its header, as some writers leave it.
    TBytes d65 = p3;
    const uint8_t d65Xyz[12] = {0, 0, 0xF3, 0x54, 0, 1, 0, 0, 0, 1, 0x16, 0xC9};
    std::copy(std::begin(d65Xyz), std::end(d65Xyz), d65.begin() + 68);
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    const TBytes greyLinear = SavedProfile(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);

    const std::vector<uint8_t> rgb = {200, 60, 30}, cmyk = {30, 150, 200, 40};
    const std::vector<uint8_t> inverted = {225, 105, 55, 215};
    const auto naiveCmyk = [&] {
        std::array<int, 3> c{};
        for (int k = 0; k < 3; ++k)
            c[std::size_t(k)] = (255 - cmyk[std::size_t(k)]) * (255 - cmyk[3]) / 255;
        return c;
    }();
    const std::array<int, 3> asStored = {200, 60, 30};
    const std::array<int, 3> expectedRgbLut = ThroughProfile(rgbLut, rgb, TYPE_RGB_8);
    const std::array<int, 3> expectedCmyk = ThroughProfile(cmykLut, cmyk, TYPE_CMYK_8);
    const std::array<int, 3> expectedP3 = ThroughProfile(p3, rgb, TYPE_RGB_8);
    // Grey 100 in a linear grey space is sRGB's grey of that light.
    const int linearGrey = int(std::lround(
        255 * (100 / 255.0 <= 0.0031308 ? 12.92 * 100 / 255.0
                                        : 1.055 * std::pow(100 / 255.0, 1 / 2.4) - 0.055)));
    const std::array<int, 3> expectedGrey = {linearGrey, linearGrey, linearGrey};
    QImage rgbImage = Solid(48, 40, qRgb(rgb[0], rgb[1], rgb[2]));
    QImage greyImage(48, 40, QImage::Format_Grayscale8);
    greyImage.fill(uint(100));

    struct TCase {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> write;
        std::array<int, 3> expected, naive;
        bool warned = false;
    };
    const TCase cases[] = {
        {"RGB JPEG with a LUT-based profile",
         "lut.jpg",
         [&](const std::string& p) { WriteJpeg(p, 3, rgb, rgbLut); },
         expectedRgbLut,
         asStored},
        {"CMYK JPEG with a press profile, Adobe's inverted CMYK",
         "adobe.jpg",
         [&](const std::string& p) { WriteJpeg(p, 4, inverted, cmykLut); },
         expectedCmyk,
         naiveCmyk},
        {"CMYK JPEG with a press profile, plain CMYK",
         "plain-cmyk.jpg",
         [&](const std::string& p) { WriteJpeg(p, 4, cmyk, cmykLut, false); },
         expectedCmyk,
         {cmyk[0] * cmyk[3] / 255, cmyk[1] * cmyk[3] / 255, cmyk[2] * cmyk[3] / 255}},
        {"YCCK JPEG with a press profile",
         "ycck.jpg",
         [&](const std::string& p) { WriteJpeg(p, 4, inverted, cmykLut, true, true); },
         expectedCmyk,
         naiveCmyk},
        {"grey JPEG with a linear grey profile",
         "grey.jpg",
         [&](const std::string& p) { WriteJpeg(p, 1, {100}, greyLinear); },
         expectedGrey,
         {100, 100, 100}},
        {"CMYK TIFF with a press profile",
         "cmyk.tif",
         [&](const std::string& p) {
             WriteCmykTiff(p, {30 * 257, 150 * 257, 200 * 257, 40 * 257}, 8, cmykLut);
         },
         expectedCmyk,
         naiveCmyk},
        {"16-bit CMYK TIFF with a press profile",
         "cmyk16.tif",
         [&](const std::string& p) {
             WriteCmykTiff(p, {30 * 257, 150 * 257, 200 * 257, 40 * 257}, 16, cmykLut);
         },
         expectedCmyk,
         naiveCmyk},
        {"16-bit PNG with a LUT-based profile",
         "lut16.png",
         [&](const std::string& p) {
             WritePng(p, rgbImage.convertToFormat(QImage::Format_RGBX64), rgbLut, 0, {});
         },
         expectedRgbLut,
         asStored},
        {"grey PNG with a linear grey profile",
         "grey.png",
         [&](const std::string& p) { WritePng(p, greyImage, greyLinear, 0, {}); },
         expectedGrey,
         {100, 100, 100}},
        {"PNG whose cICP (sRGB) is above its gAMA (linear)",
         "cicp.png",
         [&](const std::string& p) { WritePng(p, rgbImage, {}, 1.0, {1, 13, 0, 1}); },
         asStored,
         {int(std::lround(255 * std::pow(200 / 255.0, 1 / 2.2))),
          int(std::lround(255 * std::pow(60 / 255.0, 1 / 2.2))),
          int(std::lround(255 * std::pow(30 / 255.0, 1 / 2.2)))}},
        {"PNG whose cICP (Display P3) is above its LUT-based iCCP",
         "cicp-p3.png",
         [&](const std::string& p) { WritePng(p, rgbImage, rgbLut, 0, {12, 13, 0, 1}); },
         expectedP3,
         expectedRgbLut},
        {"PNG whose profile's illuminant is not D50",
         "d65.png",
         [&](const std::string& p) { WritePng(p, rgbImage, d65, 0, {}); },
         expectedP3,
         asStored},
        {"WebP with a LUT-based profile",
         "lut.webp",
         [&](const std::string& p) {
             SaveQImage(rgbImage, p, "webp");
             AddWebpProfile(p, rgbLut, 48, 40);
         },
         expectedRgbLut,
         asStored},
        {"RGB PNG with a CMYK profile: not applied, and said",
         "wrong.png",
         [&](const std::string& p) { WritePng(p, rgbImage, cmykLut, 0, {}); },
         asStored,
         expectedCmyk,
         true},
    };
    const int tolerance = 6;
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(Near(c.expected, c.naive, 3 * tolerance));  // the case tells them apart
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / c.file);
        c.write(image);
        const TCliRun run = RunCli({"pictures", "import", file, image, "--dither", "none"});
        EXPECT_EQ(run.code, 0) << run.err;
        if (run.code != 0)
            continue;
        EXPECT_EQ(Contains(run.err, "colour profile is broken and was ignored"), c.warned)
            << run.err;
        const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
        const auto off = std::count_if(slot.begin(), slot.end(), [&](const auto& p) {
            return !Near(p, c.expected, tolerance);
        });
        EXPECT_EQ(off, 0) << "first pixel " << slot[0][0] << "," << slot[0][1] << "," << slot[0][2]
                          << ", expected " << c.expected[0] << "," << c.expected[1] << ","
                          << c.expected[2];
    }
}
#endif

// Each of the eight EXIF orientations, stored as PNG, WebP and TIFF keep them, comes out
// upright as JPEG's does: the upright picture is four coloured quarters, stored turned and
// mirrored the other way, tagged, and every quarter must land where it belongs.
TEST(CliPictures, EveryFormatsOrientationIsApplied) {
    const std::array<QRgb, 4> quarters = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 210),
                                          qRgb(230, 230, 230)};
    QImage upright(80, 48, QImage::Format_RGB32);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x)
            upright.setPixel(x, y, quarters[std::size_t((y >= 24) * 2 + (x >= 40))]);
    const bool magick = HaveImageMagick();
    const char* const tiffNames[] = {"",           "TopLeft", "TopRight", "BottomRight",
                                     "BottomLeft", "LeftTop", "RightTop", "RightBottom",
                                     "LeftBottom"};
    struct TLayout {
        const char* name;
        const char* file;
        std::function<void(const QImage& stored, const std::string& path, uint8_t value)> make;
    };
    const TLayout layouts[] = {
        {"PNG, eXIf before the pixels", "turned.png",
         [](const QImage& stored, const std::string& path, uint8_t value) {
             SaveQImage(stored, path, "png");
             AddPngExif(path, value, false);
         }},
        {"PNG, eXIf after the pixels", "late.png",
         [](const QImage& stored, const std::string& path, uint8_t value) {
             SaveQImage(stored, path, "png");
             AddPngExif(path, value, true);
         }},
        {"interlaced PNG (ImageMagick)", "interlaced.png",
         [](const QImage& stored, const std::string& path, uint8_t value) {
             const std::string plain = path + ".plain.png";
             SaveQImage(stored, plain, "png");
             const std::string command =
                 "convert '" + plain +
                 "' -interlace PNG -define png:exclude-chunk=gAMA,cHRM,sRGB,iCCP '" + path + "'";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
             AddPngExif(path, value, false);
         }},
        {"palette PNG", "palette.png",
         [](const QImage& stored, const std::string& path, uint8_t value) {
             SaveQImage(stored.convertToFormat(QImage::Format_Indexed8), path, "png");
             AddPngExif(path, value, false);
         }},
        {"WebP", "turned.webp",
         [](const QImage& stored, const std::string& path, uint8_t value) {
             SaveQImage(stored, path, "webp");
             AddWebpExif(path, value, stored.width(), stored.height());
         }},
        {"TIFF, its own Orientation tag (ImageMagick)", "turned.tif",
         [&](const QImage& stored, const std::string& path, uint8_t value) {
             const std::string plain = path + ".png";
             SaveQImage(stored, plain, "png");
             const std::string command = "convert '" + plain + "' -orient " + tiffNames[value] +
                                         " -compress none '" + path + "'";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         }},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const TLayout& layout : layouts) {
        if ((std::string(layout.file) == "turned.tif" ||
             std::string(layout.file) == "interlaced.png") &&
            !magick)
            continue;
        for (uint8_t value = 1; value <= 8; ++value) {
            SCOPED_TRACE(std::string(layout.name) + ", orientation " + std::to_string(value));
            // Shown = turned right after mirroring and flipping; so stored = the reverse.
            const bool mirror = value == 2 || value == 3 || value == 7 || value == 8;
            const bool flip = value == 3 || value == 4 || value == 5 || value == 8;
            const bool turn = value >= 5;
            QImage stored = turn ? upright.transformed(QTransform().rotate(-90)) : upright;
            stored = stored.mirrored(mirror, flip);
            TempDir dir;
            const std::string file = Utf8(dir / "firmware.bin");
            WriteWholeFile(file, patched);
            const std::string image = Utf8(dir / layout.file);
            layout.make(stored, image, value);
            const TCliRun run =
                RunCli({"pictures", "import", file, image, "--dither", "none", "--fit", "stretch"});
            ASSERT_EQ(run.code, 0) << run.err;
            const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
            for (int q = 0; q < 4; ++q) {
                const int x = q % 2 ? 45 : 14, y = q / 2 ? 45 : 14;
                const QRgb c = quarters[std::size_t(q)];
                const auto& got = slot[std::size_t(y * 60 + x)];
                EXPECT_TRUE(Near(got, {qRed(c), qGreen(c), qBlue(c)}, 6))
                    << "quarter " << q << " is " << got[0] << "," << got[1] << "," << got[2];
            }
        }
    }
}

// Refusals of broken files are the program's own lines only: no line of libpng's or libtiff's
// reaches the terminal, nor libtiff's name for the file ("foo", as Qt's TIFF reader opens it).
TEST(CliPictures, BrokenFilesAreRefusedInTheProgramsOwnWords) {
    const bool magick = HaveImageMagick();
    // The PNG with IHDR's byte at (bit depth 24, colour type 25) set, its CRC made right or not.
    const auto png = [](const QImage& image, int at, uint8_t value, bool crcRight) {
        return [=](const std::string& path) {
            SaveQImage(image, path, "png");
            auto b = ReadWholeFile(path);
            b[std::size_t(at)] = value;
            const uint32_t crc = PngCrc(b.data() + 12, 17) ^ (crcRight ? 0u : 1u);
            for (int k = 0; k < 4; ++k)
                b[std::size_t(29 + k)] = uint8_t(crc >> (8 * (3 - k)));
            WriteWholeFile(path, b);
        };
    };
    // The first IDAT's deflate block made one of the reserved type (zlib's "invalid block
    // type"), its CRC made right; or only its CRC made wrong.
    const auto damagedIdat = [](const std::string& path, bool crcOnly) {
        auto b = ReadWholeFile(path);
        for (std::size_t at = 8; at + 12 <= b.size();) {
            const std::size_t n = std::size_t(b[at]) << 24 | std::size_t(b[at + 1]) << 16 |
                                  std::size_t(b[at + 2]) << 8 | b[at + 3];
            if (std::string(b.begin() + std::ptrdiff_t(at + 4),
                            b.begin() + std::ptrdiff_t(at + 8)) == "IDAT") {
                ASSERT_GT(n, 3u);
                if (!crcOnly)
                    b[at + 10] = 0x07;
                const uint32_t crc = PngCrc(b.data() + at + 4, n + 4) ^ (crcOnly ? 1u : 0u);
                for (int k = 0; k < 4; ++k)
                    b[at + 8 + n + std::size_t(k)] = uint8_t(crc >> (8 * (3 - k)));
                break;
            }
            at += 12 + n;
        }
        WriteWholeFile(path, b);
    };
    const auto interlaced = [](const std::string& path) {
        const std::string plain = path + ".png";
        SaveQImage(Busy(40, 30), plain, "png");
        const std::string command =
            "convert '" + plain +
            "' -interlace PNG -define png:exclude-chunk=gAMA,cHRM,sRGB,iCCP '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    struct TCase {
        const char* name;
        const char* file;
        std::function<void(const std::string& path)> make;
        std::string errHas;
        bool needsMagick = false;
    };
    const QImage rgb = Busy(40, 30);
    const QImage palette = Busy(40, 30).convertToFormat(QImage::Format_Indexed8);
    const TCase cases[] = {
        {"PNG of bit depth 7", "depth7.png", png(rgb, 24, 7, true), "the PNG image"},
        {"PNG whose IHDR fails its CRC", "crc.png", png(rgb, 24, 8, false), "the PNG image"},
        {"PNG of an unknown colour type", "type9.png", png(rgb, 25, 9, true), "the PNG image"},
        {"palette PNG of bit depth 16", "palette16.png", png(palette, 24, 16, true),
         "the PNG image"},
        // libpng's errors in the pixels, of layouts Qt's reader once took, whose libpng prints
        // them on stderr.
        {"palette PNG, its pixel data damaged", "palette-data.png",
         [&](const std::string& path) {
             SaveQImage(palette, path, "png");
             damagedIdat(path, false);
         },
         "the PNG image is truncated or corrupt"},
        {"palette PNG, its pixel data failing its CRC", "palette-crc.png",
         [&](const std::string& path) {
             SaveQImage(palette, path, "png");
             damagedIdat(path, true);
         },
         "the PNG image is truncated or corrupt"},
        {"interlaced PNG, its pixel data damaged (ImageMagick)", "interlaced-data.png",
         [&](const std::string& path) {
             interlaced(path);
             damagedIdat(path, false);
         },
         "the PNG image is truncated or corrupt", true},
        {"interlaced PNG, its pixel data failing its CRC (ImageMagick)", "interlaced-crc.png",
         [&](const std::string& path) {
             interlaced(path);
             damagedIdat(path, true);
         },
         "the PNG image is truncated or corrupt", true},
        // libjpeg here takes 8 bits a sample only; the frame header says 12 (the scans are
        // still 8-bit ones: the refusal comes before them).
        {"JPEG of 12 bits a sample", "deep12.jpg",
         [](const std::string& path) {
             SaveQImage(Busy(40, 30), path, "jpeg");
             auto b = ReadWholeFile(path);
             for (std::size_t i = 2; i + 4 < b.size(); ++i)
                 if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1)) {
                     b[i + 4] = 12;
                     break;
                 }
             WriteWholeFile(path, b);
         },
         "it is a 12-bit JPEG, not read"},
        {"TIFF of 12 bits a sample, cut short (ImageMagick)", "deep12.tif",
         [](const std::string& path) {
             const std::string plain = path + ".png";
             SaveQImage(Busy(40, 30), plain, "png");
             const std::string command = "convert '" + plain + "' -depth 12 '" + path + "'";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
             Truncate(path, 0.6);
         },
         "the TIFF image", true},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const TCase& c : cases) {
        if (c.needsMagick && !magick)
            continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / c.file);
        c.make(image);
        const TCliRun run = RunCli({"pictures", "import", file, image});
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, c.errHas)) << run.err;
        EXPECT_FALSE(Contains(run.err, "foo:")) << run.err;
        std::size_t at = 0;
        while (at < run.err.size()) {
            const std::size_t end = std::min(run.err.find('\n', at), run.err.size());
            const std::string line = run.err.substr(at, end - at);
            EXPECT_TRUE(line.rfind("Cannot read image \"", 0) == 0 ||
                        line.rfind("Nothing was written", 0) == 0)
                << "a line not the program's: " << line;
            at = end + 1;
        }
    }
}

// The chunks of a PNG file, in order.
std::vector<std::vector<uint8_t>> PngChunks(const std::vector<uint8_t>& b) {
    std::vector<std::vector<uint8_t>> chunks;
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::size_t n = std::size_t(b[at]) << 24 | std::size_t(b[at + 1]) << 16 |
                              std::size_t(b[at + 2]) << 8 | b[at + 3];
        chunks.emplace_back(b.begin() + std::ptrdiff_t(at),
                            b.begin() + std::ptrdiff_t(at + 12 + n));
        at += 12 + n;
    }
    return chunks;
}

// Files that other programs write and their libraries read, though not as their formats'
// rules have them: read, as those libraries read them, against colours worked out here.
TEST(CliPictures, OddButReadableFilesAreRead) {
    const bool magick = HaveImageMagick();
    struct TCase {
        const char* name;
        const char* file;
        std::function<void(const std::string& path)> make;
        std::array<int, 3> expected;
        bool needsMagick = false;
    };
    const TCase cases[] = {
        // libpng warns of the tRNS out of place and ignores it: the palette's own colours.
        {"palette PNG with tRNS before PLTE",
         "trns-first.png",
         [](const std::string& path) {
             QImage image(20, 20, QImage::Format_Indexed8);
             image.setColorTable({qRgba(200, 40, 90, 255), qRgba(10, 10, 10, 0)});
             image.fill(0);
             SaveQImage(image, path, "png");
             auto chunks = PngChunks(ReadWholeFile(path));
             const auto type = [](const std::vector<uint8_t>& c) {
                 return std::string(c.begin() + 4, c.begin() + 8);
             };
             const auto plte = std::find_if(chunks.begin(), chunks.end(),
                                            [&](const auto& c) { return type(c) == "PLTE"; });
             const auto trns = std::find_if(chunks.begin(), chunks.end(),
                                            [&](const auto& c) { return type(c) == "tRNS"; });
             ASSERT_TRUE(plte != chunks.end() && trns != chunks.end() && trns == plte + 1);
             std::iter_swap(plte, trns);
             std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
             for (const auto& c : chunks)
                 b.insert(b.end(), c.begin(), c.end());
             WriteWholeFile(path, b);
         },
         {200, 40, 90}},
        {"TIFF of two pages: the first",
         "pages.tif",
         [](const std::string& path) {
             const std::string first = path + ".1.png", second = path + ".2.png";
             SaveQImage(Solid(40, 30, qRgb(200, 40, 90)), first, "png");
             SaveQImage(Solid(50, 50, qRgb(20, 160, 60)), second, "png");
             const std::string command =
                 "convert '" + first + "' '" + second + "' -compress none '" + path + "'";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         },
         {200, 40, 90},
         true},
        // Grey pages are Qt's reader's, compressed ones too.
        {"TIFF of two grey pages, compressed: the first",
         "grey-pages.tif",
         [](const std::string& path) {
             const std::string first = path + ".1.png", second = path + ".2.png";
             SaveQImage(Solid(40, 30, qRgb(120, 120, 120)), first, "png");
             SaveQImage(Solid(50, 50, qRgb(20, 20, 20)), second, "png");
             const std::string command = "convert '" + first + "' '" + second +
                                         "' -colorspace Gray -compress lzw '" + path + "'";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         },
         {120, 120, 120},
         true},
        {"TIFF of two palette pages: the first",
         "palette-pages.tif",
         [](const std::string& path) {
             const std::string first = path + ".1.png", second = path + ".2.png";
             SaveQImage(Solid(40, 30, qRgb(200, 40, 90)), first, "png");
             SaveQImage(Solid(50, 50, qRgb(20, 160, 60)), second, "png");
             const std::string command = "convert '" + first + "' '" + second +
                                         "' -type Palette -compress zip '" + path + "'";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         },
         {200, 40, 90},
         true},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const TCase& c : cases) {
        if (c.needsMagick && !magick)
            continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / c.file);
        c.make(image);
        const TCliRun run = RunCli({"pictures", "import", file, image, "--dither", "none"});
        EXPECT_EQ(run.code, 0) << run.err;
        if (run.code != 0)
            continue;
        const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
        const auto off = std::count_if(slot.begin(), slot.end(),
                                       [&](const auto& p) { return !Near(p, c.expected, 5); });
        EXPECT_EQ(off, 0) << "first pixel " << slot[0][0] << "," << slot[0][1] << "," << slot[0][2];
    }
}

// Every sample layout libtiff decodes, in files written by hand (TiffWriter.h): four coloured
// quarters, stored in that layout, each land where they belong with their colours. A layout
// read wrong (planes taken as one, bits unpacked off by one) scrambles or darkens a quarter.
TEST(CliPictures, EveryTiffSampleLayoutIsRead) {
#ifdef _WIN32
    // The Windows build reads TIFF through Qt's reader only, which takes 8 and 16 bits.
    GTEST_SKIP() << "TIFF's row reader is not in the Windows build";
#endif
    using testing::TTiffPage;
    const std::array<QRgb, 4> quarters = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 210),
                                          qRgb(230, 230, 230)};
    // 41 x 31: rows of packed samples end inside a byte, and tiles of 16 overhang.
    QImage upright(41, 31, QImage::Format_RGB32);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x)
            upright.setPixel(x, y, quarters[std::size_t((y >= 15) * 2 + (x >= 20))]);
    const auto unit = [](int v) { return v / 255.0; };
    // The RGB samples of a colour, then an opaque alpha.
    const auto rgb = [&](QRgb c, int s) {
        return s == 0 ? unit(qRed(c)) : s == 1 ? unit(qGreen(c)) : s == 2 ? unit(qBlue(c)) : 1.0;
    };
    const auto cmyk = [&](QRgb c, int s) {
        // The light grey as black ink alone, the others as coloured inks.
        if (qRed(c) == 230)
            return s == 3 ? 1 - unit(230) : 0.0;
        return s == 0   ? 1 - unit(qRed(c))
               : s == 1 ? 1 - unit(qGreen(c))
               : s == 2 ? 1 - unit(qBlue(c))
                        : 0.0;
    };
    const auto index = [&](QRgb c) {
        return double(std::find(quarters.begin(), quarters.end(), c) - quarters.begin());
    };
    // A palette of 2^bits entries, the quarters' colours at first + 0..3.
    const auto colormap = [&](int bits, int first) {
        const std::size_t n = std::size_t(1) << bits;
        std::vector<uint16_t> map(3 * n, 0);
        for (std::size_t q = 0; q < 4; ++q) {
            map[std::size_t(first) + q] = uint16_t(qRed(quarters[q]) * 257);
            map[n + std::size_t(first) + q] = uint16_t(qGreen(quarters[q]) * 257);
            map[2 * n + std::size_t(first) + q] = uint16_t(qBlue(quarters[q]) * 257);
        }
        return map;
    };
    const auto same = [](QRgb c) { return c; };
    const auto grey = [](QRgb c) { return qRgb(qGreen(c), qGreen(c), qGreen(c)); };
    struct TCase {
        const char* name;
        TTiffPage page;  // all but the size and the samples
        std::function<double(QRgb c, int s)> sample;
        std::function<QRgb(QRgb)> shown = nullptr;  // the colour shown; the stored one if null
        bool bigEndian = false;
        int orientation = 1;  // as stored; the upright picture is turned to it
    };
    const auto page = [](int bits, int samples, int photometric, bool planar, int format = 1) {
        TTiffPage p;
        p.Bits = bits;
        p.Samples = samples;
        p.Photometric = photometric;
        p.Planar = planar;
        p.SampleFormat = format;
        p.RowsPerStrip = 4;
        return p;
    };
    const auto with = [](TTiffPage p, const std::function<void(TTiffPage&)>& change) {
        change(p);
        return p;
    };
    const TCase cases[] = {
        {"8-bit RGB", page(8, 3, 2, false), rgb},
        {"16-bit RGB, one plane a sample", page(16, 3, 2, true), rgb},
        {"16-bit RGB, one plane a sample, big-endian", page(16, 3, 2, true), rgb, nullptr, true},
        {"16-bit RGB, one strip, one plane a sample",
         with(page(16, 3, 2, true), [](TTiffPage& p) { p.RowsPerStrip = 0; }), rgb},
        {"8-bit RGB with straight alpha, one plane a sample",
         with(page(8, 4, 2, true), [](TTiffPage& p) { p.ExtraSample = 2; }), rgb},
        {"10-bit RGB", page(10, 3, 2, false), rgb},
        {"12-bit RGB", page(12, 3, 2, false), rgb},
        {"14-bit RGB", page(14, 3, 2, false), rgb},
        {"12-bit RGB, one plane a sample", page(12, 3, 2, true), rgb},
        {"24-bit integer RGB", page(24, 3, 2, false), rgb},
        {"24-bit integer RGB, big-endian", page(24, 3, 2, false), rgb, nullptr, true},
        {"32-bit integer RGB", page(32, 3, 2, false), rgb},
        {"16-bit float RGB", page(16, 3, 2, false, 3), rgb},
        {"32-bit float RGB, big-endian", page(32, 3, 2, false, 3), rgb, nullptr, true},
        {"64-bit float RGB", page(64, 3, 2, false, 3), rgb},
        {"64-bit float RGB, one plane a sample", page(64, 3, 2, true, 3), rgb},
        {"12-bit grey", page(12, 1, 1, false), [&](QRgb c, int) { return unit(qGreen(c)); }, grey},
        {"16-bit grey, white at zero", page(16, 1, 0, false),
         [&](QRgb c, int) { return 1 - unit(qGreen(c)); }, grey},
        {"4-bit palette",
         with(page(4, 1, 3, false), [&](TTiffPage& p) { p.Colormap = colormap(4, 9); }),
         [&](QRgb c, int) { return 9 + index(c); }},
        {"16-bit palette",
         with(page(16, 1, 3, false), [&](TTiffPage& p) { p.Colormap = colormap(16, 40000); }),
         [&](QRgb c, int) { return 40000 + index(c); }},
        {"16-bit CMYK", page(16, 4, 5, false), cmyk},
        {"8-bit CMYK, one plane a sample", page(8, 4, 5, true), cmyk},
        {"16-bit RGB in tiles of 16",
         with(page(16, 3, 2, false), [](TTiffPage& p) { p.Tile = 16; }), rgb},
        {"12-bit RGB in tiles of 16, one plane a sample",
         with(page(12, 3, 2, true), [](TTiffPage& p) { p.Tile = 16; }), rgb},
        {"12-bit RGB turned by its Orientation tag (right top)", page(12, 3, 2, false), rgb,
         nullptr, false, 6},
        {"12-bit RGB turned by its Orientation tag (left bottom), one plane a sample",
         page(12, 3, 2, true), rgb, nullptr, false, 8},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown = turned right after mirroring and flipping; so stored = the reverse.
        const int o = c.orientation;
        const bool mirror = o == 2 || o == 3 || o == 7 || o == 8;
        const bool flip = o == 3 || o == 4 || o == 5 || o == 8;
        QImage stored = o >= 5 ? upright.transformed(QTransform().rotate(-90)) : upright;
        stored = stored.mirrored(mirror, flip);
        TTiffPage p = c.page;
        p.Width = stored.width();
        p.Height = stored.height();
        p.Orientation = o == 1 ? 0 : o;
        p.Sample = [&](int x, int y, int s) { return c.sample(stored.pixel(x, y), s); };
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / "layout.tif");
        WriteWholeFile(image, testing::TiffBytes({p}, c.bigEndian));
        const TCliRun run =
            RunCli({"pictures", "import", file, image, "--dither", "none", "--fit", "stretch"});
        ASSERT_EQ(run.code, 0) << run.err;
        const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
        for (int q = 0; q < 4; ++q) {
            const int x = q % 2 ? 45 : 14, y = q / 2 ? 45 : 14;
            const QRgb want = (c.shown ? c.shown : same)(quarters[std::size_t(q)]);
            const auto& got = slot[std::size_t(y * 60 + x)];
            EXPECT_TRUE(Near(got, {qRed(want), qGreen(want), qBlue(want)}, 6))
                << "quarter " << q << " is " << got[0] << "," << got[1] << "," << got[2];
        }
    }
}

// A multi-page TIFF is its first page, in whichever layout: the later pages, of other sizes
// and colours, are never looked at.
TEST(CliPictures, AMultiPageTiffIsItsFirstPage) {
#ifdef _WIN32
    GTEST_SKIP() << "TIFF's row reader is not in the Windows build";
#endif
    using testing::TTiffPage;
    const auto solid = [](int w, int h, int bits, bool planar, QRgb c) {
        TTiffPage p;
        p.Width = w;
        p.Height = h;
        p.Bits = bits;
        p.Planar = planar;
        p.Sample = [c](int, int, int s) {
            return (s == 0 ? qRed(c) : s == 1 ? qGreen(c) : qBlue(c)) / 255.0;
        };
        return p;
    };
    const QRgb rose = qRgb(200, 40, 90), green = qRgb(20, 160, 60);
    struct TCase {
        const char* name;
        std::vector<TTiffPage> pages;
    };
    const TCase cases[] = {
        {"two 8-bit pages", {solid(40, 30, 8, false, rose), solid(50, 50, 8, false, green)}},
        {"a 16-bit planar page, then an 8-bit one",
         {solid(40, 30, 16, true, rose), solid(64, 20, 8, false, green)}},
        {"three 12-bit pages",
         {solid(40, 30, 12, false, rose), solid(40, 30, 12, false, green),
          solid(10, 10, 12, true, green)}},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / "pages.tif");
        WriteWholeFile(image, testing::TiffBytes(c.pages));
        const TCliRun run =
            RunCli({"pictures", "import", file, image, "--dither", "none", "--fit", "stretch"});
        ASSERT_EQ(run.code, 0) << run.err;
        const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
        const auto off = std::count_if(slot.begin(), slot.end(), [&](const auto& p) {
            return !Near(p, {200, 40, 90}, 5);
        });
        EXPECT_EQ(off, 0) << "first pixel " << slot[0][0] << "," << slot[0][1] << "," << slot[0][2];
    }
}

// A BMP of the image in an info header of headerSize bytes: 12 (OS/2's), 40, 52 and 56
// (Adobe's, the masks inside), 108 or 124. Bits 8 make a palette of the image's colours; 16 and
// 32 with compression 3 or 6 are bit fields of the masks (red, green, blue, alpha), which a
// header of 40 bytes follows with and the longer ones hold.
std::vector<uint8_t> BmpBytes(const QImage& image, int headerSize, int bits, int compression,
                              std::array<uint32_t, 4> masks = {}) {
    const int w = image.width(), h = image.height();
    std::vector<QRgb> palette;
    if (bits == 8)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::find(palette.begin(), palette.end(), image.pixel(x, y)) == palette.end())
                    palette.push_back(image.pixel(x, y));
    std::vector<uint8_t> pixels;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (bits == 8) {
                pixels.push_back(
                    uint8_t(std::find(palette.begin(), palette.end(), c) - palette.begin()));
            } else if (bits == 24 || compression == 0) {
                pixels.insert(pixels.end(),
                              {uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c))});
                if (bits == 32)
                    pixels.push_back(0);  // unused: an alpha of zero, which must not count
            } else {
                uint32_t v = 0;
                const int channels[4] = {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
                for (std::size_t k = 0; k < 4; ++k) {
                    if (masks[k] == 0)
                        continue;
                    const int shift = __builtin_ctz(masks[k]);
                    const uint32_t top = masks[k] >> shift;
                    v |= uint32_t(std::lround(channels[k] * double(top) / 255)) << shift;
                }
                for (int k = 0; k < bits / 8; ++k)
                    pixels.push_back(uint8_t(v >> (8 * k)));
            }
        }
        while (pixels.size() % 4 != 0)
            pixels.push_back(0);
    }
    std::vector<uint8_t> b;
    const auto put = [&b](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            b.push_back(uint8_t(v >> (8 * k)));
    };
    b.insert(b.end(), {'B', 'M'});
    put(0, 4);  // the file's size, below
    put(0, 4);
    put(0, 4);  // the pixels' offset, below
    put(uint32_t(headerSize), 4);
    if (headerSize == 12) {
        put(uint32_t(w), 2);
        put(uint32_t(h), 2);
        put(1, 2);
        put(uint32_t(bits), 2);
    } else {
        put(uint32_t(w), 4);
        put(uint32_t(h), 4);
        put(1, 2);
        put(uint32_t(bits), 2);
        put(uint32_t(compression), 4);
        put(uint32_t(pixels.size()), 4);
        put(2835, 4);
        put(2835, 4);
        put(uint32_t(palette.size()), 4);
        put(0, 4);
        const std::size_t inside = headerSize >= 56 ? 4 : headerSize == 52 ? 3 : 0;
        const std::size_t after = headerSize == 40 ? compression == 3   ? 3
                                                     : compression == 6 ? 4
                                                                        : 0
                                                   : 0;
        for (std::size_t k = 0; k < inside + after; ++k)
            put(masks[k], 4);
        if (headerSize >= 108) {
            put(0x73524742, 4);  // sRGB
            b.resize(14 + std::size_t(headerSize) + 4 * after, 0);
        }
    }
    // OS/2's header has no count of colours: its palette is always whole.
    if (headerSize == 12 && bits == 8)
        palette.resize(256, qRgb(0, 0, 0));
    for (QRgb c : palette) {
        b.insert(b.end(), {uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c))});
        if (headerSize > 12)
            b.push_back(0);
    }
    const auto at = uint32_t(b.size());
    b.insert(b.end(), pixels.begin(), pixels.end());
    for (int k = 0; k < 4; ++k) {
        b[std::size_t(2 + k)] = uint8_t(b.size() >> (8 * k));
        b[std::size_t(10 + k)] = uint8_t(at >> (8 * k));
    }
    return b;
}

// BMP with every info header version, each in the pixel layouts it is written with: the four
// quarters land where they belong with their colours, a half transparent one laid on black.
TEST(CliPictures, EveryBmpHeaderIsRead) {
    const std::array<QRgb, 4> quarters = {qRgba(220, 30, 30, 128), qRgb(30, 200, 40),
                                          qRgb(30, 40, 210), qRgb(230, 230, 230)};
    QImage image(41, 31, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, quarters[std::size_t((y >= 15) * 2 + (x >= 20))]);
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    const std::array<uint32_t, 4> rgba = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                  rgb = {0xFF0000, 0xFF00, 0xFF, 0},
                                  rgb565 = {0xF800, 0x7E0, 0x1F, 0},
                                  rgb555 = {0x7C00, 0x3E0, 0x1F, 0};
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool alpha;  // the first quarter half transparent
        // Qt's reader (seen on 6.4.2) widens 5-bit fields by shifting: 31 is 248.
        int tolerance = 8;
    };
    const TCase cases[] = {
        {"12 bytes (OS/2), 24 bits", BmpBytes(opaque, 12, 24, 0), false},
        {"12 bytes (OS/2), a palette", BmpBytes(opaque, 12, 8, 0), false},
        {"40 bytes, 24 bits", BmpBytes(opaque, 40, 24, 0), false},
        {"40 bytes, 32 bits, the fourth byte unused", BmpBytes(opaque, 40, 32, 0), false},
        {"40 bytes, a palette", BmpBytes(opaque, 40, 8, 0), false},
        {"40 bytes, 16-bit 5-6-5 fields", BmpBytes(opaque, 40, 16, 3, rgb565), false},
        {"40 bytes, 32-bit fields", BmpBytes(opaque, 40, 32, 3, rgb), false},
        {"40 bytes, 32-bit fields with alpha (compression 6)", BmpBytes(image, 40, 32, 6, rgba),
         true},
        {"52 bytes, 24 bits", BmpBytes(opaque, 52, 24, 0), false},
        {"52 bytes, 32-bit fields", BmpBytes(opaque, 52, 32, 3, rgb), false},
        {"52 bytes, 16-bit 5-6-5 fields", BmpBytes(opaque, 52, 16, 3, rgb565), false},
        {"56 bytes, 32-bit fields with alpha", BmpBytes(image, 56, 32, 3, rgba), true},
        {"56 bytes, 16-bit 5-5-5 fields", BmpBytes(opaque, 56, 16, 3, rgb555), false, 12},
        {"56 bytes, 32 bits, the fourth byte unused", BmpBytes(opaque, 56, 32, 0), false},
        {"56 bytes, a palette", BmpBytes(opaque, 56, 8, 0), false},
        {"108 bytes, 32-bit fields with alpha", BmpBytes(image, 108, 32, 3, rgba), true},
        {"108 bytes, 32-bit fields with alpha (compression 6)", BmpBytes(image, 108, 32, 6, rgba),
         true},
        {"124 bytes, 32-bit fields with alpha", BmpBytes(image, 124, 32, 3, rgba), true},
        {"124 bytes, 24 bits", BmpBytes(opaque, 124, 24, 0), false},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string path = Utf8(dir / "header.bmp");
        WriteWholeFile(path, c.bytes);
        const TCliRun run =
            RunCli({"pictures", "import", file, path, "--dither", "none", "--fit", "stretch"});
        ASSERT_EQ(run.code, 0) << run.err;
        const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
        for (int q = 0; q < 4; ++q) {
            const int x = q % 2 ? 45 : 14, y = q / 2 ? 45 : 14;
            const QRgb colour = quarters[std::size_t(q)];
            const int a = c.alpha ? qAlpha(colour) : 255;
            const std::array<int, 3> want = {qRed(colour) * a / 255, qGreen(colour) * a / 255,
                                             qBlue(colour) * a / 255};
            const auto& got = slot[std::size_t(y * 60 + x)];
            EXPECT_TRUE(Near(got, want, c.tolerance))
                << "quarter " << q << " is " << got[0] << "," << got[1] << "," << got[2];
        }
    }
}

// A TGA of w x h true-colour pixels, top row first, each the bytes given (little-endian);
// the descriptor's low bits are the attribute (alpha) bits the header declares.
std::vector<uint8_t> TgaBytes(int w, int h, int bits, int attributeBits,
                              const std::function<std::vector<uint8_t>(int x, int y)>& pixel) {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = uint8_t(w);
    b[14] = uint8_t(h);
    b[16] = uint8_t(bits);
    b[17] = uint8_t(0x20 | attributeBits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::vector<uint8_t> p = pixel(x, y);
            b.insert(b.end(), p.begin(), p.end());
        }
    return b;
}

// Pixels as the file stores them, each against colours worked out here: a TGA's attribute
// bits are alpha only when the header declares them and they are not all zero (many writers
// declare one and leave it clear); a GIF's first frame smaller than its screen sits on the
// screen where its offset says, the rest of the screen empty (laid on black).
TEST(CliPictures, PixelsWhereAndAsTheFileSaysThem) {
    // 5-5-5 of 200, 40, 90 (rounded), with the attribute bit given.
    const auto rose16 = [](bool attribute) {
        const unsigned v = (25u << 10) | (5u << 5) | 11u | (attribute ? 0x8000u : 0u);
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
    };
    const std::array<int, 3> rose555 = {25 * 255 / 31, 5 * 255 / 31, 11 * 255 / 31};
    const std::array<int, 3> black = {0, 0, 0};
    struct TCase {
        const char* name;
        const char* file;
        std::vector<uint8_t> bytes;
        // What slot pixel (x, y) of 60 x 60 shows, stretched.
        std::function<std::array<int, 3>(int x, int y)> expected;
    };
    std::vector<uint8_t> gif = GifBytes(TGrid{1, 1, 10, {qRgb(220, 30, 30)}});
    gif[6] = 30;  // the screen 30 x 30
    gif[8] = 30;
    gif[26] = 10;  // the frame at 10, 10
    gif[28] = 10;
    const TCase cases[] = {
        {"16-bit TGA declaring an attribute bit, clear everywhere: opaque", "clear.tga",
         TgaBytes(20, 20, 16, 1, [&](int, int) { return rose16(false); }),
         [&](int, int) { return rose555; }},
        {"16-bit TGA declaring an attribute bit, set everywhere: opaque", "set.tga",
         TgaBytes(20, 20, 16, 1, [&](int, int) { return rose16(true); }),
         [&](int, int) { return rose555; }},
        {"16-bit TGA declaring no attribute bit, clear everywhere: opaque", "none.tga",
         TgaBytes(20, 20, 16, 0, [&](int, int) { return rose16(false); }),
         [&](int, int) { return rose555; }},
        {"16-bit TGA whose attribute bit clears its left half: that half transparent", "half.tga",
         TgaBytes(20, 20, 16, 1, [&](int x, int) { return rose16(x >= 10); }),
         [&](int x, int) { return x < 30 ? black : rose555; }},
        {"32-bit TGA declaring 8 alpha bits, all zero: opaque", "zero-alpha.tga",
         TgaBytes(20, 20, 32, 8,
                  [](int, int) {
                      return std::vector<uint8_t>{90, 40, 200, 0};
                  }),
         [](int, int) {
             return std::array<int, 3>{200, 40, 90};
         }},
        {"GIF whose 10 x 10 frame sits in the middle of its 30 x 30 screen", "framed.gif", gif,
         [&](int x, int y) {
             return x >= 20 && x < 40 && y >= 20 && y < 40 ? std::array<int, 3>{220, 30, 30}
                                                           : black;
         }},
    };
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        const std::string image = Utf8(dir / c.file);
        WriteWholeFile(image, c.bytes);
        const TCliRun run =
            RunCli({"pictures", "import", file, image, "--dither", "none", "--fit", "stretch"});
        ASSERT_EQ(run.code, 0) << run.err;
        const auto slot = SlotColours(ReadWholeFile(file), 0xA2EB00, 60, 60);
        int off = 0;
        std::string first;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                // The frame's edges in a GIF are shared by two colours.
                if (x == 19 || x == 20 || x == 39 || x == 40 || y == 19 || y == 20 || y == 39 ||
                    y == 40)
                    continue;
                const auto& got = slot[std::size_t(y * 60 + x)];
                if (!Near(got, c.expected(x, y), 6) && off++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + " is " +
                            std::to_string(got[0]) + "," + std::to_string(got[1]) + "," +
                            std::to_string(got[2]);
            }
        EXPECT_EQ(off, 0) << "first: " << first;
    }
}

// The bytes written are the same whether the images are read on one core or on all.
TEST(CliPictures, ImportDoesNotDependOnTheNumberOfCores) {
#ifdef _WIN32
    GTEST_SKIP() << "the child is pinned to one core with Linux's sched_setaffinity";
#else
    TempDir dir;
    std::vector<std::string> images;
    for (int i = 0; i < 12; ++i) {
        QImage image = Busy(300 + 10 * i, 200 + 7 * i);
        images.push_back(Utf8(dir / ("photo" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"))));
        SaveQImage(image, images.back(), i % 2 ? "jpeg" : "png");
    }
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    const auto import = [&](bool oneCore) {
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, patched);
        cpu_set_t all, one;
        EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        if (oneCore) {
            EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // the child inherits it
        }
        const TCliRun run = RunCli(Concat({"pictures", "import", file}, images));
        EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        EXPECT_EQ(run.code, 0) << run.err;
        return ReadWholeFile(file);
    };
    const auto many = import(false);
    EXPECT_TRUE(many != patched);
    EXPECT_TRUE(import(true) == many);
#endif
}

// Export: PNGs whole or not at all, a link at a picture's name replaced rather than written
// through, a file of that name replaced, a folder with a name that is not UTF-8, and a failed
// export leaving no folder it created.
TEST(CliPictures, ExportWritesWholeFilesAndNoLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links on Windows need a privilege that a user does not normally have";
#endif
    TempDir dir;
    const std::string file = Utf8(dir / "firmware.bin");
    WriteWholeFile(file, PatchedFixture(0, TPatchMethod::Languages));
    const auto names = [](const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> three = {"01.png", "02.png", "03.png"};

    {
        SCOPED_TRACE("a link and a file in the way");
        const fs::path out = dir / "out";
        fs::create_directory(out);
        const std::string outside = Utf8(dir / "outside.txt");
        WriteWholeFile(outside, {'k', 'e', 'e', 'p'});
        fs::create_symlink(outside, out / "01.png");
        WriteWholeFile(out / "02.png", {'o', 'l', 'd'});
        const TCliRun run = RunCli({"pictures", "export", file, out.string(), "--slots", "1-3"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(names(out), three);
        EXPECT_FALSE(fs::is_symlink(out / "01.png"));
        EXPECT_EQ(ReadWholeFile(outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
        for (const auto& name : three)
            EXPECT_EQ(QImage(QString::fromStdString((out / name).string())).size(), QSize(60, 60));
    }
    {
        SCOPED_TRACE("a folder name that is not UTF-8");
        const fs::path out = dir / "Bilder-\xFC";
        const TCliRun run = RunCli({"pictures", "export", file, out.string(), "--slots", "1-3"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(names(out), three);
    }
    for (const bool existed : {false, true}) {
        if (!testing::kPosixChildren)
            break;  // Windows: no file-size limit to fill the disk with
        SCOPED_TRACE(existed ? "a full disk, into an existing folder" : "a full disk");
        const fs::path out = dir / (existed ? "full-existing" : "full") / "deeper";
        if (existed)
            fs::create_directories(out);
        const TCliRun run = RunCli({"pictures", "export", file, out.string(), "--slots", "1-3"},
                                   {.fileSizeLimit = 1000});
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, (out / "01.png").string())) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(fs::exists(out), existed);
        EXPECT_EQ(fs::exists(out.parent_path()), existed);
        if (existed) {
            EXPECT_TRUE(names(out).empty());
        }
    }
}

// Each exported picture holds exactly the slot's pixels as an independent RGB565 decoder
// (ffmpeg's rgb565le) reads them.
TEST(CliPictures, ExportedPicturesMatchAnIndependentDecoder) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::string file = Utf8(dir / "firmware.bin");
    WriteWholeFile(file, PatchedFixture(3, TPatchMethod::UpperMemory, 40, 30));
    const std::string photo = Utf8(dir / "photo.jpg");
    SaveQImage(Busy(333, 222), photo, "jpeg");
    const std::string grey = Utf8(dir / "grey.png");
    SaveQImage(Solid(50, 50, qRgb(100, 130, 160)), grey, "png");
    ASSERT_EQ(RunCli({"pictures", "import", file, photo, grey, "--first", "5"}).code, 0);
    const TCliRun exported =
        RunCli({"pictures", "export", file, Utf8(dir / "out"), "--slots", "4-6"});
    ASSERT_EQ(exported.code, 0) << exported.err;

    const auto bytes = ReadWholeFile(file);
    for (int slot = 4; slot <= 6; ++slot) {
        SCOPED_TRACE(slot);
        const uint32_t at = 0xBB0000 + 40 * 30 * 2 * uint32_t(slot - 1);
        const std::string raw = Utf8(dir / "slot.raw"), rgb = Utf8(dir / "slot.rgb");
        WriteWholeFile(raw, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 2400));
        const std::string command =
            "ffmpeg -v error -y -f rawvideo -pix_fmt rgb565le -s 40x30 -i '" + raw +
            "' -f rawvideo -pix_fmt rgb24 '" + rgb + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const auto reference = ReadWholeFile(rgb);
        ASSERT_EQ(reference.size(), 40u * 30u * 3u);
        const QImage png =
            QImage(QString::fromStdString((dir / "out" / (TwoDigits(slot) + ".png")).string()))
                .convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(png.size(), QSize(40, 30));
        int differ = 0;
        for (int y = 0; y < 30; ++y)
            differ += !std::equal(png.constScanLine(y), png.constScanLine(y) + 120,
                                  reference.begin() + y * 120);
        EXPECT_EQ(differ, 0) << "rows";
    }
}

// An import keeps the original as a patch does (the one the patch kept; a patched file with none
// is not kept as one), or writes its result to a new file and leaves the original alone; each
// way the same result, whose SHA-256 is the one printed.
TEST(CliPictures, AnImportKeepsTheOriginalOrWritesElsewhere) {
    TempDir shared;
    const std::string image = Utf8(shared / "red.png");
    ASSERT_TRUE(GridImage(TGrid{1, 1, 8, {qRgb(250, 10, 10)}}).save(QString::fromStdString(image)));
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    const auto shaLine = [](const std::string& file) {
        return "SHA256 (" + fs::canonical(file).string() + ") = " + testing::Sha256Sum(file) + "\n";
    };

    std::vector<uint8_t> result;
    {
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        WriteWholeFile(file, patched);
        const TCliRun run = RunCli({"pictures", "import", file, image, "--first", "3"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_FALSE(Contains(run.out, "Original kept")) << run.out;
        EXPECT_TRUE(Contains(run.err, fs::canonical(file).string() +
                                          " is a language-patched X10XEWK2, not an original: "
                                          "no backup of it was made"))
            << run.err;
        EXPECT_TRUE(Contains(run.out, shaLine(file))) << run.out;
        EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".orig")));
        result = ReadWholeFile(file);
        EXPECT_TRUE(result != patched);

        // A fresh original in its place gets the backup, and restore takes it back.
        const auto original = BuildFixtureImage(0);
        WriteWholeFile(file, original);
        const TCliRun patch = RunCli({"patch", "languages", file});
        ASSERT_EQ(patch.code, 0) << patch.err;
        EXPECT_TRUE(
            Contains(patch.out, "Original kept as " + fs::canonical(file).string() + ".orig"))
            << patch.out;
        const TCliRun import = RunCli({"pictures", "import", file, image, "--first", "3"});
        ASSERT_EQ(import.code, 0) << import.err;
        EXPECT_TRUE(Contains(import.err, "exists already and was left as it was")) << import.err;
        EXPECT_TRUE(ReadWholeFile(file + ".orig") == original);
        const TCliRun restore = RunCli({"restore", file});
        ASSERT_EQ(restore.code, 0) << restore.err;
        EXPECT_TRUE(ReadWholeFile(file) == original);
    }
    {
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        WriteWholeFile(file, patched);
        const TCliRun run =
            RunCli({"pictures", "import", file, image, "--first", "3", "--no-backup"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(ReadWholeFile(file) == result);
        EXPECT_FALSE(fs::exists(file + ".orig"));
    }
    {
        TempDir dir;
        const std::string file = Utf8(dir / "fw.bin");
        const std::string output = Utf8(dir / "new.bin");
        WriteWholeFile(file, patched);
        const TCliRun run = RunCli(
            {"pictures", "import", file, image, "--first", "3", "--output", output, "--verify"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, "1 picture written to " + output + ".\n")) << run.out;
        EXPECT_TRUE(Contains(run.out, shaLine(output))) << run.out;
        EXPECT_TRUE(ReadWholeFile(file) == patched);
        EXPECT_TRUE(ReadWholeFile(output) == result);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    }
}

// A file that lost its signature to the language patch is known by its table: identify hints
// at the version (still exit 3), the picture commands use it, and --firmware overrides it.
#ifdef KALVORO_STALE_CODEC
// A picture module left beside the program by another build is refused, not called.
TEST(CliPictures, AModuleOfAnotherVersionIsRefused) {
    TempDir dir;
    const fs::path program = dir / "kalvoro-cli";
    fs::copy_file(KALVORO_CLI, program);
    fs::copy_file(KALVORO_STALE_CODEC, dir / KALVORO_IMAGE_MODULE_NAME);
    const std::string file = dir / "fw.bin";
    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    WriteWholeFile(file, patched);
    const std::string image = dir / "a.png";
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(image)));

    const TCliRun run = testing::RunToEnd(program.string(), {"pictures", "import", file, image});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "another version of the picture support")) << run.err;
    EXPECT_EQ(ReadWholeFile(file), patched);
}
#endif

#ifdef KALVORO_JPEG_MODULE
// Plain JPEGs, and those with a colour profile, are read by the module without Qt; what it
// reads must be the Qt codec's very pixels, and what it leaves (grey without a profile,
// damage) the Qt codec's answer. A copy of
// the program with only the Qt codec beside it reads them all with Qt; one with only the JPEG
// module reads the plain ones and cannot read the rest.
TEST(CliPictures, JpegsReadWithoutQtAreTheQtCodecsPixels) {
    TempDir dir;
    const auto copyWith = [&](const std::string& name, const std::vector<std::string>& modules) {
        fs::create_directory(dir / name);
        const fs::path program = dir / name / "kalvoro-cli";
        fs::copy_file(KALVORO_CLI, program);
        for (const std::string& module : modules)
            fs::copy_file(module, dir / name / fs::path(module).filename());
        return program.string();
    };
    const std::string qtOnly = copyWith("qt", {KALVORO_IMAGE_MODULE});
    const std::string jpegOnly = copyWith("jpeg", {KALVORO_JPEG_MODULE});

    std::vector<std::string> plain, rest;
    const auto save = [&](const QImage& image, const std::string& name, bool progressive,
                          int quality) {
        const std::string path = Utf8(dir / name);
        QImageWriter writer(QString::fromStdString(path), "jpeg");
        writer.setQuality(quality);
        writer.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(writer.write(image)) << path;
        return path;
    };
    plain.push_back(save(Busy(1203, 901), "odd.jpg", false, 90));
    plain.push_back(save(Busy(640, 480), "progressive.jpg", true, 80));
    plain.push_back(save(Busy(4000, 37), "thin.jpg", false, 95));
    plain.push_back(save(Busy(61, 59), "small.jpg", false, 100));
    // Each EXIF orientation, in Motorola byte order, right after the start marker.
    for (uint8_t turn = 1; turn <= 8; ++turn) {
        const std::string path =
            save(Busy(700, 500), "turn" + std::to_string(turn) + ".jpg", false, 92);
        const std::vector<uint8_t> exif = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,
                                           0,    'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
                                           0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00,
                                           0x01, 0x00, turn, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        auto bytes = ReadWholeFile(path);
        bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
        WriteWholeFile(path, bytes);
        plain.push_back(path);
    }
    rest.push_back(
        save(Busy(500, 400).convertToFormat(QImage::Format_Grayscale8), "grey.jpg", false, 90));
    QImage p3 = Busy(500, 400);
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    plain.push_back(save(p3, "p3.jpg", false, 90));
#ifdef KALVORO_TEST_LCMS
    // A LUT-based profile, which the Qt codec too applies through LittleCMS.
    {
        const std::string path = save(Busy(500, 400), "lut.jpg", false, 90);
        const TBytes icc = LutProfile(false);
        TBytes app2 = {0xFF, 0xE2, uint8_t((icc.size() + 16) >> 8), uint8_t(icc.size() + 16)};
        const char tag[] = "ICC_PROFILE";
        app2.insert(app2.end(), tag, tag + sizeof tag);
        app2.insert(app2.end(), {1, 1});
        app2.insert(app2.end(), icc.begin(), icc.end());
        auto bytes = ReadWholeFile(path);
        bytes.insert(bytes.begin() + 2, app2.begin(), app2.end());
        WriteWholeFile(path, bytes);
        plain.push_back(path);
    }
#endif

    const auto patched = PatchedFixture(0, TPatchMethod::Languages);
    const std::string file = Utf8(dir / "firmware.bin");
    const auto import = [&](const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& images) {
        WriteWholeFile(file, patched);
        const TCliRun run = testing::RunToEnd(
            program, Concat(Concat({"pictures", "import"}, args), Concat({file}, images)));
        return std::make_tuple(run.code, run.out, run.err, ReadWholeFile(file));
    };
    std::vector<std::string> all = plain;
    all.insert(all.end(), rest.begin(), rest.end());
    for (const char* fit : {"crop", "pad", "stretch"}) {
        for (const char* dither : {"none", "fs"}) {
            const std::vector<std::string> args = {"--no-backup", "--fit", fit, "--dither", dither};
            const auto withQt = import(qtOnly, args, all);
            EXPECT_EQ(std::get<0>(withQt), 0) << std::get<2>(withQt);
            EXPECT_TRUE(std::get<3>(withQt) != patched);
            EXPECT_TRUE(import(KALVORO_CLI, args, all) == withQt) << fit << " " << dither;
            EXPECT_TRUE(import(jpegOnly, args, plain) == import(qtOnly, args, plain))
                << fit << " " << dither;
        }
    }
    // A damaged JPEG is the Qt codec's to judge: the same refusal, word for word.
    const std::string cut = save(Busy(800, 600), "cut.jpg", false, 90);
    Truncate(cut, 0.6);
    const auto refused = import(qtOnly, {"--no-backup"}, {cut});
    EXPECT_EQ(std::get<0>(refused), 1);
    EXPECT_TRUE(import(KALVORO_CLI, {"--no-backup"}, {cut}) == refused) << std::get<2>(refused);
    // Without the Qt codec the plain ones are read and a grey one is not.
    EXPECT_EQ(std::get<0>(import(jpegOnly, {"--no-backup"}, plain)), 0);
    const auto grey = import(jpegOnly, {"--no-backup"}, {rest[0]});
    EXPECT_EQ(std::get<0>(grey), 1);
    EXPECT_TRUE(Contains(std::get<2>(grey), "cannot be loaded")) << std::get<2>(grey);
}
#endif

TEST(CliPictures, RecognisedByItsIconTable) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<std::string> listArgs;
        std::string identifyOut;  // after "FILE: "
        int identifyExit;
        int listExit;
        std::string listHeading;  // after "FILE: "
        int pictureSlots;         // lines ending in "yes"
        std::string slot1;
    };
    const std::string languageSlot1 =
        "   1    34    14     60     60     7200 0x0306 0x00A2EB00 yes";
    std::vector<TCase> cases = {
        {"language-patched",
         PatchedFixture(0, TPatchMethod::Languages),
         {},
         "unknown (patched X10XEWK2?)",
         3,
         0,
         "X10XEWK2 (recognised by its icon table), icon table at 0x007D97D8",
         72,
         languageSlot1},
        {"named as another version",
         PatchedFixture(0, TPatchMethod::Languages),
         {"--firmware", "x100xedc2"},
         "unknown (patched X10XEWK2?)",
         3,
         0,
         "X100XEDC2 (as named), icon table at 0x007DB300",
         0,
         ""},
        {"upper-patched at 20x10",
         PatchedFixture(3, TPatchMethod::UpperMemory, 20, 10),
         {},
         "X60XEDA1",
         0,
         0,
         "X60XEDA1 (identified by its signature), icon table at 0x007E30E4",
         81,
         "   1    34    14     20     10      400 0x0306 0x00BB0000 yes"},
        {"unpatched",
         BuildFixtureImage(2),
         {},
         "X600XEDC2",
         0,
         0,
         "X600XEDC2 (identified by its signature), icon table at 0x007E3A48",
         0,
         "   1     0     0     30     30      900 0x0104 0x006EB00C no"},
        {"unknown", std::vector<uint8_t>(20000, 3), {}, "unknown", 3, 3, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        WriteWholeFile(file, c.file);

        const TCliRun identify = RunCli({"identify", file});
        EXPECT_EQ(identify.code, c.identifyExit);
        EXPECT_EQ(identify.out, file + ": " + c.identifyOut + "\n");

        const TCliRun list = RunCli(Concat({"pictures", "list", file}, c.listArgs));
        EXPECT_EQ(list.code, c.listExit) << list.err;
        if (c.listExit != 0) {
            EXPECT_TRUE(Contains(list.err, "--firmware")) << list.err;
            EXPECT_TRUE(list.out.empty()) << list.out;
            continue;
        }
        std::vector<std::string> lines;
        for (std::size_t at = 0, next; at < list.out.size(); at = next + 1) {
            next = list.out.find('\n', at);
            lines.push_back(list.out.substr(at, next - at));
        }
        ASSERT_EQ(lines.size(), 2u + 81u) << list.out;  // the version, the columns, 81 entries
        EXPECT_EQ(lines[0], file + ": " + c.listHeading);
        const auto yes = std::count_if(lines.begin() + 2, lines.end(), [](const std::string& l) {
            return l.size() > 4 && l.compare(l.size() - 4, 4, " yes") == 0;
        });
        EXPECT_EQ(yes, c.pictureSlots);
        if (!c.slot1.empty()) {
            EXPECT_EQ(lines[2], c.slot1);
        }
    }
}

}  // namespace
}  // namespace kalvoro
