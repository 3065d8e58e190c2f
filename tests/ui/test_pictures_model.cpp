// The pictures window's model driven directly, without a window: a file read, photos set,
// crop edits, undo and redo, and what save and export write, compared with what the built
// kalvoro-cli (KALVORO_CLI) writes for the same photos.

#include <QSignalSpy>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "file/Path.h"
#include "pictures/ImageCodec.h"
#include "pictures/PictureActions.h"
#include "tests/support/TempDir.h"
#include "tests/ui/LanguageChecks.h"
#include "tests/ui/PicturesTestSupport.h"
#include "ui/Language.h"
#include "ui/PicturesModel.h"

using namespace kalvoro;
using namespace kalvoro::testing;

namespace {

// A photo as the window puts it into a slot of the model's file.
TSlotChange Photo(const TPicturesModel& model, int slot, const fs::path& path,
                  TFit fit = TFit::Crop, const TCropView& view = {}) {
    const IconTableEntry entry = model.Entry(slot);
    return {LoadPicture(path.string(), entry.Width, entry.Height, fit, view), Q(path), fit, view};
}

// Runs the engine call on a thread of its own, as the window's jobs do, and counts the calls.
struct TThreadRunner {
    int calls = 0;
    TRunner Runner() {
        return [this](const std::function<void()>& work) {
            ++calls;
            std::exception_ptr failure;
            std::thread([&] {
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
            }).join();
            if (failure)
                std::rethrow_exception(failure);
        };
    }
};

}  // namespace

class PicturesModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<testing::TempDir>();
        file_ = WriteFixture(*dir_ / "f.bin", 0, TPatchMethod::Languages);  // slots 1-72
        photos_ = WritePhotos(dir_->Path(), 3);
        model_ = std::make_unique<TPicturesModel>();
        Load();
    }

    void cleanup() {
        model_.reset();
        dir_.reset();
    }

    // The slots as the file holds them, nothing changed.
    void load() {
        QSignalSpy reset(model_.get(), &TPicturesModel::Reset);
        Load();
        QCOMPARE(reset.count(), 1);
        QVERIFY(model_->IsOpen());
        QCOMPARE(model_->Path(), Q(file_));
        for (const auto& [slot, picture] : {std::pair{1, true}, std::pair{72, true},
                                            std::pair{73, false}, std::pair{81, false}}) {
            QCOMPARE(model_->IsPicture(slot), picture);
            QCOMPARE(model_->Shown(slot).isNull(), !picture);
            if (picture)
                QCOMPARE(Rgb(model_->Shown(slot)), FileSlot(file_, 0, slot));
        }
        QVERIFY(!model_->HasChanges() && !model_->CanUndo() && !model_->CanRedo());
        model_->Close();
        QVERIFY(!model_->IsOpen() && model_->Shown(1).isNull());
        QCOMPARE(reset.count(), 2);
    }

    // Photos set are one step; a slot without a picture takes none; the shown picture is the
    // photo in 16-bit colours with the dithering chosen.
    void setPhotoAndUnsavedState() {
        QSignalSpy changed(model_.get(), &TPicturesModel::SlotChanged);
        const TSlotChange one = Photo(*model_, 1, photos_[0]);
        const TSlotChange two = Photo(*model_, 2, photos_[1]);
        model_->SetChanges({{1, one}, {2, two}, {75, one}});
        QCOMPARE(changed.count(), 2);
        QVERIFY(model_->HasChanges());
        QCOMPARE(model_->ChangedCount(), 2);
        QVERIFY(!model_->Change(75));
        QCOMPARE(model_->Change(1)->Source, Q(photos_[0]));
        for (TDither dither : {TDither::FloydSteinberg, TDither::Ordered, TDither::None}) {
            model_->SetDither(dither);
            QCOMPARE(Rgb(model_->Shown(2)), ToQImage(AsWritten(two.Picture, dither)));
            QVERIFY(*model_->Written(2) == AsWritten(two.Picture, dither));
        }
        model_->ClearSlot(2);
        QCOMPARE(Rgb(model_->Shown(2)),
                 ToQImage(AsWritten(BuiltInPicture(60, 60), model_->Dither())));
        QVERIFY(model_->Change(2)->Source.isEmpty());
        model_->Undo();
        QCOMPARE(model_->Change(2)->Source, Q(photos_[1]));
        model_->Undo();
        QVERIFY(!model_->HasChanges());
        QCOMPARE(Rgb(model_->Shown(1)), FileSlot(file_, 0, 1));
    }

    // What the photo job makes beside its pictures is shown only when made with the model's
    // dithering, and goes with its own change when a slot without a picture is skipped.
    void shownMadeBesideTheChanges() {
        model_->SetDither(TDither::Ordered);
        const TSlotChange one = Photo(*model_, 1, photos_[0]);
        const TSlotChange two = Photo(*model_, 2, photos_[1]);
        const auto made = [](const TSlotChange& change, TDither dither) {
            return TShownPicture{ToQImage(AsWritten(change.Picture, dither)), dither};
        };
        model_->SetChanges({{75, one}, {1, one}, {2, two}},
                           {made(one, TDither::Ordered), made(one, TDither::Ordered),
                            made(two, TDither::FloydSteinberg)});
        QVERIFY(!model_->Change(75));
        QCOMPARE(Rgb(model_->Shown(1)), ToQImage(AsWritten(one.Picture, TDither::Ordered)));
        QCOMPARE(Rgb(model_->Shown(2)), ToQImage(AsWritten(two.Picture, TDither::Ordered)));
    }

    void cropEditsMerge_data() {
        QTest::addColumn<bool>("secondIsCrop");
        QTest::addColumn<int>("secondSlot");
        QTest::addColumn<int>("undosToDropped");  // undo steps back to the photo as dropped
        QTest::addColumn<int>("secondGesture");   // the first crop edit's is 1
        QTest::newRow("crop, crop: one step") << true << 5 << 1 << 1;
        QTest::newRow("crop, then a fit: two") << false << 5 << 2 << 1;
        QTest::newRow("crops of two slots: two") << true << 6 << 2 << 1;
        QTest::newRow("crops of two gestures: two") << true << 5 << 2 << 2;
    }

    // A run of crop edits of one slot by one gesture is one undo step; any other edit starts a
    // new one.
    void cropEditsMerge() {
        QFETCH(bool, secondIsCrop);
        QFETCH(int, secondSlot);
        QFETCH(int, undosToDropped);
        QFETCH(int, secondGesture);
        model_->SetChanges(
            {{5, Photo(*model_, 5, photos_[0])}, {6, Photo(*model_, 6, photos_[0])}});
        const QImage dropped5 = model_->Shown(5), dropped6 = model_->Shown(6);
        QVERIFY(
            model_->Refitted(5, Photo(*model_, 5, photos_[0], TFit::Crop, {1.5, 0.2, 0}), true, 1));
        const QImage first = model_->Shown(5);
        QVERIFY(first != dropped5);
        const TSlotChange second =
            secondIsCrop ? Photo(*model_, secondSlot, photos_[0], TFit::Crop, {2, 1, -1})
                         : Photo(*model_, secondSlot, photos_[0], TFit::Pad);
        QVERIFY(model_->Refitted(secondSlot, second, secondIsCrop, secondGesture));
        for (int i = 0; i < undosToDropped; ++i)
            model_->Undo();
        QCOMPARE(model_->Shown(5), dropped5);
        QCOMPARE(model_->Shown(6), dropped6);
        model_->Undo();
        QVERIFY(!model_->HasChanges() && !model_->CanUndo());
    }

    // A refit for a slot that no longer holds that photo changes nothing.
    void staleRefitIsRefused() {
        QVERIFY(!model_->Refitted(3, Photo(*model_, 3, photos_[0]), false));  // no photo there
        model_->SetChanges({{3, Photo(*model_, 3, photos_[1])}});
        QVERIFY(!model_->Refitted(3, Photo(*model_, 3, photos_[0], TFit::Pad), false));
        model_->ClearSlot(3);
        QVERIFY(!model_->Refitted(3, Photo(*model_, 3, photos_[1], TFit::Pad), false));
        QCOMPARE(model_->ChangedCount(), 1);
        QVERIFY(model_->Change(3)->Source.isEmpty());
    }

    // Redo puts back what undo took; a new change after an undo drops what could be redone.
    void undoRedo() {
        const TSlotChange a = Photo(*model_, 1, photos_[0]);
        const TSlotChange b = Photo(*model_, 1, photos_[1]);
        model_->SetChanges({{1, a}});
        model_->SetChanges({{1, b}});
        model_->Undo();
        QCOMPARE(model_->Change(1)->Source, a.Source);
        QVERIFY(model_->CanRedo());
        model_->Redo();
        QCOMPARE(model_->Change(1)->Source, b.Source);
        QVERIFY(!model_->CanRedo());
        model_->Undo();
        model_->Undo();
        QVERIFY(!model_->HasChanges());
        model_->Redo();
        QCOMPARE(model_->Change(1)->Source, a.Source);
        model_->ClearSlot(1);
        QVERIFY(!model_->CanRedo());
        model_->Redo();  // nothing to redo
        QVERIFY(model_->Change(1)->Source.isEmpty());
        model_->Discard();
        QVERIFY(!model_->HasChanges() && !model_->CanUndo());
    }

    void saveMatchesCli_data() {
        QTest::addColumn<int>("dither");
        QTest::addColumn<QString>("cliDither");
        QTest::newRow("fs") << int(TDither::FloydSteinberg) << "fs";
        QTest::newRow("ordered") << int(TDither::Ordered) << "ordered";
        QTest::newRow("none") << int(TDither::None) << "none";
    }

    // Save writes what `kalvoro-cli pictures import` writes for the same photos, through the
    // runner, and leaves nothing unsaved; the file, patched without a backup, gets none (restore
    // would refuse a patched one), and the result says why.
    void saveMatchesCli() {
        QFETCH(int, dither);
        QFETCH(QString, cliDither);
        const fs::path cli = *dir_ / "cli.bin";
        fs::copy_file(file_, cli);
        model_->SetDither(TDither(dither));
        model_->SetChanges({{4, Photo(*model_, 4, photos_[0])},
                            {5, Photo(*model_, 5, photos_[1])},
                            {6, Photo(*model_, 6, photos_[2])}});
        std::vector<QImage> shown;
        for (int slot = 4; slot <= 6; ++slot)
            shown.push_back(Rgb(model_->Shown(slot)));

        TThreadRunner runner;
        const TPicturesModel::TSaved saved = model_->Save(runner.Runner());
        QCOMPARE(runner.calls, 1);
        QCOMPARE(saved.Slots, 3);
        QCOMPARE(saved.Commit.Backup, TBackupState::NotOriginal);
        QVERIFY2(saved.Commit.NotOriginal.find("-patched") != std::string::npos,
                 saved.Commit.NotOriginal.c_str());
        QVERIFY(!fs::exists(fs::symlink_status(file_.string() + ".orig")));
        const TCliResult run = RunCli({"pictures", "import", Q(cli), Q(photos_[0]), Q(photos_[1]),
                                       Q(photos_[2]), "--first", "4", "--dither", cliDither});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(testing::ReadWholeFile(file_) == testing::ReadWholeFile(cli));
        QVERIFY(!model_->HasChanges() && !model_->CanUndo());
        for (int slot = 4; slot <= 6; ++slot)
            QCOMPARE(Rgb(model_->Shown(slot)), shown[std::size_t(slot - 4)]);
        QCOMPARE(model_->Save(runner.Runner()).Slots, 0);  // nothing left: no call
        QCOMPARE(runner.calls, 1);
    }

    // A file whose table no longer takes the pictures gets none of them, and the changes stay.
    void saveIsAllOrNothing() {
        model_->SetChanges(
            {{1, Photo(*model_, 1, photos_[0])}, {2, Photo(*model_, 2, photos_[1])}});
        WriteFixture(file_, 0, std::nullopt);
        const auto replaced = testing::ReadWholeFile(file_);
        TThreadRunner runner;
        QVERIFY_THROWS_EXCEPTION(EPictureTableChanged, model_->Save(runner.Runner()));
        QVERIFY(testing::ReadWholeFile(file_) == replaced);
        QVERIFY(!fs::exists(file_.string() + ".orig"));
        QCOMPARE(model_->ChangedCount(), 2);
        QVERIFY(model_->CanUndo());
        // The refusal in the language the window shows it in, the command line's words intact.
        try {
            model_->Save(runner.Runner());
            QFAIL("saved over a changed table");
        } catch (const EPictureTableChanged& e) {
            QCOMPARE(
                QString::fromUtf8(e.what()),
                QStringLiteral("The icon table is not the one the pictures were prepared for"));
            QCOMPARE(ErrorText(e), testing::English()
                                       ? QString::fromUtf8(e.what())
                                       : QString::fromUtf8("Таблица иконок не та, для которой "
                                                           "готовились картинки"));
        }
    }

    // Export writes each picture slot as it will be shown, unsaved changes included.
    void exportsWhatIsShown() {
        model_->SetDither(TDither::Ordered);
        model_->SetChanges({{2, Photo(*model_, 2, photos_[0])}});
        const fs::path out = *dir_ / "png" / "deeper";
        TThreadRunner runner;
        model_->Export(Q(out), runner.Runner());
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out))
            ++files;
        QCOMPARE(files, 72);
        for (int slot : {1, 2, 72})
            QCOMPARE(Rgb(QImage(Q(out / PictureFileName(slot)))), Rgb(model_->Shown(slot)));
        QVERIFY(!fs::exists(out / PictureFileName(73)));
        model_->ExportSlot(2, Q(*dir_ / "two.png"), runner.Runner());
        QCOMPARE(Rgb(QImage(Q(*dir_ / "two.png"))), Rgb(model_->Shown(2)));
        model_->ExportSlot(80, Q(*dir_ / "none.png"), runner.Runner());  // no picture there
        QVERIFY(!fs::exists(*dir_ / "none.png"));
        QCOMPARE(runner.calls, 2);
    }

  private:
    void Load() { model_->Open(Q(file_), ReadPictureFile(TPath(file_.string()))); }

    std::unique_ptr<testing::TempDir> dir_;
    fs::path file_;
    std::vector<fs::path> photos_;
    std::unique_ptr<TPicturesModel> model_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kalvoro::testing::ApplyTestLanguage();
    PicturesModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pictures_model.moc"
