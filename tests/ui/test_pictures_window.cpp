// The pictures window driven as a user drives it: files dropped onto slots as a file manager
// drops them, keys, modal boxes answered while they are up; what it writes compared byte for
// byte with what the built kalvoro-cli (KALVORO_CLI) writes for the same images.

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "file/Commit.h"
#include "file/Stream.h"
#include "patch/Actions.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "patch/uImage.h"
#include "pictures/ImageCodec.h"
#include "pictures/PictureActions.h"
#include "pictures/Pictures.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"
#include "tests/ui/LanguageChecks.h"
#include "tests/ui/PicturesTestSupport.h"
#include "texts/Messages.h"
#include "ui/Language.h"
#include "ui/LocalPath.h"
#include "ui/PicturesJobs.h"
#include "ui/PicturesWindow.h"
#include "ui/Plural.h"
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

// A text the test compares, in the window's language: its Russian source or its English.
QString L(const char* russian, const char* english) {
    return QString::fromUtf8(kalvoro::testing::English() ? english : russian);
}

// What the boxes and dialogs of a test showed that was not in the window's language; file
// names and the test's folder are the user's.
QStringList WrongLanguage;
QStringList NamesShown;

void CheckLanguage(QWidget* modal) {
    using namespace kalvoro::testing;
    const TLanguage language = kalvoro::CurrentLanguage();
    for (const QString& text : InOtherLanguage(VisibleTexts(modal), language, NamesShown))
        WrongLanguage << QStringLiteral("%1: %2").arg(modal->metaObject()->className(), text);
    for (const QString& text : QtDialogInOtherLanguage(modal, language))
        WrongLanguage
            << QStringLiteral("%1 (Qt's): %2").arg(modal->metaObject()->className(), text);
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
            CheckLanguage(modal);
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
        WrongLanguage.clear();
        NamesShown = {Q(dir_->Path()), QDir::toNativeSeparators(Q(dir_->Path()))};
    }

    void cleanup() {
        if (window_)
            window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_.reset();  // drops unsaved changes without asking
        QDir::setCurrent(oldCurrent_);
        dir_.reset();
        const QStringList wrong = std::exchange(WrongLanguage, {});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    void dropSaveMatchesCli_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("pictureSlots");
        QTest::addColumn<QString>("found");
        QTest::addColumn<int>("dither");
        QTest::addColumn<QString>("cliDither");
        QTest::addColumn<bool>("ditherAfterDrop");  // chosen once the previews are made
        // The unpatched original lies beside it as NAME.orig, as a patch keeps it; else the file
        // was patched without a backup, and none is made of it.
        QTest::addColumn<bool>("withOriginal");
        const QString signature = L("определена по сигнатуре", "identified by its signature");
        QTest::newRow("upper X600XEDC2") << 2 << int(TPatchMethod::UpperMemory) << 81 << signature
                                         << int(TDither::FloydSteinberg) << "fs" << false << true;
        QTest::newRow("languages X10XEWK2")
            << 0 << int(TPatchMethod::Languages) << 72
            << L("распознана по таблице иконок", "recognised by its icon table")
            << int(TDither::FloydSteinberg) << "fs" << false << true;
        QTest::newRow("ordered, chosen after the drop")
            << 1 << int(TPatchMethod::UpperMemory) << 81 << signature << int(TDither::Ordered)
            << "ordered" << true << true;
        QTest::newRow("no dithering, no backup")
            << 3 << int(TPatchMethod::UpperMemory) << 81 << signature << int(TDither::None)
            << "none" << false << false;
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
        QFETCH(bool, withOriginal);
        const fs::path mine = WriteFixture(*dir_ / "mine.bin", profile, TPatchMethod(patch));
        const fs::path cli = *dir_ / "cli.bin";
        fs::copy_file(mine, cli);
        const auto original = testing::ReadWholeFile(mine);
        const fs::path backup = mine.string() + ".orig";
        const auto unpatched = testing::BuildFixtureImage(profile);
        if (withOriginal)
            testing::WriteWholeFile(backup, unpatched);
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
        // The original stays beside it, as the command line keeps it, and the status says where;
        // a file patched without one gets none, which restore would refuse, and the status says so.
        if (withOriginal) {
            QVERIFY(testing::ReadWholeFile(backup) == unpatched);
            QVERIFY2(window_->StatusText().contains(QDir::toNativeSeparators(Q(backup))),
                     qPrintable(window_->StatusText()));
        } else {
            QVERIFY(!fs::exists(fs::symlink_status(backup)));
            QVERIFY2(window_->StatusText().contains(
                         L("Резервная копия не сделана", "No backup was made")),
                     qPrintable(window_->StatusText()));
        }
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

    // Names that are not UTF-8 (CP1251, as unzip leaves them from Windows archives): a photo
    // dropped, and the firmware file itself, reach the file as their bytes and show escaped.
    void photoNameNotUtf8() {
#ifdef _WIN32
        QSKIP("Windows names are UTF-16");
#endif
        const fs::path file = WriteFixture(*dir_ / "f.bin", 1, TPatchMethod::UpperMemory);
        Open(file);
        const std::string photo = dir_->Path().string() + "/\xd4\xee\xf2\xee.png";  // "Фото"
        fs::rename(WritePhotos(dir_->Path(), 1)[0], fs::path(photo));
        QMimeData data;
        data.setUrls({QUrl::fromEncoded("file://" +
                                        QByteArray::fromStdString(photo).toPercentEncoding("/"))});
        const QPoint at = window_->Slot(7)->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_->Slot(7), &enter);
        QVERIFY(enter.isAccepted());
        ModalDriver driver;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_->Slot(7), &drop);
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges(), kWait);
        QCOMPARE(driver.Unexpected(), 0);
        QTest::mouseClick(window_->Slot(7), Qt::LeftButton);
        // The selected slot's line names the photo.
        const auto named = [this] {
            for (const QLabel* label : window_->findChildren<QLabel*>())
                if (label->text().contains(u"\\324\\356\\362\\356.png"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(named(), kWait);
    }

    void firmwareNameNotUtf8() {
#ifdef _WIN32
        QSKIP("Windows names are UTF-16");
#endif
        const std::string name = dir_->Path().string() + "/\xcf\xf0\xe8.bin";
        const fs::path file = WriteFixture(fs::path(name), 1, TPatchMethod::UpperMemory);
        QVERIFY(window_->OpenFile(PathText(name)));
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QVERIFY(window_->windowTitle().endsWith(u"\\317\\360\\350.bin"));
        window_->PutPhotos(7, QPaths(WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges(), kWait);
        const QImage shown = Rgb(window_->Shown(7));
        QVERIFY(window_->Save());
        QCOMPARE(FileSlot(file, 1, 7), shown);
    }

    // Closing mid-batch leaves no batch the window waits for, so that no next photo starts,
    // and does not wait for the decodes that run: they end on their own, delivering nothing.
    void closeMidBatchWaitsForNoDecode() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 1, TPatchMethod::UpperMemory);
        Open(file);
        QStringList photos;
        for (int i = 0; i < 12; ++i) {
            QImage photo(3000, 2000, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv(i * 30, 200, 200));
            photos << Q(*dir_ / ("big" + std::to_string(i) + ".png"));
            QVERIFY(photo.save(photos.back(), "PNG", 100));
        }
        window_->PutPhotos(1, photos);
        QVERIFY(window_->Busy());
        QVERIFY(window_->close());
        QVERIFY(!window_->Busy());
        QVERIFY(TPicturesJobs::Running());  // twelve 6-MP decodes take far longer than a close
        QTRY_VERIFY_WITH_TIMEOUT(!TPicturesJobs::Running(), kWait);
        QCoreApplication::processEvents();
        QVERIFY(!window_->HasChanges());
    }

    // The close box's buttons are Qt's own, in the window's language.
    void closeBoxInTheLanguage() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 1, TPatchMethod::UpperMemory);
        Open(file);
        QVERIFY(Drop(window_->Slot(7), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges(), kWait);
        QStringList buttons;
        ModalDriver driver({[&buttons](QMessageBox* box) {
            for (auto b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
                buttons << box->button(b)->text().remove(QLatin1Char('&'));
            box->button(QMessageBox::Cancel)->click();
        }});
        window_->close();
        QCOMPARE(driver.Handled(), std::size_t{1});
        const QStringList expected =
            kalvoro::testing::English()
                ? QStringList{QStringLiteral("Save"), QStringLiteral("Discard"),
                              QStringLiteral("Cancel")}
                : QStringList{QString::fromUtf8("Сохранить"), QString::fromUtf8("Отклонить"),
                              QString::fromUtf8("Отмена")};
        QCOMPARE(buttons, expected);
    }

    // Every caption, tooltip, accessible name and combo entry of the window with a file open
    // and a photo put in, in the window's language (the file's and photo's names aside).
    void everyTextInTheLanguage() {
        const QStringList empty = testing::VisibleTexts(window_.get());
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::Languages);
        Open(file);
        QVERIFY(Drop(window_->Slot(5), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges(), kWait);
        window_->Slot(5)->setFocus();
        const QStringList texts = empty + testing::VisibleTexts(window_.get()) +
                                  QStringList{window_->StatusText(), window_->VersionText()};
        QVERIFY(texts.size() > 3 * IconTableEntries);
        const QStringList wrong = testing::InOtherLanguage(
            texts, CurrentLanguage(),
            NamesShown + QStringList{QStringLiteral("f.bin"), QStringLiteral("photo0.png")});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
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
            // The upper-memory patch again, at another position, as the command line makes it:
            // the table's entries change (and no backup is made of the patched file).
            TFirmwareChoice choice;
            choice.Chosen = profile;
            choice.Method = TPatchMethod::UpperMemory;
            const TPath path(file.string());
            PatchFile(path, TPatchMethod::UpperMemory, DecideFirmware(path, choice),
                      MakeIconParams(60, 60, 5, 7));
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
        QVERIFY2(box.text.contains(L("изменён другой программой после чтения; ничего не записано",
                                     "was changed by another program since it was read; nothing "
                                     "was written")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(L("Перечитать файл", "Read the file again")),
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

    // The arrows take the selection out of the part of the grid in view: the grid follows.
    void selectionScrollsIntoView() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        window_->FitInto(QRect(0, 0, 700, 420));
        QWidget* viewport = window_->Slot(1)->parentWidget()->parentWidget();
        const auto inView = [&](int slot) {
            const QWidget* view = window_->Slot(slot);
            return viewport->rect().contains(QRect(view->mapTo(viewport, QPoint()), view->size()));
        };
        QVERIFY(inView(1));
        QVERIFY(!inView(73));  // else this test shows nothing
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        window_->Slot(1)->setFocus();
        for (int row = 1; row <= 8; ++row) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            const int slot = 1 + row * kColumns;
            QCOMPARE(window_->SelectedSlot(), slot);
            QVERIFY2(inView(slot), qPrintable(QString::number(slot)));
        }
        QVERIFY(!inView(1));
        for (int row = 0; row < 8; ++row)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(window_->SelectedSlot(), 1);
        QVERIFY(inView(1));
    }

    // Ctrl+Shift+Z and Ctrl+Y do again what Ctrl+Z took back; each selects the slot it changed
    // (scrolled into view) and the status line names it.
    void undoRedoSelectAndNameTheSlot_data() {
        QTest::addColumn<int>("redoKey");
        QTest::addColumn<int>("redoModifiers");
        QTest::newRow("Ctrl+Shift+Z")
            << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
    }

    void undoRedoSelectAndNameTheSlot() {
        QFETCH(int, redoKey);
        QFETCH(int, redoModifiers);
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        window_->FitInto(QRect(0, 0, 700, 420));
        QVERIFY(Drop(window_->Slot(70), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges() && !window_->Busy(), kWait);
        const QImage photo = Rgb(window_->Shown(70));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        window_->Slot(1)->setFocus();
        window_->SelectSlot(1);
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!window_->HasChanges());
        QCOMPARE(window_->SelectedSlot(), 70);
        QVERIFY2(window_->StatusText().startsWith(
                     L("Отменено изменение ячейки 70.", "Undone: the change to slot 70.")),
                 qPrintable(window_->StatusText()));
        QWidget* viewport = window_->Slot(1)->parentWidget()->parentWidget();
        const QWidget* view = window_->Slot(70);
        QVERIFY(viewport->rect().contains(QRect(view->mapTo(viewport, QPoint()), view->size())));

        window_->SelectSlot(1);
        QTest::keyClick(window_.get(), Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QVERIFY(window_->Slot(70)->Changed());
        QCOMPARE(Rgb(window_->Shown(70)), photo);
        QCOMPARE(window_->SelectedSlot(), 70);
        QVERIFY2(window_->StatusText().startsWith(
                     L("Снова сделано изменение ячейки 70.", "Redone: the change to slot 70.")),
                 qPrintable(window_->StatusText()));
        QTest::keyClick(window_.get(), Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(Rgb(window_->Shown(70)), photo);  // nothing more to redo
        // A change of its own drops the note.
        window_->ClearSlot(70);
        QVERIFY(!window_->StatusText().contains(L("Снова сделано", "Redone")));
    }

    // Twenty wheel steps are one undo step, and the drag after them another: each Ctrl+Z takes
    // back one gesture.
    void oneUndoStepPerGesture() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        QVERIFY(Drop(window_->Slot(5), WritePhotos(dir_->Path(), 1)));  // 97 x 61
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges() && !window_->Busy(), kWait);
        const QImage dropped = Rgb(window_->Shown(5));
        TPicturePreview* preview = window_->Preview();
        const QPointF centre = QRectF(preview->rect()).center();
        for (int step = 0; step < 20; ++step) {
            QWheelEvent wheel(centre, preview->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(preview, &wheel);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        const QImage zoomed = Rgb(window_->Shown(5));
        QVERIFY(zoomed != dropped);

        const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, preview->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(preview, &event);
        };
        mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
        for (int step = 1; step <= 5; ++step) {
            mouse(QEvent::MouseMove, centre + QPointF(step * 4, step * 2), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        }
        mouse(QEvent::MouseButtonRelease, centre + QPointF(20, 10), Qt::NoButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QVERIFY(Rgb(window_->Shown(5)) != zoomed);

        window_->Undo();
        QCOMPARE(Rgb(window_->Shown(5)), zoomed);
        window_->Undo();
        QCOMPARE(Rgb(window_->Shown(5)), dropped);
        window_->Undo();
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

    // Photos that cannot be read: the codec's refusals, in the window's language (the system's
    // and the libraries' own words aside), and nothing changed.
    void unreadablePhotosSayWhy() {
        Open(WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory));
        const fs::path unknown = *dir_ / "note.png";
        testing::WriteWholeFile(unknown, std::vector<uint8_t>{'n', 'o', 't', 'e', '\n'});
        const fs::path folder = *dir_ / "folder.png";
        fs::create_directory(folder);
        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        window_->PutPhotos(1, QPaths({unknown, folder}));
        QTRY_VERIFY_WITH_TIMEOUT(driver.Handled() == 1, kWait);
        QCOMPARE(box.icon, QMessageBox::Critical);
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(
            lines[0].startsWith(L("Не удаётся прочитать картинку \"", "Cannot read image \"")) &&
                lines[0].contains(L("формат неизвестен; Kalvoro читает PNG, JPEG",
                                    "the format is unknown; Kalvoro reads PNG, JPEG")),
            qPrintable(lines[0]));
#ifdef _WIN32
        QVERIFY2(lines[1].contains(L("это не обычный файл", "it is not a regular file")),
                 qPrintable(lines[1]));
#else
        QVERIFY2(lines[1].contains(L("это папка, а не файл", "it is a folder, not a file")),
                 qPrintable(lines[1]));
#endif
        QCOMPARE(lines[2], L("Ничего не изменено.", "Nothing was changed."));
        QVERIFY(!window_->HasChanges());
    }

    void refusedDrops_data() {
        QTest::addColumn<bool>("fill");  // the answer to the offer of the slots that take one
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    // A drop on a slot that takes no picture is not taken; more photos than the slots from
    // there on that take one are offered those slots, before any photo is read.
    void refusedDrops() {
        QFETCH(bool, fill);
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
        ModalDriver driver({Answer(&box, fill ? QMessageBox::Yes : QMessageBox::No)});
        QVERIFY(Drop(window_->Slot(71), photos));
        QTRY_COMPARE_WITH_TIMEOUT(driver.Handled(), std::size_t{1}, kWait);
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        for (const char* part : {"71", "72", "73"})
            QVERIFY2(box.text.contains(QLatin1String(part)), qPrintable(box.text));
        // Why 73 takes none, in plain words: no room left by the language patch.
        QVERIFY2(box.text.contains(L("нет места", "no room")), qPrintable(box.text));
        QVERIFY2(!box.text.contains(QStringLiteral("16")), qPrintable(box.text));
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(window_->HasChanges(), fill);
        QCOMPARE(window_->Slot(71)->Changed(), fill);
        QCOMPARE(window_->Slot(72)->Changed(), fill);
        QCOMPARE(ChangedSlots(*window_), fill ? 2 : 0);
    }

    void dropMarksTheSlotsItFills_data() {
        QTest::addColumn<int>("method");  // 0 languages (slots 1-72), 1 upper memory (1-81)
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("last");  // the last slot marked
        QTest::newRow("32 at 60 of 72") << 0 << 60 << 32 << 72;
        QTest::newRow("3 at 5 of 81") << 1 << 5 << 3 << 7;
        QTest::newRow("32 at 60 of 81") << 1 << 60 << 32 << 81;
        QTest::newRow("1 at 72 of 72") << 0 << 72 << 1 << 72;
    }

    // While photos are dragged over a slot, the slots the drop would fill are marked; leaving
    // or dropping takes the marks away.
    void dropMarksTheSlotsItFills() {
        QFETCH(int, method);
        QFETCH(int, slot);
        QFETCH(int, photos);
        QFETCH(int, last);
        const fs::path file = WriteFixture(
            *dir_ / "f.bin", 0, method == 0 ? TPatchMethod::Languages : TPatchMethod::UpperMemory);
        Open(file);
        QMimeData data;
        QList<QUrl> urls;
        for (int i = 0; i < photos; ++i)
            urls << QUrl::fromLocalFile(Q(dir_->Path() / ("p" + std::to_string(i) + ".png")));
        data.setUrls(urls);
        TSlotView* target = window_->Slot(slot);
        QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        for (int i = 1; i <= IconTableEntries; ++i)
            QVERIFY2(window_->Slot(i)->DropTarget() == (i >= slot && i <= last),
                     qPrintable(QString::number(i)));
        // Drawn, not only set: the marked slot looks other than unmarked.
        QImage marked = window_->Slot(slot)->grab().toImage();
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        for (int i = 1; i <= IconTableEntries; ++i)
            QVERIFY(!window_->Slot(i)->DropTarget());
        QVERIFY(window_->Slot(slot)->grab().toImage() != marked);
    }

    // The photo dialog opens in the pictures folder, then where the last photos came from.
    void photoDialogStartsInThePicturesFolder() {
        const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            if (config.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
        });
        const fs::path pictures = dir_->Path() / "home" / "Pictures";
        fs::create_directories(pictures);
        qputenv("HOME", QByteArray::fromStdString((dir_->Path() / "home").string()));
        qunsetenv("XDG_CONFIG_HOME");
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        QString opened;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        poll.start(5);
        window_->SelectSlot(1);
        window_->ChoosePhotos();
#ifdef _WIN32
        // Qt (6.4.2 seen) asks the shell for the Pictures known folder there, which no variable
        // moves: the user's own, where wine or Windows has one.
        const QString known = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString expected = QFileInfo(known).isDir() ? known : QDir::homePath();
#else
        const QString expected = Q(pictures);
#endif
        QCOMPARE(QDir::cleanPath(opened), QDir::cleanPath(expected));
        QVERIFY(!window_->HasChanges());
    }

    void refusedFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");     // {} stands for the file's path
        QTest::addColumn<QString>("cliReason");  // the command line's words, in English
        // In the Russian window, the engine's words translated.
        QTest::newRow("unpatched")
            << 0 << QCoreApplication::translate("Pictures", msg::MayNotBePatched)
            << QString::fromUtf8(msg::MayNotBePatched);
        QTest::newRow("unknown") << 1 << kalvoro::Translated(msg::PictureVersionUnknown("{}"))
                                 << QString::fromStdString(msg::PictureVersionUnknown("{}"));
        QTest::newRow("missing") << 2 << QStringLiteral("Cannot open file")
                                 << QStringLiteral("Cannot open file");
    }

    // The reason is the one the command line gives.
    void refusedFiles() {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QFETCH(QString, cliReason);
        const fs::path file = *dir_ / "f.bin";
        if (kind == 0)
            WriteFixture(file, 1, std::nullopt);
        else if (kind == 1)
            testing::WriteWholeFile(file, std::vector<uint8_t>(4096, 0));
        Open(file);
        reason.replace(QStringLiteral("{}"), Q(file));
        cliReason.replace(QStringLiteral("{}"), Q(file));
        QVERIFY2(window_->StatusText().contains(reason), qPrintable(window_->StatusText()));
        QCOMPARE(PictureSlotsShown(*window_), 0);
        QVERIFY(window_->VersionText().isEmpty());
        if (kind != 2) {
            const TCliResult run = RunCli({"pictures", "export", Q(file), Q(*dir_ / "out")});
            QVERIFY(run.exitCode != 0);
            QVERIFY2(run.err.contains(cliReason), qPrintable(run.err));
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
        QCOMPARE(box.text, L("Таблица иконок не та, для которой готовились картинки.",
                             "The icon table is not the one the pictures were prepared for."));
        QVERIFY(testing::ReadWholeFile(file) == replaced);
        QVERIFY(window_->HasChanges());
    }

    // Many photos: the progress is shown while they load and counts each photo as it comes in,
    // then every slot has its photo.
    void manyPhotosShowProgress() {
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        auto* bar = window_->findChild<QProgressBar*>();
        QList<int> whileLoading;
        connect(bar, &QProgressBar::valueChanged, window_.get(), [&](int value) {
            if (window_->Busy())
                whileLoading << value;
        });
        window_->PutPhotos(10, QPaths(WritePhotos(dir_->Path(), 30)));
        QVERIFY(window_->Busy());
        QVERIFY(bar->isVisibleTo(window_.get()));
        QCOMPARE(window_->StatusText(), L("Загрузка фото: 0 из 30…", "Loading photos: 0 of 30…"));
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QList<int> each;  // from the empty bar on
        for (int n = 0; n <= 30; ++n)
            each << n;
        QCOMPARE(whileLoading, each);
        QCOMPARE(ChangedSlots(*window_), 30);
        QVERIFY(window_->Slot(39)->Changed() && !window_->Slot(40)->Changed());
        QVERIFY(!bar->isVisibleTo(window_.get()));
    }

    // Cancel, or Esc, while photos load: the window is as it was before them (the slots, the
    // undo history, the selection, the status), and what the stopped batch still decodes never
    // arrives; the next batch loads as usual.
    void cancelLeavesTheWindowAsItWas_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelLeavesTheWindowAsItWas() {
        QFETCH(bool, escape);
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        const std::vector<fs::path> photos = WritePhotos(dir_->Path(), 30);
        QVERIFY(Drop(window_->Slot(1), {photos[0]}));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges() && !window_->Busy(), kWait);
        window_->SelectSlot(5);
        const auto state = [this] {
            QList<QImage> shown;
            for (int slot = 1; slot <= IconTableEntries; ++slot)
                shown << window_->Shown(slot);
            return std::make_tuple(shown, ChangedSlots(*window_), window_->SelectedSlot(),
                                   window_->StatusText(), window_->Model().CanUndo(),
                                   window_->Model().CanRedo());
        };
        const auto before = state();

        QPushButton* cancel = nullptr;
        for (QPushButton* b : window_->findChildren<QPushButton*>())
            cancel = b->text() == L("Отмена", "Cancel") ? b : cancel;
        QVERIFY(cancel != nullptr);
        QVERIFY(!cancel->isVisible());
        window_->PutPhotos(10, QPaths(photos));
        QVERIFY(window_->Busy());
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        QVERIFY(cancel->fontMetrics().horizontalAdvance(cancel->text()) <=
                cancel->contentsRect().width());
        const auto focus = [this] {
            QWidget* w = QApplication::focusWidget();
            return w != nullptr ? w : window_.get();
        };
        if (escape)
            QTest::keyClick(focus(), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!window_->Busy());
        QVERIFY(!cancel->isVisible());
        QVERIFY(!window_->findChild<QProgressBar*>()->isVisible());
        QVERIFY(state() == before);

        // The stopped batch's photos that were decoding finish on their own: its result, had it
        // come, lands before the next batch's.
        QVERIFY(Drop(window_->Slot(50), {photos[1], photos[2]}));
        QTRY_VERIFY_WITH_TIMEOUT(ChangedSlots(*window_) == 3 && !window_->Busy(), kWait);
        QVERIFY(window_->Slot(50)->Changed() && window_->Slot(51)->Changed());
        QVERIFY(!window_->Slot(10)->Changed());
        // Esc means nothing once nothing loads.
        QTest::keyClick(focus(), Qt::Key_Escape);
        QCOMPARE(ChangedSlots(*window_), 3);
        // The history holds the first photo and the last batch, nothing between.
        window_->Undo();
        QCOMPARE(ChangedSlots(*window_), 1);
        window_->Undo();
        QCOMPARE(ChangedSlots(*window_), 0);
        QVERIFY(!window_->Model().CanUndo());
    }

    // The side panel shows the selected photo whole beside the slot, with the part the slot
    // keeps framed: the centre at first, following the pan and zoom controls, all of it padded.
    void wholePhotoFramesTheKeptPart_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("centre");  // the share a 60 x 60 slot keeps, unzoomed
        QTest::addColumn<QRectF>("farEnd");  // panned to the right or bottom edge, zoom 2
        QTest::newRow("landscape")
            << QSize(200, 100) << QRectF(0.25, 0, 0.5, 1) << QRectF(0.75, 0.25, 0.25, 0.5);
        QTest::newRow("portrait") << QSize(100, 200) << QRectF(0, 0.25, 1, 0.5)
                                  << QRectF(0.25, 0.75, 0.5, 0.25);
    }
    void wholePhotoFramesTheKeptPart() {
        QFETCH(QSize, size);
        QFETCH(QRectF, centre);
        QFETCH(QRectF, farEnd);
        const fs::path file = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory);
        Open(file);
        QCOMPARE(window_->Model().Entry(1).Width, 60);
        QCOMPARE(window_->Model().Entry(1).Height, 60);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const fs::path photo = *dir_ / "known.png";
        QVERIFY(image.save(Q(photo)));
        TWholePhoto* whole = window_->WholePhoto();
        QVERIFY(!whole->isVisible());
        QVERIFY(Drop(window_->Slot(1), {photo}));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges() && !window_->Busy(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!whole->Photo().isNull(), kWait);
        QVERIFY(whole->isVisible());
        // Reduced to the preview's side at its own proportions.
        const QSize shown = whole->Photo().size();
        QCOMPARE(std::max(shown.width(), shown.height()), kPreviewSide);
        QVERIFY(std::abs(shown.width() * size.height() - shown.height() * size.width()) <=
                std::max(size.width(), size.height()));
        const auto share = [whole] {
            const QRectF area = whole->PhotoArea(), frame = whole->Frame();
            return QRectF((frame.x() - area.x()) / area.width(),
                          (frame.y() - area.y()) / area.height(), frame.width() / area.width(),
                          frame.height() / area.height());
        };
        const auto near = [](const QRectF& a, const QRectF& b) {
            const double e = 1e-6;
            return std::abs(a.x() - b.x()) < e && std::abs(a.y() - b.y()) < e &&
                   std::abs(a.width() - b.width()) < e && std::abs(a.height() - b.height()) < e;
        };
        QVERIFY2(near(share(), centre), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                       .arg(share().x())
                                                       .arg(share().y())
                                                       .arg(share().width())
                                                       .arg(share().height())));

        QSlider* zoom = nullptr;
        QSlider* pan = nullptr;
        for (QSlider* slider : window_->findChildren<QSlider*>()) {
            if (slider->accessibleName() == L("Масштаб обрезки", "Crop zoom"))
                zoom = slider;
            const bool wide = size.width() > size.height();
            if (slider->accessibleName() == (wide ? L("Сдвиг по горизонтали", "Horizontal shift")
                                                  : L("Сдвиг по вертикали", "Vertical shift")))
                pan = slider;
        }
        QVERIFY(zoom != nullptr && pan != nullptr);
        zoom->setValue(2 * kZoomSteps);
        pan->setValue(kPanSteps);
        QVERIFY(near(share(), farEnd));
        // Once refitted, the slot's change has the view the frame shows.
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QVERIFY(near(share(), farEnd));

        window_->SetFit(TFit::Pad);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), kWait);
        QVERIFY(near(share(), QRectF(0, 0, 1, 1)));
        // A slot with the built-in picture has no photo to show.
        window_->SelectSlot(2);
        QVERIFY(!whole->isVisible());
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

    // Ctrl+P and the form's context menu, whose first entry it is, open the window on the path
    // box's file.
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
        QVERIFY(!form.actions().isEmpty());
        QCOMPARE(form.actions().front()->text(), L("Картинки абонентов…", "Caller pictures…"));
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
            openButton |= b->text() == L("Открыть…", "Open…") && b->isEnabled();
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

    void slotsSayWhyTheyHoldNoPicture_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("why");
        const auto room = [](const char* russian, const char* english) {
            return L("нет места: при удалении языков ",
                     "no room: removing the languages leaves room for ") +
                   L(russian, english);
        };
        QTest::newRow("60x60, slot 73")
            << 60 << 60 << 73 << 72 << room("60×60 помещается 72 картинки", "72 pictures at 60×60");
        QTest::newRow("60x60, slot 81")
            << 60 << 60 << 81 << 72 << room("60×60 помещается 72 картинки", "72 pictures at 60×60");
        QTest::newRow("84x60") << 84 << 60 << 52 << 51
                               << room("84×60 помещается 51 картинка", "51 pictures at 84×60");
        QTest::newRow("80x80") << 80 << 80 << 41 << 40
                               << room("80×80 помещается 40 картинок", "40 pictures at 80×80");
    }

    // A slot the language patch had no room for says so, in the side panel, its tooltip and its
    // accessible name; the last slot with room holds a picture.
    void slotsSayWhyTheyHoldNoPicture() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, slot);
        QFETCH(int, room);
        QFETCH(QString, why);
        TMemoryStream stream(testing::BuildFixtureImage(0));
        ApplyPatch(stream, TPatchMethod::Languages, DerivedFirmware(0),
                   MakeIconParams(width, height));
        const fs::path file = *dir_ / "f.bin";
        testing::WriteWholeFile(file, stream.Bytes());
        Open(file);
        QCOMPARE(PictureSlotsShown(*window_), room);
        QVERIFY(window_->Slot(room)->IsPicture());
        QVERIFY(!window_->Slot(slot)->IsPicture());
        window_->SelectSlot(slot);
        const QString side = window_->findChild<QLabel*>(QStringLiteral("slotText"))->text();
        QVERIFY2(side.endsWith(why), qPrintable(side));
        QVERIFY2(side.contains(SlotText(slot)), qPrintable(side));
        QVERIFY2(window_->Slot(slot)->accessibleName().endsWith(why),
                 qPrintable(window_->Slot(slot)->accessibleName()));
        QVERIFY(window_->Slot(slot)->toolTip().endsWith(why));
        QVERIFY(!window_->Slot(room)->accessibleName().contains(why));
    }

    void russianPlural_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("word");
        const struct {
            int n;
            const char* word;
        } cases[] = {{0, "картинок"},   {1, "картинка"},    {2, "картинки"},   {4, "картинки"},
                     {5, "картинок"},   {11, "картинок"},   {12, "картинок"},  {14, "картинок"},
                     {20, "картинок"},  {21, "картинка"},   {22, "картинки"},  {25, "картинок"},
                     {72, "картинки"},  {81, "картинка"},   {101, "картинка"}, {111, "картинок"},
                     {112, "картинок"}, {1000, "картинок"}, {1004, "картинки"}};
        for (const auto& c : cases)
            QTest::newRow(QByteArray::number(c.n).constData()) << c.n << QString::fromUtf8(c.word);
    }

    void russianPlural() {
        QFETCH(int, n);
        QFETCH(QString, word);
        QCOMPARE(RussianPlural(n, QString::fromUtf8("картинка"), QString::fromUtf8("картинки"),
                               QString::fromUtf8("картинок")),
                 word);
    }

    // Every control a screen reader meets has a name; a slot's says what it holds.
    void everyControlHasAnAccessibleName() {
        Open(WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::Languages));
        QVERIFY(Drop(window_->Slot(5), WritePhotos(dir_->Path(), 1)));
        QTRY_VERIFY_WITH_TIMEOUT(window_->HasChanges() && !window_->Busy(), kWait);
        QStringList missing;
        int checked = 0;
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            // Qt's own parts of a scroll area; a combo box's popup is a window of its own.
            if (w->objectName().startsWith(QStringLiteral("qt_")) ||
                qobject_cast<QScrollBar*>(w) != nullptr || w->window() != window_.get())
                continue;
            ++checked;
            if (w->accessibleName().isEmpty())
                missing << QString::fromLatin1(w->metaObject()->className()) + ' ' +
                               w->objectName() + ' ' + w->property("text").toString();
        }
        QVERIFY(checked > IconTableEntries + 20);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        QCOMPARE(window_->Slot(5)->accessibleName(),
                 L("Ячейка 05, 60×60, фото photo0.png", "Slot 05, 60×60, photo photo0.png"));
        QCOMPARE(window_->Slot(4)->accessibleName(),
                 L("Ячейка 04, 60×60, как в файле", "Slot 04, 60×60, as in the file"));
    }

    // The fit, the dithering and the crop sliders explain themselves; each choice in a line.
    void tooltipsOnFitDitherAndCrop() {
        const auto combo = [this](const QString& name) {
            for (QComboBox* box : window_->findChildren<QComboBox*>()) {
                if (box->accessibleName() == name)
                    return box;
            }
            return static_cast<QComboBox*>(nullptr);
        };
        const struct {
            QString box;
            std::vector<QString> words;  // one a choice, in its tip
        } cases[] = {{L("Подгонка фото", "Photo fit"),
                      {L("обрезается", "cut off"), L("целиком", "whole photo"),
                       L("пропорции", "proportions")}},
                     {L("Сглаживание цветов (16 бит)", "Colour dithering (16 bit)"),
                      {L("соседние", "neighbours"), L("узор 8×8", "8×8 pattern"),
                       L("ближайшему", "nearest")}}};
        for (const auto& c : cases) {
            QComboBox* box = combo(c.box);
            QVERIFY2(box != nullptr, qPrintable(c.box));
            QCOMPARE(box->count(), int(c.words.size()));
            for (int i = 0; i < box->count(); ++i) {
                const QString tip = box->itemData(i, Qt::ToolTipRole).toString();
                QVERIFY2(tip.contains(c.words[std::size_t(i)]), qPrintable(tip));
                QVERIFY(!tip.contains('\n'));
                QVERIFY2(box->toolTip().contains(tip), qPrintable(box->toolTip()));
            }
        }
        QSet<QString> tips;
        for (QSlider* slider : window_->findChildren<QSlider*>()) {
            QVERIFY2(!slider->toolTip().isEmpty(), qPrintable(slider->accessibleName()));
            tips << slider->toolTip();
        }
        QCOMPARE(tips.size(), 3);
    }

    void fitsSmallScreens_data() {
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1366x768 at 100%") << QRect(0, 0, 1366, 768);
        QTest::newRow("1280x1024 at 125%") << QRect(0, 0, 1024, 819);
        QTest::newRow("off the origin") << QRect(1920, 200, 1366, 768);
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 768);
    }

    // The window's frame fits the screen's free area and Save is in view; nothing is cut. From
    // 1024 pixels across, the grid's nine columns fit without scrolling sideways.
    void fitsSmallScreens() {
        QFETCH(QRect, screen);
        Open(WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory));
        CheckFits(*window_, screen);
        QScrollArea* grid = nullptr;
        for (QScrollArea* area : window_->findChildren<QScrollArea*>())
            grid = area->widget()->findChild<QWidget*>(QStringLiteral("slot01")) ? area : grid;
        QVERIFY(grid != nullptr);
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
    }

    void everyActionInViewOnALaptop_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("fontDpi");  // the scale as a larger font, not smaller pixels
        for (const double scale : {1.0, 1.25, 1.5}) {
            const QByteArray name = QByteArray::number(scale);
            QTest::newRow(("1366x768 at " + name).constData()) << scale << false;
            if (scale > 1.0)
                QTest::newRow(("1366x768, font at " + name).constData()) << scale << true;
        }
    }

    // A 1366 x 768 screen with a 40-pixel panel, scaled: Qt's scaling leaves fewer logical
    // pixels with the same fonts; a font DPI leaves the pixels and grows the fonts. Either
    // way every button is whole in view, whatever slot is selected (a long description wraps
    // into several lines), and Save too.
    void everyActionInViewOnALaptop() {
        QFETCH(double, scale);
        QFETCH(bool, fontDpi);
        const QFont before = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        if (fontDpi) {
            QFont font = before;
            font.setPointSizeF(before.pointSizeF() * scale);
            QApplication::setFont(font);
            window_ = std::make_unique<TPicturesWindow>();
            window_->show();
        }
        const QRect screen =
            fontDpi ? QRect(0, 0, 1366, 728) : QRect(0, 0, int(1366 / scale), int(728 / scale));
        Open(WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::Languages));  // 73-81 say why not
        window_->FitInto(screen);
        QApplication::processEvents();
        QVERIFY(screen.contains(window_->frameGeometry()));
        const QList<QPushButton*> buttons = window_->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 8);  // Open, the five actions, Save; Cancel while photos load
        for (const int slot : {1, 73, 81}) {
            window_->SelectSlot(slot);
            QApplication::processEvents();
            for (QPushButton* button : buttons) {
                if (button->text() == L("Отмена", "Cancel"))
                    continue;
                QVERIFY2(button->isVisible(), qPrintable(button->text()));
                QVERIFY2(button->visibleRegion() == QRegion(button->rect()),
                         qPrintable(QStringLiteral("%1 at slot %2").arg(button->text()).arg(slot)));
                QVERIFY(window_->rect().contains(
                    QRect(button->mapTo(window_.get(), QPoint()), button->size())));
            }
        }
    }

    void captionsFit_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("scale");
        QTest::newRow("system font") << QString() << 1.0;
        // What QT_FONT_DPI=120 does on a desktop (the offscreen platform ignores it).
        QTest::newRow("one step larger") << QString() << 120.0 / 96;
        for (const char* wide : {"DejaVu Sans", "Verdana", "Liberation Sans"}) {
            if (QFontDatabase::families().contains(QString::fromLatin1(wide)))
                QTest::newRow(wide) << QString::fromLatin1(wide) << 120.0 / 96;
        }
    }

    // With a larger or a wider font, no caption is cut, on the smallest screen above.
    void captionsFit() {
        QFETCH(QString, family);
        QFETCH(double, scale);
        const QFont before = QApplication::font();
        QFont font = before;
        if (!family.isEmpty())
            font.setFamily(family);
        font.setPointSizeF(before.pointSizeF() * scale);
        QApplication::setFont(font);
        window_ = std::make_unique<TPicturesWindow>();
        window_->show();
        Open(WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::Languages));
        for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1024, 819)})
            CheckFits(*window_, screen);
        QApplication::setFont(before);
    }

    // The photo dialog offers every format the codec reads, WebP and TIFF among them where
    // Qt reads them here: a file of each, named as usual, passes the filter.
    void photoDialogListsEveryFormat() {
        Open(WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::UpperMemory));
        QStringList filters;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&filters] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                filters = d->nameFilters();
                d->reject();
            }
        });
        timer.start(5);
        window_->ChoosePhotos();
        QVERIFY(!filters.isEmpty());
        QCOMPARE(filters.back(), L("Все файлы (*)", "All files (*)"));
        const QString images = filters.front();
        const QStringList patterns = images.section(QLatin1Char('('), 1).chopped(1).split(' ');
        const std::vector<TImageFormat> formats = ReadableImageFormats();
        QVERIFY(formats.size() >= 4);
        for (const TImageFormat& format : formats) {
            for (const std::string& extension : format.Extensions)
                QVERIFY2(patterns.contains("*." + QString::fromStdString(extension)),
                         qPrintable(images));
        }
        const struct {
            const char* qt;
            const char* name;
        } usual[] = {{"png", "a.png"}, {"jpeg", "a.jpg"},  {"jpeg", "a.jpeg"}, {"bmp", "a.bmp"},
                     {"gif", "a.gif"}, {"webp", "a.webp"}, {"tiff", "a.tif"},  {"tiff", "a.tiff"}};
        const auto readable = QImageReader::supportedImageFormats();
        for (const auto& file : usual) {
            if (readable.contains(file.qt))
                QVERIFY2(QDir::match(patterns, QString::fromLatin1(file.name)), file.name);
        }
        QVERIFY(!window_->HasChanges());
    }

  private:
    // The width of w its parents leave in view (a scroll area's viewport cuts it, say).
    static int VisibleWidth(const QWidget* w) {
        int left = 0, right = w->width();
        for (const QWidget* c = w; !c->isWindow() && c->parentWidget() != nullptr;
             c = c->parentWidget()) {
            left = std::max(left + c->x(), 0);
            right = std::min(right + c->x(), c->parentWidget()->width());
        }
        return std::max(0, right - left);
    }

    // Fitted into screen (a free area), the frame is inside it and Save in view; every
    // single-line label's and every button's text within its control and not cut by a parent;
    // a combo box as wide as its longest choice.
    static void CheckFits(QWidget& window, const QRect& screen) {
        auto& pictures = static_cast<TPicturesWindow&>(window);
        pictures.FitInto(screen);
        QApplication::processEvents();
        const QRect frame = window.frameGeometry();
        QVERIFY2(screen.contains(frame),
                 qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
        QPushButton* save = nullptr;
        for (QPushButton* b : window.findChildren<QPushButton*>())
            save = b->text() == L("Сохранить", "Save") ? b : save;
        QVERIFY(save != nullptr && save->isVisible());
        QVERIFY(window.rect().contains(QRect(save->mapTo(&window, QPoint()), save->size())));
        QStringList cut;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->wordWrap() || label->text().isEmpty() || !label->isVisible())
                continue;
            const int advance = label->fontMetrics().horizontalAdvance(label->text());
            if (advance > label->contentsRect().width() || advance > VisibleWidth(label))
                cut << label->text();
        }
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;  // Cancel, while no photos load
            if (button->fontMetrics().horizontalAdvance(button->text()) >
                    button->contentsRect().width() ||
                button->width() < button->sizeHint().width() ||
                VisibleWidth(button) < button->width())
                cut << button->text();
        }
        for (QComboBox* box : window.findChildren<QComboBox*>()) {
            if (box->width() < box->sizeHint().width() || VisibleWidth(box) < box->width())
                cut << box->currentText();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    }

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
    kalvoro::testing::ApplyTestLanguage();
    PicturesWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pictures_window.moc"
