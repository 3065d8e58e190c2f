// The start puts the Fusion style's group box frame into the pixmap cache, read with its format
// named. What that relies on in Qt: the style loads the frame's picture from that file through
// QPixmap::load, and QPixmap::load looks for it under the key the start uses. Either changing in
// a later Qt fails here.

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QPixmapCache>
#include <QStyle>
#include <QtTest>

#include "ui/GroupBoxFrame.h"

using namespace kalvoro;

namespace {

const QString kFrame =
    QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");

// Paints a group box with a caption under the application's style.
void PaintGroupBox() {
    QGroupBox box(QStringLiteral("Firmware"));
    box.resize(196, 136);
    box.grab();
}

}  // namespace

class GroupBoxFrameTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { QPixmapCache::clear(); }

    void cleanup() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // Painting a group box loads the frame's picture into the cache under that key.
    void fusionDrawsTheFrameFromTheCachedFile() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QPixmap cached;
        QVERIFY(!QPixmapCache::find(GroupBoxFrameCacheKey(), &cached));
        PaintGroupBox();
        QVERIFY2(QPixmapCache::find(GroupBoxFrameCacheKey(), &cached),
                 "Fusion no longer loads its frame from that file under that key");
    }

    // The preloaded picture is the one QPixmap::load finds and the file's own.
    void thePreloadIsWhatTheStyleWouldLoad() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        const QPixmap preloaded = PreloadGroupBoxFrame();
        QVERIFY(!preloaded.isNull());
        QCOMPARE(QPixmap(kFrame).cacheKey(), preloaded.cacheKey());
        QImageReader reader(kFrame);
        const QImage file = reader.read();
        QVERIFY(!file.isNull());
        QCOMPARE(preloaded.toImage(), QPixmap::fromImage(file).toImage());
        // A group box painted from it looks as one painted from the file.
        QGroupBox box(QStringLiteral("Firmware"));
        box.resize(196, 136);
        const QImage fromPreload = box.grab().toImage();
        QPixmapCache::clear();
        QCOMPARE(box.grab().toImage(), fromPreload);
    }

    // Other styles draw no such picture: nothing is read for them.
    void otherStylesGetNoPreload() {
        QApplication::setStyle(QStringLiteral("Windows"));
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windows"));
        QVERIFY(PreloadGroupBoxFrame().isNull());
        QPixmap cached;
        QVERIFY(!QPixmapCache::find(GroupBoxFrameCacheKey(), &cached));
    }
};

int main(int argc, char* argv[]) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    GroupBoxFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_group_box_frame.moc"
