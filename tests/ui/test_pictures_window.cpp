// The pictures window driven as a user drives it: files dropped onto slots as a file manager
// drops them, keys, modal boxes answered while they are up; what it writes compared byte for
// byte with what the built kalvoro-cli (KALVORO_CLI) writes for the same images.

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "file/Commit.h"
#include "file/Stream.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "patch/uImage.h"
#include "pictures/ImageCodec.h"
#include "pictures/PictureActions.h"
#include "pictures/Pictures.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"
#include "tests/ui/PicturesTestSupport.h"
#include "texts/Messages.h"
#include "ui/PicturesWindow.h"
#include "ui/uMain.h"

using namespace kalvoro;
using namespace kalvoro::testing;
namespace fs = std::filesystem;

namespace {

// What a file manager's drop does: drag enter, then the drop if the enter was accepted.
// Returns whether the slot took the drop.
bool Drop(QWidget* target, const std::vector<fs::path>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& f : files)
        urls << QUrl::fromLocalFile(Q(f));
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Acts on each modal widget as it comes up; one beyond the script is closed and counted.
class ModalDriver : public QObject {
  public:
    using Action = std::function<void(QMessageBox*)>;

    explicit ModalDriver(std::vector<Action> actions = {}) : actions_(std::move(actions)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == current_)
                return;
            current_ = modal;
            seen_ << QString::fromLatin1(modal->metaObject()->className());
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box != nullptr && handled_ < actions_.size()) {
                actions_[handled_++](box);
            } else {
                ++unexpected_;
                modal->close();
            }
        });
        timer_.start(5);
    }
    std::size_t Handled() const { return handled_; }
    int Unexpected() const { return unexpected_; }
    // The class of each modal widget that came up.
    const QStringList& Seen() const { return seen_; }

  private:
    QTimer timer_;
    QStringList seen_;
    std::vector<Action> actions_;
    std::size_t handled_ = 0;
    int unexpected_ = 0;
    QPointer<QWidget> current_;
};

struct SeenBox {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

ModalDriver::Action Answer(SeenBox* seen, QMessageBox::StandardButton button) {
    return [seen, button](QMessageBox* box) {
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        box->button(button)->click();
    };
}

int PictureSlotsShown(const TPicturesWindow& window) {
    int count = 0;
    for (int slot = 1; slot <= IconTableEntries; ++slot)
        count += window.Slot(slot)->IsPicture() ? 1 : 0;
    return count;
}

int ChangedSlots(const TPicturesWindow& window) {
    int count = 0;
    for (int slot = 1; slot <= IconTableEntries; ++slot)
        count += window.Slot(slot)->Changed() ? 1 : 0;
    return count;
}

}  // namespace

class PicturesWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        oldCurrent_ = QDir::currentPath();
        dir_ = std::make_unique<testing::TempDir>();
        window_ = std::make_unique<TPicturesWindow>();
        window_->show();
    }

    void cleanup() {
        if (window_)
            window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_.reset();  // drops unsaved changes without asking
        QDir::setCurrent(oldCurrent_);
        dir_.reset();
    }

    void dropSaveMatchesCli_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("pictureSlots");
        QTest::addColumn<QString>("found");
        QTest::addColumn<int>("dither");
        QTest::addColumn<QString>("cliDither");
        QTest::addColumn<bool>("ditherAfterDrop");  // chosen once the previews are made
        const QString signature = QString::fromUtf8("определена по сигнатуре");
        QTest::newRow("upper X600XEDC2") << 2 << int(TPatchMethod::UpperMemory) << 81 << signature
                                         << int(TDither::FloydSteinberg) << "fs" << false;
        QTest::newRow("languages X10XEWK2") << 0 << int(TPatchMethod::Languages) << 72
                                            << QString::fromUtf8("распознана по таблице иконок")
                                            << int(TDither::FloydSteinberg) << "fs" << false;
        QTest::newRow("ordered, chosen after the drop")
            << 1 << int(TPatchMethod::UpperMemory) << 81 << signature << int(TDither::Ordered)
            << "ordered" << true;
        QTest::newRow("no dithering") << 3 << int(TPatchMethod::UpperMemory) << 81 << signature
                                      << int(TDither::None) << "none" << false;
    }

    // Three photos dropped onto slot 1 fill slots 1-3; the previews are the pictures the command
    // line writes for the same photos with the same dithering, and saving writes the same file.
    void dropSaveMatchesCli() {
        QFETCH(int, profile);
        QFETCH(int, patch);
        QFETCH(int, pictureSlots);
        QFETCH(QString, found);
        QFETCH(int, dither);
        QFETCH(QString, cliDither);
        QFETCH(bool, ditherAfterDrop);
        const fs::path mine = WriteFixture(*dir_ / "mine.bin", profile, TPatchMethod(patch));
        const fs::path cli = *dir_ / "cli.bin";
        fs::copy_file(mine, cli);
        const auto original = testing::ReadWholeFile(mine);
        const auto photos = WritePhotos(dir_->Path(), 3);

        Open(mine);
        QVERIFY(window_->VersionText().contains(
            QString::fromStdString(KnownFirmwares[std::size_t(profile)].Name)));
        QVERIFY2(window_->VersionText().contains(found), qPrintable(window_->VersionText()));
        QCOMPARE(PictureSlotsShown(*window_), pictureSlots);
        for (int slot : {1, 5, pictureSlots})
            QCOMPARE(Rgb(window_->Shown(slot)), FileSlot(mine, profile, slot));

        if (!ditherAfterDrop)
            window_->SetDither(TDither(dither));
        QVERIFY(Drop(window_->Slot(1), photos));
        QTRY_VERIFY_WITH_TIMEOUT(ChangedSlots(*window_) == 3, kWait);
        QVERIFY(!window_->Busy());
        QVERIFY(window_->Slot(1)->Changed() && window_->Slot(3)->Changed());
        if (ditherAfterDrop)
            window_->SetDither(TDither(dither));
        QVERIFY(testing::ReadWholeFile(mine) == original);  // nothing written before saving

        const TCliResult run =
            RunCli({"pictures", "import", Q(cli), Q(photos[0]), Q(photos[1]), Q(photos[2]),
                    "--first", "1", "--fit", "crop", "--dither", cliDither});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        for (int slot = 1; slot <= 3; ++slot) {
            QCOMPARE(Rgb(window_->Shown(slot)), FileSlot(cli, profile, slot));
        }
        QCOMPARE(Rgb(window_->Preview()->Picture()), FileSlot(cli, profile, 1));
        QCOMPARE(Rgb(window_->Shown(4)), FileSlot(mine, profile, 4));

        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_->Slot(1), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!window_->HasChanges());
        QVERIFY(testing::ReadWholeFile(mine) == testing::ReadWholeFile(cli));
        // The original stays beside it, as the command line keeps it, and the status says where.
        const fs::path backup = mine.string() + ".orig";
        QVERIFY(testing::ReadWholeFile(backup) == original);
        QVERIFY2(window_->StatusText().contains(QDir::toNativeSeparators(Q(backup))),
                 qPrintable(window_->StatusText()));
    }

    void closeWithUnsavedChanges_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << true << false;
        QTest::newRow("save") << int(QMessageBox::Save) << true << true;
    }

    void closeWithUnsavedChanges() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, written);
        const fs::path file = WriteFixture(*dir_ / "f.bin", 1, TPatchMethod::UpperMemory);
        const auto original = testing::ReadWholeFile(file);
        Open(file);
        QVERIFY(Drop(window_->Slot(7), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges(), kWait);
        const QImage shown = Rgb(window_->Shown(7));

        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::StandardButton(answer))});
        window_->close();
        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY(box.text.contains(QDir::toNativeSeparators(Q(file))));
        QCOMPARE(window_->isVisible(), !closes);
        QCOMPARE(window_->HasChanges(), !closes);
        QCOMPARE(testing::ReadWholeFile(file) != original, written);
        if (written)
            QCOMPARE(FileSlot(file, 1, 7), shown);
    }

    void saveOverAnOutsideChange_data() {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("reload");
        QTest::newRow("import, reload") << "import" << true;
        QTest::newRow("import, cancel") << "import" << false;
        QTest::newRow("upper patch, reload") << "upper" << true;
        QTest::newRow("upper patch, cancel") << "upper" << false;
    }

    // Another program changes the file after the window opened it: Save writes nothing and asks.
    // Reload shows the file as it is now with the window's change put on it again, unsaved; the
    // next Save writes both. Cancel leaves the window as it was.
    void saveOverAnOutsideChange() {
        QFETCH(QString, outside);
        QFETCH(bool, reload);
        const int profile = 1;
        const fs::path file = WriteFixture(*dir_ / "f.bin", profile, TPatchMethod::UpperMemory);
        Open(file);
        const QImage before2 = Rgb(window_->Shown(2));
        const auto photos = WritePhotos(dir_->Path(), 3);
        QVERIFY(Drop(window_->Slot(1), {photos[0]}));
        QTRY_COMPARE_WITH_TIMEOUT(ChangedSlots(*window_), 1, kWait);
        const QImage mine1 = Rgb(window_->Shown(1));

        if (outside == "import") {
            // The command line's engine call: slots 1 and 2 get photos of their own.
            TImportRequest request;
            request.File = TPath(file.string());
            request.Images = {TPath(photos[1].string()), TPath(photos[2].string())};
            QCOMPARE(int(ImportImages(request).Outcome), int(TImportOutcome::Done));
        } else {
            // The upper-memory patch again, at another position: the table's entries change.
            EditFileAtomically(file.string(), [&](TMemoryStream& copy) {
                ApplyPatch(copy, TPatchMethod::UpperMemory, DerivedFirmware(profile),
                           MakeIconParams(60, 60, 5, 7));
            });
        }
        const auto changed = testing::ReadWholeFile(file);
        const QImage outside2 = FileSlot(file, profile, 2);
        const TIconTable outsideTable = ListPictures(TPath(file.string()), -1).Table;
        if (outside == "import")
            QVERIFY(outside2 != before2);

        SeenBox box;
        {
            ModalDriver driver({Answer(&box, reload ? QMessageBox::Yes : QMessageBox::Cancel)});
            QVERIFY(!window_->Save());
            QCOMPARE(driver.Handled(), std::size_t{1});
            QCOMPARE(driver.Unexpected(), 0);
        }
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QVERIFY2(box.text.contains("was changed by another program since it was read; nothing "
                                   "was written"),
                 qPrintable(box.text));
        QVERIFY(testing::ReadWholeFile(file) == changed);
        QVERIFY(window_->HasChanges());
        QCOMPARE(Rgb(window_->Shown(1)), mine1);
        if (!reload) {
            QCOMPARE(Rgb(window_->Shown(2)), before2);
            return;
        }
        QCOMPARE(Rgb(window_->Shown(2)), outside2);
        QCOMPARE(ChangedSlots(*window_), 1);

        {
            ModalDriver driver;
            QVERIFY(window_->Save());
            QCOMPARE(driver.Unexpected(), 0);
        }
        QVERIFY(!window_->HasChanges());
        QCOMPARE(FileSlot(file, profile, 1), mine1);
        QCOMPARE(FileSlot(file, profile, 2), outside2);
        const TIconTable written = ListPictures(TPath(file.string()), -1).Table;
        QCOMPARE(written[1].X, outsideTable[1].X);
        QCOMPARE(written[1].Y, outsideTable[1].Y);
    }

    // Delete puts the built-in picture in; Ctrl+Z takes back one change at a time; the arrows
    // walk the grid.
    void keysUndoAndClear() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 3, TPatchMethod::UpperMemory);
        Open(file);
        // Slots that differ from the built-in picture make the clearing visible.
        QVERIFY(Drop(window_->Slot(1), WritePhotos(dir_->Path(), 2)));
        QTRY_COMPARE_WITH_TIMEOUT(ChangedSlots(*window_), 2, kWait);
        QVERIFY(window_->Save());
        const QImage photo2 = Rgb(window_->Shown(2));
        QVERIFY(Drop(window_->Slot(1), {WritePhotos(dir_->Path(), 3)[2]}));
        QTRY_COMPARE_WITH_TIMEOUT(ChangedSlots(*window_), 1, kWait);
        const QImage photo3 = Rgb(window_->Shown(1));

        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        window_->Slot(1)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), window_->Slot(2));
        QCOMPARE(window_->SelectedSlot(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QVERIFY(window_->Slot(2)->Changed());
        QCOMPARE(Rgb(window_->Shown(2)), DecodeSlot({IconImage.begin(), IconImage.end()}, 0,
                                                    IconImageWidth, IconImageHeight));
        QCOMPARE(Rgb(window_->Preview()->Picture()), Rgb(window_->Shown(2)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(window_->SelectedSlot(), 11);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(window_->SelectedSlot(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);  // the edge stops it
        QCOMPARE(window_->SelectedSlot(), 1);
        {
            ModalDriver driver;  // Enter asks for photos; the dialog is closed unanswered
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(driver.Seen(), QStringList{QStringLiteral("QFileDialog")});
            QCOMPARE(Rgb(window_->Shown(1)), photo3);
        }
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));

        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!window_->Slot(2)->Changed());
        QCOMPARE(Rgb(window_->Shown(2)), photo2);
        QCOMPARE(Rgb(window_->Shown(1)), photo3);
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!window_->HasChanges());
        QCOMPARE(Rgb(window_->Shown(1)), FileSlot(file, 3, 1));
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);  // nothing left
        QVERIFY(!window_->HasChanges());
    }

    // A crop moved and zoomed shows, live, the picture that saving writes; the edits are one
    // undo step; pad keeps the whole photo on black.
    void cropViewIsWhatIsWritten() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        QVERIFY(Drop(window_->Slot(5), WritePhotos(dir_->Path(), 1)));  // 97 x 61
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges(), kWait);
        QCOMPARE(window_->SelectedSlot(), 5);
        const QImage centred = Rgb(window_->Shown(5));

        for (const TCropView& view : {TCropView{1.5, 0.2, 0}, TCropView{2, 1, -1}}) {
            window_->SetCropView(view);
            QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        }
        const QImage moved = Rgb(window_->Shown(5));
        QVERIFY(moved != centred);
        QCOMPARE(Rgb(window_->Preview()->Picture()), moved);
        QVERIFY(window_->Save());
        QCOMPARE(FileSlot(file, 0, 5), moved);

        QVERIFY(Drop(window_->Slot(5), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges() && !window_->Busy(), kWait);
        const QImage dropped = Rgb(window_->Shown(5));
        window_->SetCropView({3, 0.5, 0.5});
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        window_->SetCropView({2, -0.5, 0.5});
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QVERIFY(Rgb(window_->Shown(5)) != dropped);
        window_->Undo();
        QCOMPARE(Rgb(window_->Shown(5)), dropped);

        window_->SetFit(TFit::Pad);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        const QImage padded = Rgb(window_->Shown(5));
        // 97 x 61 inside 60 x 60: about 38 rows of photo, the rest black.
        QCOMPARE(padded.pixel(30, 0), qRgb(0, 0, 0));
        QCOMPARE(padded.pixel(30, 59), qRgb(0, 0, 0));
        QVERIFY(padded.pixel(59, 30) != qRgb(0, 0, 0));
    }

    // A crop view is of the photo as it is shown: one stored turned, with the EXIF orientation
    // that turns it upright, crops as if it were stored upright.
    void cropViewOfATurnedPhoto() {
        QImage upright(120, 60, QImage::Format_RGB32);  // left half red, right half blue
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 120; ++x)
                upright.setPixel(x, y, x < 60 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        }
        // Stored a quarter turn left, with EXIF orientation 6 ("turn right to show") in an APP1
        // segment right after the start marker.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(upright.transformed(QTransform().rotate(-90)).save(&buffer, "JPEG", 95));
        const char exif[] = {
            '\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M',
            0,      42,     0, 0,  0,   8,                            // big-endian TIFF, IFD at 8
            0,      1,                                                // one entry
            1,      0x12,   0, 3,  0,   0,   0,   1,   0, 6, 0,   0,  // Orientation = 6
            0,      0,      0, 0};                                    // no next IFD
        jpeg.insert(2, exif, sizeof exif);
        const QString path = Q(*dir_ / "turned.jpg");
        testing::WriteWholeFile(path.toStdString(), {jpeg.begin(), jpeg.end()});
        QImageReader check(path);
        QCOMPARE(check.transformation(), QImageIOHandler::TransformationRotate90);
        QCOMPARE(check.size(), QSize(60, 120));

        for (const auto& [pan, red] : {std::pair{-1.0, true}, std::pair{1.0, false}}) {
            const TPicture p = LoadPicture(path.toStdString(), 60, 60, TFit::Crop, {1, pan, 0});
            // The whole kept square is one half of the photo, from edge to edge.
            for (int x : {4, 55}) {
                const QColor c = ToQImage(p).pixelColor(x, 30);
                QVERIFY2(red ? c.red() > 200 && c.blue() < 60 : c.blue() > 200 && c.red() < 60,
                         qPrintable(QString::number(x) + ": " + c.name()));
            }
        }
    }

    // A slot that holds no picture takes no drop; photos that would run into one, or past slot
    // 81, change nothing.
    void refusedDrops() {
        const fs::path file =
            WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::Languages);  // slots 1-72
        Open(file);
        const auto photos = WritePhotos(dir_->Path(), 3);
        {
            ModalDriver quiet;
            QVERIFY(!window_->Slot(75)->IsPicture());
            QVERIFY(!Drop(window_->Slot(75), photos));
            QTest::qWait(50);
            QCOMPARE(quiet.Unexpected(), 0);
            QVERIFY(!window_->HasChanges());
        }

        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        QVERIFY(Drop(window_->Slot(71), photos));
        QTRY_COMPARE_WITH_TIMEOUT(driver.Handled(), std::size_t{1}, kWait);
        QVERIFY2(box.text.contains(QStringLiteral("73")), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QVERIFY(!window_->HasChanges());
        QVERIFY(!window_->Busy());
    }

    void refusedFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");  // {} stands for the file's path
        QTest::newRow("unpatched") << 0 << QString::fromUtf8(msg::MayNotBePatched);
        QTest::newRow("unknown") << 1 << QString::fromStdString(msg::PictureVersionUnknown("{}"));
        QTest::newRow("missing") << 2 << QStringLiteral("Cannot open file");
    }

    // The reason is the one the command line gives.
    void refusedFiles() {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const fs::path file = *dir_ / "f.bin";
        if (kind == 0)
            WriteFixture(file, 1, std::nullopt);
        else if (kind == 1)
            testing::WriteWholeFile(file, std::vector<uint8_t>(4096, 0));
        Open(file);
        reason.replace(QStringLiteral("{}"), Q(file));
        QVERIFY2(window_->StatusText().contains(reason), qPrintable(window_->StatusText()));
        QCOMPARE(PictureSlotsShown(*window_), 0);
        QVERIFY(window_->VersionText().isEmpty());
        if (kind != 2) {
            const TCliResult run = RunCli({"pictures", "export", Q(file), Q(*dir_ / "out")});
            QVERIFY(run.exitCode != 0);
            QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        }
        window_->PutPhotos(1, QPaths(WritePhotos(dir_->Path(), 1)));
        QVERIFY(!window_->HasChanges() && !window_->Busy());
    }

    // The file changed under the window: the error box, and the file stays as it now is.
    void failedSaveLeavesTheFile() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 2, TPatchMethod::UpperMemory);
        Open(file);
        QVERIFY(Drop(window_->Slot(1), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges(), kWait);
        WriteFixture(file, 2, std::nullopt);
        const auto replaced = testing::ReadWholeFile(file);

        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        QVERIFY(!window_->Save());
        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text,
                 QStringLiteral("The icon table is not the one the pictures were prepared for."));
        QVERIFY(testing::ReadWholeFile(file) == replaced);
        QVERIFY(window_->HasChanges());
    }

    // Many photos: the progress is shown while they load, then every slot has its photo.
    void manyPhotosShowProgress() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        window_->PutPhotos(10, QPaths(WritePhotos(dir_->Path(), 30)));
        QVERIFY(window_->Busy());
        QVERIFY(window_->findChild<QProgressBar*>()->isVisibleTo(window_.get()));
        QCOMPARE(window_->StatusText(), QString::fromUtf8("Загрузка фото: 0 из 30…"));
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QCOMPARE(ChangedSlots(*window_), 30);
        QVERIFY(window_->Slot(39)->Changed() && !window_->Slot(40)->Changed());
        QVERIFY(!window_->findChild<QProgressBar*>()->isVisibleTo(window_.get()));
    }

    void exportsWhatIsShown() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 1, TPatchMethod::UpperMemory);
        Open(file);
        QVERIFY(Drop(window_->Slot(2), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges() && !window_->Busy(), kWait);
        const fs::path out = *dir_ / "png";
        window_->ExportAll(Q(out));
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out))
            ++files;
        QCOMPARE(files, 81);
        for (int slot : {1, 2, 81}) {
            const QImage png(Q(out / PictureFileName(slot)));
            QCOMPARE(Rgb(png), Rgb(window_->Shown(slot)));
        }
        window_->ExportSlot(2, Q(*dir_ / "two.png"));
        QCOMPARE(Rgb(QImage(Q(*dir_ / "two.png"))), Rgb(window_->Shown(2)));
    }

    // Ctrl+P and the form's context menu open the window on the path box's file; the main
    // window gains no control.
    void openedFromTheMainWindow() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        TForm1 form;
        const auto widgetsBefore = TForm1().findChildren<QWidget*>().size();
        form.show();
        // The path box's way of naming a file, as its default does.
        QDir::setCurrent(Q(dir_->Path()));  // cleanup() goes back
        const QString typed = QStringLiteral(".\\f.bin");
        form.edtBinFileName->setText(typed);
        QCOMPARE(form.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(form.actions().size(), 1);
        QCOMPARE(form.actions().front()->text(), QString::fromUtf8("Картинки абонентов…"));
        QCOMPARE(form.findChildren<QWidget*>().size(), widgetsBefore);

        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.edtBinFileName, Qt::Key_P, Qt::ControlModifier);
        TPicturesWindow* opened = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = dynamic_cast<TPicturesWindow*>(w); p != nullptr && p != window_.get())
                opened = p;
        }
        QVERIFY(opened != nullptr);
        QCOMPARE(opened->FileName(), typed);
        QVERIFY(opened->parent() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!opened->Busy(), kWait);
        QCOMPARE(PictureSlotsShown(*opened), 81);
        QVERIFY(opened->windowTitle().endsWith(QStringLiteral(" f.bin")));
        QCOMPARE(ShowPicturesWindow(Q(file)), opened);  // the same file by its full path
        opened->close();                                // deletes itself
        QCOMPARE(form.edtBinFileName->text(), typed);
    }

    // kalvoro --pictures [FILE] opens this window by itself, empty without a file; the same
    // file again brings its window to the front.
    void openedByItself() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        QPointer<TPicturesWindow> withFile = ShowPicturesWindow(Q(file));
        QVERIFY(withFile != nullptr);
        QVERIFY(withFile->isVisible());
        QCOMPARE(withFile->FileName(), Q(file));
        QTRY_VERIFY_WITH_TIMEOUT(!withFile->Busy(), kWait);
        QCOMPARE(PictureSlotsShown(*withFile), 81);
        QCOMPARE(ShowPicturesWindow(Q(file)), withFile.data());

        QPointer<TPicturesWindow> empty = ShowPicturesWindow(QString());
        QVERIFY(empty != nullptr && empty != withFile);
        QVERIFY(empty->FileName().isEmpty());
        QCOMPARE(PictureSlotsShown(*empty), 0);
        bool openButton = false;
        for (QPushButton* b : empty->findChildren<QPushButton*>())
            openButton |= b->text() == QString::fromUtf8("Открыть…") && b->isEnabled();
        QVERIFY(openButton);
        withFile->close();
        empty->close();
        QTRY_VERIFY(withFile.isNull() && empty.isNull());

#ifndef _WIN32
        // (On Windows a window program shows its usage and such refusals in a message box, not
        // on stderr, so this part runs elsewhere only.)
        // The program knows the option: with it, two files are refused as two files.
        QProcess program;
        program.setProcessEnvironment([] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            return env;
        }());
        program.start(QStringLiteral(KALVORO_APP), {"--pictures", Q(file), Q(file)});
        QVERIFY(program.waitForFinished(kWait));
        QCOMPARE(program.exitCode(), 2);  // a usage error, as kalvoro-cli exits
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Only one file")), qPrintable(err));
        program.start(QStringLiteral(KALVORO_APP), {"--help"});
        QVERIFY(program.waitForFinished(kWait));
        QVERIFY(QString::fromUtf8(program.readAllStandardOutput()).contains("--pictures"));
#endif
    }

  private:
    void Open(const fs::path& file) {
        QVERIFY(window_->OpenFile(Q(file)));
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
    }

    QString oldCurrent_;
    std::unique_ptr<testing::TempDir> dir_;
    std::unique_ptr<TPicturesWindow> window_;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PicturesWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pictures_window.moc"
