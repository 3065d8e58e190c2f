#include "tests/cli/HeifSamples.h"

#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>

#include "tests/cli/HeifDerived.h"
#include "tests/cli/HeifWriter.h"
#include "tests/cli/TestImages.h"

namespace kalvoro::testing {

namespace {

THeifSource Source(const QImage& image) {
    THeifSource source;
    source.Image = image;
    return source;
}

// A green 400 x 300 image with the thumbnail made of `thumbnail`, scaled into `side`.
THeifSource Thumbnailed(const QImage& thumbnail, int side) {
    THeifSource source = Source(Solid(400, 300, qRgb(40, 160, 60)));
    source.Thumbnail = thumbnail;
    source.ThumbnailSide = side;
    return source;
}

// avifenc (lossless, fast) from a PNG of the image.
void Avifenc(const QImage& image, const std::string& options, const std::string& avif) {
    const std::string png = avif + ".png";
    QImageWriter writer(QString::fromStdString(png), "png");
    if (!writer.write(image))
        throw std::runtime_error(png + ": " + writer.errorString().toStdString());
    const std::string command =
        "avifenc -s 8 -l " + options + " '" + png + "' '" + avif + "' >/dev/null";
    const int status = std::system(command.c_str());
    std::remove(png.c_str());
    if (status != 0)
        throw std::runtime_error("avifenc failed: " + command);
}

// Grids (and the like) of a rose 64 x 64 coded image, HEVC or AV1.
std::function<void(const std::string&)> Derived(bool avif, TDerivedLayout layout) {
    return [=](const std::string& path) {
        const std::string source = path + (avif ? ".source.avif" : ".source.heic");
        const QImage rose = Solid(64, 64, qRgb(200, 40, 90));
        if (avif)
            Avifenc(rose, "", source);
        else
            WriteHeic(source, Source(rose));
        WriteDerivedHeif(source, path, layout);
        std::remove(source.c_str());
    };
}

const std::map<std::string, std::function<void(const std::string&)>>& Samples() {
    static const std::map<std::string, std::function<void(const std::string&)>> samples = {
        // 180, 120, 90 in Display P3.
        {"p3.heic",
         [](const std::string& path) {
             THeifSource source = Source(Solid(64, 48, qRgb(180, 120, 90)));
             source.Icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
             WriteHeic(path, source);
         }},
        // Stored 80 x 40, left red and right blue, irot a quarter right; EXIF "half turn".
        {"turned.heic",
         [](const std::string& path) {
             QImage image = Solid(80, 40, qRgb(220, 30, 30));
             for (int y = 0; y < 40; ++y)
                 for (int x = 40; x < 80; ++x)
                     image.setPixel(x, y, qRgb(30, 30, 220));
             THeifSource source = Source(image);
             source.Orientation = 6;
             source.ExifOrientation = 3;
             WriteHeic(path, source);
         }},
        // A green image with a purple thumbnail of 160 x 120, 100 x 75, or square 200 x 200.
        {"thumbnail.heic",
         [](const std::string& path) {
             WriteHeic(path, Thumbnailed(Solid(400, 300, qRgb(150, 40, 170)), 160));
         }},
        {"small-thumbnail.heic",
         [](const std::string& path) {
             WriteHeic(path, Thumbnailed(Solid(400, 300, qRgb(150, 40, 170)), 100));
         }},
        {"square-thumbnail.heic",
         [](const std::string& path) {
             WriteHeic(path, Thumbnailed(Solid(300, 300, qRgb(150, 40, 170)), 200));
         }},
        // 200, 40, 90 at half opacity.
        {"alpha.heic",
         [](const std::string& path) {
             WriteHeic(path, Source(Solid(64, 64, qRgba(200, 40, 90, 128), QImage::Format_ARGB32)));
         }},
        // Whole; the test cuts it.
        {"short.heic", [](const std::string& path) { WriteHeic(path, Source(Busy(200, 150))); }},
        {"rose.avif",
         [](const std::string& path) { Avifenc(Solid(64, 48, qRgb(200, 40, 90)), "", path); }},
        // 180, 120, 90 tagged (nclx) with Display P3's primaries and sRGB's curve; the matrix
        // is identity, the only one that avifenc 1.x takes with lossless.
        {"p3.avif",
         [](const std::string& path) {
             Avifenc(Solid(64, 48, qRgb(180, 120, 90)), "--cicp 12/13/0", path);
         }},
        // As cameras write them: a grid of tiles, an identity over a grid.
        {"grid.heic", Derived(false, {1, 2, 2})},
        {"identity-grid.heic", Derived(false, {1, 2, 3, true})},
        {"grid.avif", Derived(true, {1, 2, 2})},
        // As no camera writes them: grids of grids (4,000 deep; 3,000 of AV1), 900 tiles, a
        // canvas far beyond its one tile.
        {"grid-chain.heic", Derived(false, {4000})},
        {"grid-of-grids.heic", Derived(false, {2, 2, 2})},
        {"grid-chain.avif", Derived(true, {3000})},
        {"many-tiles.heic", Derived(false, {1, 30, 30})},
        {"vast-canvas.heic", Derived(false, {1, 1, 1, false, 16000, 12000})},
    };
    return samples;
}

}  // namespace

std::vector<std::string> HeifSampleNames() {
    std::vector<std::string> names;
    for (const auto& [name, make] : Samples())
        names.push_back(name);
    return names;
}

void MakeHeifSample(const std::string& name, const std::string& path) {
    const auto found = Samples().find(name);
    if (found == Samples().end())
        throw std::runtime_error("no HEIC/AVIF sample named " + name);
    found->second(path);
}

}  // namespace kalvoro::testing
