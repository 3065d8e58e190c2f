// pictures_window [COUNT [WIDTH HEIGHT] | PHOTO...]: how the pictures window copes with many
// large photos. Offscreen, it opens the window on an upper-memory patched X10XEWK2 fixture, puts
// the PHOTOs (at most 81; tools/measure gives it camera-like ones from camera_photos) or COUNT
// generated gradient JPEGs of WIDTH x HEIGHT (default 40 of 4000 x 3000) into slots 1 on, and
// prints the time until every photo is in, the longest time the window's event loop went
// without turning (a 1 ms timer's largest gap: what a user would feel as a freeze), and for
// comparison the time the same photos take loaded one after another on one thread.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "file/Stream.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "pictures/ImageCodec.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"
#include "ui/PicturesWindow.h"

using namespace kalvoro;

namespace {

// Runs the event loop until the window has no work left. The loop sleeps between events
// (processEvents with a time limit never waits: it would spin a core beside the decoders).
void WaitWhileBusy(const TPicturesWindow& window) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.Busy())
            loop.quit();
    });
    poll.start(2);
    if (window.Busy())
        loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList given;
    for (int i = 1; i < argc && QFileInfo::exists(QString::fromLocal8Bit(argv[i])); ++i)
        given << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    const int count = !given.isEmpty() ? static_cast<int>(given.size())
                      : argc > 1       ? std::atoi(argv[1])
                                       : 40;
    const int width = given.isEmpty() && argc > 3 ? std::atoi(argv[2]) : 4000;
    const int height = given.isEmpty() && argc > 3 ? std::atoi(argv[3]) : 3000;
    if (count < 1 || count > 81 || width < 1 || height < 1) {
        std::fprintf(stderr, "usage: pictures_window [COUNT (1-81) [WIDTH HEIGHT] | PHOTO...]\n");
        return 2;
    }

    testing::TempDir dir;
    const std::string firmware = (dir / "X10XEWK2.bin").string();
    TMemoryStream image(testing::BuildFixtureImage(0));
    ApplyPatch(image, TPatchMethod::UpperMemory, DerivedFirmware(0), MakeIconParams(60, 60));
    testing::WriteWholeFile(firmware, image.Bytes());
    QStringList photos = given;
    for (int i = 0; given.isEmpty() && i < count; ++i) {
        QImage photo(width, height, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 250));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 180) % 360, 200, 80));
        painter.fillRect(photo.rect(), gradient);
        painter.end();
        photos << QString::fromStdString((dir / ("photo" + std::to_string(i) + ".jpg")).string());
        photo.save(photos.back(), "JPEG", 90);
    }

    QElapsedTimer sequential;
    sequential.start();
    for (const QString& photo : photos)
        LoadPicture(photo.toStdString(), 60, 60, TFit::Crop);
    const double oneThread = sequential.nsecsElapsed() / 1e6;

    TPicturesWindow window;
    window.show();
    window.OpenFile(QString::fromStdString(firmware));
    WaitWhileBusy(window);
    // On the screen before anything is dropped on it, as a person sees it: its first paint is
    // not the drop's (the open's last update may still wait in the queue).
    QCoreApplication::sendPostedEvents();
    window.repaint();

    QElapsedTimer clock, sinceTick;
    double longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    tick.start(1);
    clock.start();
    sinceTick.start();
    window.PutPhotos(1, photos);
    WaitWhileBusy(window);
    const double total = clock.nsecsElapsed() / 1e6;
    longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);

    if (!given.isEmpty()) {
        const QSize first = QImageReader(photos.front()).size();
        std::printf("%d given photos, the first %dx%d", count, first.width(), first.height());
    } else {
        std::printf("%d gradient photos of %dx%d", count, width, height);
    }
    std::printf(
        ": all in after %.0f ms (one thread, no window: %.0f ms); "
        "longest event-loop gap %.1f ms\n",
        total, oneThread, longestGap);
    return window.HasChanges() ? 0 : 1;
}
