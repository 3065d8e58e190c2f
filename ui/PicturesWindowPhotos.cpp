// The pictures window's photos: putting them into slots (dropped or chosen), and the undo
// history of the slots' changes.
#include "ui/PicturesWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "pictures/decoders/QtPicture.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Language.h"

namespace kalvoro {

// Turns a list of photo paths into pictures for a row of slots, and steps slot changes back and
// forward. PutPhotos cuts the list to the run PictureRun counts and hands it to jobs_;
// PhotosLoaded takes the resulting batch and is where its pictures enter the model. Undo and Redo
// change the model directly and report through Noted. Slots are numbered from 1 to
// IconTableEntries. A run ends before the first slot that takes no picture or after the last
// entry, so it is 0 when the starting slot takes none.
int TPicturesWindow::PictureRun(int slot) const {
    int run = 0;
    while (slot + run <= IconTableEntries && model_.IsPicture(slot + run)) {
        ++run;
    }
    return run;
}

// Sets the mark on every view, on or off, so marks from an earlier call go away. With slot 5, a
// run of 3 and 10 photos, slots 5 to 7 are marked. A slot below 1 or a count of 0 clears all
// marks.
void TPicturesWindow::MarkDropTargets(int slot, int count) {
    const int run = slot >= 1 ? PictureRun(slot) : 0;
    for (int i = 1; i <= IconTableEntries; ++i) {
        views_[std::size_t(i - 1)]->SetDropTarget(i >= slot && i < slot + std::min(run, count));
    }
}

void TPicturesWindow::PutPhotos(int slot, const QStringList& given) {
    if (!model_.IsOpen() || given.isEmpty()) {
        return;
    }
    // More photos than the slots from here on that take a picture: offer those slots, before
    // any photo is read.
    QStringList paths = given;
    // A run of 0 asks nothing here and the whole list goes on to loading; a refused slot is then
    // reported by PhotosLoaded.
    const int run = PictureRun(slot);
    if (run > 0 && run < paths.size()) {
        const QString last = SlotText(slot + run - 1);
        // The end of the table is tested first, so Status is asked only about a slot that exists.
        // Five photos from slot 79 with a run of 3 give 79 + 3 = 82, past 81, and the first text
        // is used.
        const QString why =
            slot + run > IconTableEntries
                ? tr("ячейки кончаются на 81")
                : tr("в ячейку %1 картинку не поставить: %2")
                      .arg(SlotText(slot + run), NoPictureText(model_.Status(slot + run)));
        if (!AskYesNo(this, tr("Фото: %1, а ячеек подряд с %2 по %3, в которые можно поставить "
                               "картинку, только %4 (%5).\n\nПоставить в них первые %4 фото, "
                               "а остальные не брать?")
                                .arg(paths.size())
                                .arg(SlotText(slot), last)
                                .arg(run)
                                .arg(why))) {
            return;
        }
        paths = paths.mid(0, run);
    }
    // When the batch is not taken, the progress bar keeps the range and value of the one still
    // loading.
    if (!jobs_.LoadPhotos(path_, model_.File()->Table.Firmware.Index, slot, paths, fit_,
                          model_.Dither())) {
        ShowMessage(this, tr("Подождите, пока загрузятся прежние фото."));
        return;
    }
    // Counts the photos left after the cut, not those given.
    progress_->setRange(0, static_cast<int>(paths.size()));
    progress_->setValue(0);
    UpdateState();
}

void TPicturesWindow::CancelPhotos() {
    // The batch is a dry run: nothing of it reached the model, so dropping it is all.
    if (jobs_.StopPhotos())
        UpdateState();
}

void TPicturesWindow::PhotosLoaded(const TPhotoBatch& batch) {
    // Comes before the outcome is looked at, because most paths below return early.
    UpdateState();
    if (!batch.Result) {
        ShowErrorBox(this, batch.Error);
        return;
    }
    const TImportResult& result = *batch.Result;
    const QString n = QString::number(batch.Paths.size());
    // Every outcome that returns from this switch leaves the model as it was.
    switch (result.Outcome) {
        case TImportOutcome::BadRange:
            // Both ends count: from slot 80 there are 81 - 80 + 1 = 2 slots.
            ShowMessage(this, tr("Фото: %1, а ячеек с %2 по 81 только %3. Ничего не изменено.")
                                  .arg(n, QString::number(batch.First),
                                       QString::number(IconTableEntries - batch.First + 1)));
            return;
        case TImportOutcome::NotPictures:
            ShowMessage(this,
                        tr("В ячейки %1 картинку абонента не поставить (почему — в "
                           "подсказке ячейки). Ничего не изменено.",
                           nullptr, static_cast<int>(result.Plan.BadSlots.size()))
                            .arg(QString::fromStdString(FormatSlotList(result.Plan.BadSlots))));
            return;
        case TImportOutcome::ImageErrors: {
            QStringList errors;
            for (const TMessage& error : result.ImageErrors) {
                errors << Translated(error);
            }
            ShowErrorBox(this, errors.join(QStringLiteral("\n")) + tr("\nНичего не изменено"));
            return;
        }
        case TImportOutcome::Stopped:  // a batch the window dropped: nothing to show
            return;
        case TImportOutcome::UnknownVersion:  // not with the version named
        case TImportOutcome::Done:
            break;
    }
    // Pictures, planned slots and paths are matched by index, so the three lists must keep the
    // same order. The fit is the one the batch carries, not the window's present fit_.
    std::vector<std::pair<int, TSlotChange>> changes;
    for (std::size_t i = 0; i < result.Pictures.size(); ++i) {
        changes.emplace_back(
            result.Plan.Slots[i].Slot,
            TSlotChange{result.Pictures[i], batch.Paths.at(qsizetype(i)), batch.Fit, {}});
    }
    if (!changes.empty()) {
        // The whole batch goes to the model in one call. The check above also guards front(),
        // which needs at least one change.
        model_.SetChanges(changes, batch.Shown);
        SelectSlot(changes.front().first);
    }
    QStringList warnings;
    for (const TMessage& warning : result.ImageWarnings) {
        warnings << Translated(warning);
    }
    // Assigned even when there are no warnings, so a batch without any clears the text of the one
    // before. The second UpdateState follows the changes to both the model and this text.
    photoWarning_ = warnings.join(QStringLiteral("; "));
    UpdateState();
}

void TPicturesWindow::Undo() {
    jobs_.DropRefits();
    // Raised only around the model's own step and lowered before Noted moves the selection.
    noting_ = true;
    const std::vector<int> changed = model_.Undo();
    noting_ = false;
    Noted(changed, true);
}

void TPicturesWindow::Redo() {
    jobs_.DropRefits();
    noting_ = true;
    const std::vector<int> changed = model_.Redo();
    noting_ = false;
    Noted(changed, false);
}

// An empty list means the model had nothing to step through: the note, focus and selection stay as
// they are.
void TPicturesWindow::Noted(const std::vector<int>& changed, bool undone) {
    if (changed.empty())
        return;
    if (changed.size() == 1) {
        undoNote_ = undone
                        ? tr("Отменено изменение ячейки %1.").arg(SlotText(changed.front()))
                        : tr("Снова сделано изменение ячейки %1.").arg(SlotText(changed.front()));
    } else {
        const QString which = QString::fromStdString(FormatSlotList(changed));
        undoNote_ = undone ? tr("Отменено изменение ячеек %1.").arg(which)
                           : tr("Снова сделано изменение ячеек %1.").arg(which);
    }
    // Slots count from 1 and views_ from 0. When several slots changed, the first in the list gets
    // the focus and the selection.
    views_[std::size_t(changed.front() - 1)]->setFocus(Qt::OtherFocusReason);
    SelectSlot(changed.front());
    UpdateState();
}

}  // namespace kalvoro
