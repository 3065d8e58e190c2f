// pictures_close [--after MS] [--joined] PHOTO...: how soon the process ends when the pictures
// window is closed while its photos decode. Offscreen, it opens the window on an upper-memory
// patched X10XEWK2 fixture, puts the PHOTOs into slots 1 on, closes the window MS (default 500)
// later and ends as the program ends (TPicturesJobs::EndWithoutWaiting), or with --joined as it
// ended before, destroying the application object, which waits for the decode pool. It prints,
// flushed, the steady clock's time of the close in nanoseconds ("close at N"): the caller takes
// the process's end from the same clock (tools/measure's python, time.monotonic_ns).
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "file/Stream.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"
#include "ui/PicturesJobs.h"
#include "ui/PicturesWindow.h"

using namespace kalvoro;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int after = 500;
    int first = 1;
    bool joined = false;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--after") == 0 && first + 1 < argc)
            after = std::atoi(argv[++first]);
        else if (std::strcmp(argv[first], "--joined") == 0)
            joined = true;
        else
            break;
    }
    std::optional<QApplication> app(std::in_place, argc, argv);
    QStringList photos;
    for (int i = first; i < argc; ++i)
        photos << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    if (photos.isEmpty() || photos.size() > 81 || after < 0) {
        std::fprintf(stderr, "usage: pictures_close [--after MS] [--joined] PHOTO...\n");
        return 2;
    }
    testing::TempDir dir;
    const std::string firmware = (dir / "X10XEWK2.bin").string();
    TMemoryStream image(testing::BuildFixtureImage(0));
    ApplyPatch(image, TPatchMethod::UpperMemory, DerivedFirmware(0), MakeIconParams(60, 60));
    testing::WriteWholeFile(firmware, image.Bytes());

    auto window = std::make_unique<TPicturesWindow>();
    window->show();
    window->OpenFile(QString::fromStdString(firmware));
    {
        QEventLoop loop;
        QTimer::singleShot(after + 200, &loop, &QEventLoop::quit);
        QTimer::singleShot(200, window.get(), [&] { window->PutPhotos(1, photos); });
        loop.exec();
    }
    const bool busy = window->Busy();
    std::printf("%lld photos, closed %d ms after they were put%s\nclose at %lld\n",
                static_cast<long long>(photos.size()), after,
                busy ? " (still decoding)" : " (all in already)",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count()));
    std::fflush(stdout);
    window->close();
    window.reset();
    if (!joined)
        return TPicturesJobs::EndWithoutWaiting(0);
    app.reset();
    return 0;
}
