#pragma once
// What the pictures window's and model's tests share: patched fixtures, photos, the pictures
// a file's slots hold, and a run of the built kalvoro-cli (KALVORO_CLI).

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file/Stream.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "patch/uImage.h"
#include "pictures/Pictures.h"
#include "tests/support/FixtureImage.h"

namespace kalvoro::testing {

namespace fs = std::filesystem;

constexpr int kWait = 30000;  // ms; only a limit for a hang, never a goal

// A fixture of the profile, patched by the engine's own procedure unless patch is empty.
inline fs::path WriteFixture(const fs::path& path, int profile, std::optional<TPatchMethod> patch) {
    TMemoryStream stream(testing::BuildFixtureImage(profile));
    if (patch)
        ApplyPatch(stream, *patch, DerivedFirmware(profile), MakeIconParams(60, 60));
    testing::WriteWholeFile(path, stream.Bytes());
    return path;
}

inline QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Photos of odd sizes with fine gradients, so that the fit, the scaling and the 5-6-5 rounding
// all show in the result; the third has a half-transparent band.
inline std::vector<fs::path> WritePhotos(const fs::path& dir, int count) {
    std::vector<fs::path> paths;
    for (int n = 0; n < count; ++n) {
        const QSize size = n % 3 == 0 ? QSize(97, 61) : n % 3 == 1 ? QSize(33, 70) : QSize(64, 64);
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int alpha = n % 3 == 2 && y > 20 && y < 40 ? 128 : 255;
                image.setPixel(x, y,
                               qRgba((x * 255) / size.width(), (y * 255) / size.height(),
                                     (n * 70 + x * y) % 256, alpha));
            }
        }
        paths.push_back(dir / ("photo" + std::to_string(n) + ".png"));
        if (!image.save(Q(paths.back()), "PNG"))
            qFatal("cannot write %s", paths.back().string().c_str());
    }
    return paths;
}

inline QStringList QPaths(const std::vector<fs::path>& paths) {
    QStringList list;
    for (const fs::path& p : paths)
        list << Q(p);
    return list;
}

// The picture the phone shows from a slot's bytes: RGB565 low byte first, each channel's top
// bits repeated into its low bits.
inline QImage DecodeSlot(const std::vector<uint8_t>& bytes, uint32_t at, int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = at + 2 * std::size_t(y * width + x);
            const unsigned v = bytes[i] | (bytes[i + 1] << 8);
            const unsigned r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
            image.setPixel(
                x, y,
                qRgb(int((r << 3) | (r >> 2)), int((g << 2) | (g >> 4)), int((b << 3) | (b >> 2))));
        }
    }
    return image;
}

inline IconTableEntry EntryOf(const std::vector<uint8_t>& bytes, int profile, int slot) {
    const uint32_t at = DerivedFirmware(profile).IconTable + IconTableEntry::Size * (slot - 1);
    return IconTableEntry::Decode(bytes.data() + at);
}

inline QImage FileSlot(const fs::path& path, int profile, int slot) {
    const auto bytes = testing::ReadWholeFile(path);
    const IconTableEntry e = EntryOf(bytes, profile, slot);
    return DecodeSlot(bytes, e.DataAddr, e.Width, e.Height);
}

struct TCliResult {
    int exitCode = -1;
    QString err;
};

inline TCliResult RunCli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(KALVORO_CLI), args);
    if (!process.waitForFinished(kWait))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

inline QImage ToQImage(const TPicture& p) {
    QImage image(p.Width, p.Height, QImage::Format_RGB888);
    for (int y = 0; y < p.Height; ++y)
        std::copy_n(p.Rgb.data() + std::size_t(y) * p.Width * 3, p.Width * 3, image.scanLine(y));
    return image;
}

inline QImage Rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace kalvoro::testing
