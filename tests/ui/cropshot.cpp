// kalvoro-cropshot FIRMWARE PHOTO OUT.png [ru|en]: the pictures window on an upper-memory
// patched FIRMWARE with PHOTO put into slot 1 and its crop moved, so that the photo shows whole
// with the part kept framed beside the slot, saved as a PNG (tools/screenshot --crop).

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "ui/Application.h"
#include "ui/Language.h"
#include "ui/PicturesWindow.h"

int main(int argc, char* argv[]) {
    kalvoro::TApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4 && args.size() != 5) {
        std::fprintf(stderr, "usage: kalvoro-cropshot FIRMWARE PHOTO OUT.png [ru|en]\n");
        return 2;
    }
    kalvoro::ApplyLanguage(
        kalvoro::ParseLanguage(args.size() == 5 ? args.at(4) : QStringLiteral("ru"))
            .value_or(kalvoro::TLanguage{}));
    kalvoro::TPicturesWindow window;
    window.show();
    window.FitInto(QRect(0, 0, 1024, 768));  // as tools/screenshot's other pictures
    if (!QTest::qWaitForWindowExposed(&window) || !window.OpenFile(args.at(1)))
        return 1;
    const auto wait = [](const auto& done) {
        for (int i = 0; i < 600 && !done(); ++i)
            QTest::qWait(50);
        return done();
    };
    if (!wait([&] { return !window.Busy() && window.Model().IsOpen(); }))
        return 1;
    window.PutPhotos(1, {args.at(2)});
    if (!wait([&] { return !window.Busy() && window.HasChanges(); }))
        return 1;
    window.SelectSlot(1);
    window.SetCropView({1.5, 0.6, -0.2});
    if (!wait([&] { return !window.Busy() && !window.WholePhoto()->Photo().isNull(); }))
        return 1;
    QTest::qWait(200);  // the last paint
    if (!window.grab().toImage().save(args.at(3), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
