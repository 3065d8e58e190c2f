/*
 * Ties the window's controls to the model and to the background jobs. OpenFile settles unsaved
 * changes and starts a read; Opened then fills the model, whose signals redraw the slots, the
 * selection and the buttons. A crop edit starts at the sliders, which preview drags and wheel
 * steps also move: the new value leads to SetCropView, a refit on a worker, and Refitted, which
 * hands the result to the model and so back to the screen. The selected slot, the current fit and
 * the gesture number are shared by these paths. Failures in signal handlers end in an error box.
 */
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
#include "ui/LocalPath.h"

namespace kalvoro {

namespace {

// The path as the engine takes it: absolute, backslashes taken as folder separators.
// Its bytes in a QString (LocalPath.h), so only compared and cut, never opened by Qt.
QFileInfo FileInfo(const QString& path) {
    return QFileInfo(PathText(TPath(PathBytes(path)).String()));
}

// Connects a signal to a handler (taking the signal's first arguments) whose failure ends in
// the error box, never in Qt's code.
template <class Sender, class Signal, class Handler>
void On(QObject* context, Sender* sender, Signal signal, Handler handler) {
    // The spelled-out return type matters: it makes the wrapper uncallable with arguments the
    // handler does not take, so Qt can settle on fewer. With clicked(bool) and a handler without
    // parameters, Qt passes none. The connection ends with context.
    QObject::connect(
        sender, signal, context,
        [handler](const auto&... args) -> decltype(std::declval<const Handler&>()(args...)) {
            Guarded([&] { handler(args...); });
        });
}

}  // namespace

TPicturesWindow::TPicturesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // The controls must exist before Connect reaches for them, and Clear comes last so that the
    // signals of closing the model already draw the empty slots.
    CreateControls();
    Connect();
    Clear(tr("Откройте пропатченный файл прошивки."));
}

TPicturesWindow::~TPicturesWindow() = default;

void TPicturesWindow::Connect() {
    const auto onClick = [this](QPushButton* button, auto handler) {
        On(this, button, &QPushButton::clicked, [this, handler] { handler(); });
    };
    onClick(btnOpen_, [this] { ChooseFile(); });
    onClick(btnChoose_, [this] { ChoosePhotos(); });
    onClick(btnUndo_, [this] { Undo(); });
    onClick(btnExport_, [this] { ChooseExportSlot(); });
    onClick(btnExportAll_, [this] { ChooseExportAll(); });
    onClick(btnSave_, [this] { Save(); });
    onClick(btnClear_, [this] { ClearSlot(selected_); });
    onClick(btnCancel_, [this] { CancelPhotos(); });
    for (QSlider* slider : {slZoom_, slPanX_, slPanY_}) {
        On(this, slider, &QSlider::valueChanged, [this](int) { ViewControlsChanged(); });
        On(this, slider, &QSlider::sliderPressed, [this] { CropInput(true); });
        // Keys and clicks beside the handle; the handle's moves belong to its press.
        On(this, slider, &QSlider::actionTriggered, [this](int action) {
            // Qt sends actionTriggered before the new value takes effect, so the gesture number is
            // already right when valueChanged asks for the refit.
            if (action != QAbstractSlider::SliderMove)
                CropInput(false);
        });
    }
    // activated comes from the user's choice alone, so setCurrentIndex in ShowSelection does not
    // start a refit.
    On(this, cbFit_, &QComboBox::activated,
       [this](int index) { SetFit(ChoiceAt<TFit>(kFitChoices, index)); });
    On(this, cbDither_, &QComboBox::activated,
       [this](int index) { SetDither(ChoiceAt<TDither>(kDitherChoices, index)); });
    const auto shortcut = [this](const char* keys, auto handler) {
        auto* key = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        On(this, key, &QShortcut::activated, handler);
    };
    shortcut("Ctrl+Z", [this] { Undo(); });
    shortcut("Ctrl+Shift+Z", [this] { Redo(); });
    shortcut("Ctrl+Y", [this] { Redo(); });
    shortcut("Ctrl+O", [this] { ChooseFile(); });
    shortcut("Ctrl+S", [this] { Save(); });
    // Only while photos load, so that Esc means nothing else then.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setEnabled(false);
    On(this, escape_, &QShortcut::activated, [this] { CancelPhotos(); });

    for (TSlotView* view : views_) {
        On(this, view, &TSlotView::Focused, [this](int slot) {
            if (selected_ != slot) {
                SelectSlot(slot);
            }
        });
        On(this, view, &TSlotView::MoveAsked,
           [this](int slot, int dx, int dy) { MoveSelection(slot, dx, dy); });
        On(this, view, &TSlotView::ClearAsked, [this](int slot) { ClearSlot(slot); });
        On(this, view, &TSlotView::ChooseAsked, [this](int) { ChoosePhotos(); });
        On(this, view, &TSlotView::PhotosDropped,
           [this](int slot, const QStringList& paths) { PutPhotos(slot, paths); });
        On(this, view, &TSlotView::DragOver,
           [this](int slot, int count) { MarkDropTargets(slot, count); });
        On(this, view, &TSlotView::DragLeft, [this](int) { MarkDropTargets(0, 0); });
    }
    On(this, preview_, &TPicturePreview::Pressed, [this] { CropInput(true); });
    On(this, preview_, &TPicturePreview::Dragged, [this](QPoint delta) {
        // A drag across the whole preview moves the crop from one edge to the other.
        const int side = std::max(1, preview_->width());
        // Subtracted because pulling the picture to the right uncovers its left part. On a preview
        // 200 pixels wide, a drag of 50 moves the slider by half of kPanSteps. The width serves
        // both directions, and the slider itself keeps the value within its range.
        slPanX_->setValue(slPanX_->value() - delta.x() * 2 * kPanSteps / side);
        slPanY_->setValue(slPanY_->value() - delta.y() * 2 * kPanSteps / side);
    });
    On(this, preview_, &TPicturePreview::Wheeled, [this](int steps) {
        // Must come before setValue, which asks for the refit at once and takes the gesture number
        // along. Ten wheel steps change the zoom by 1.0.
        CropInput(false);
        slZoom_->setValue(slZoom_->value() + steps * kZoomSteps / 10);
    });

    On(this, &model_, &TPicturesModel::Reset, [this] {
        for (int slot = 1; slot <= IconTableEntries; ++slot) {
            ShowSlot(slot);
        }
    });
    On(this, &model_, &TPicturesModel::SlotChanged, [this](int slot) { ShowSlot(slot); });
    On(this, &model_, &TPicturesModel::StateChanged, [this] {
        // A further change makes the undo note stale; noting_ keeps it through the signals sent
        // while it is set.
        if (!noting_)
            undoNote_.clear();
        ShowSelection();
        UpdateState();
    });
    On(this, &jobs_, &TPicturesJobs::Opened,
       [this](const QString&, const std::shared_ptr<TPictureFile>& file, const QString& error) {
           // The path is not needed: the jobs drop results of a file no longer open, so this one
           // belongs to path_.
           Opened(file, error);
       });
    On(this, &jobs_, &TPicturesJobs::Progress, [this](int done, int) {
        // Set before UpdateState, which reads the count for the status line from the progress bar.
        progress_->setValue(done);
        UpdateState();
    });
    On(this, &jobs_, &TPicturesJobs::PhotosLoaded,
       [this](const TPhotoBatch& batch) { PhotosLoaded(batch); });
    On(this, &jobs_, &TPicturesJobs::WholeLoaded,
       [this](const QString& path, const QSize& size, const QImage& whole) {
           // The selection may have moved to another photo during the decode. The frame is then
           // drawn from the sliders as they stand now, not as they were when loading began.
           if (path != wholePath_)
               return;
           wholeSize_ = size;
           whole_->SetPhoto(whole);
           ShowWhole(ViewFromControls());
       });
    On(this, &jobs_, &TPicturesJobs::Refitted,
       [this](const TRefit& refit, const QString& error) { Refitted(refit, error); });
}

TRunner TPicturesWindow::Runner() {
    return [this](const std::function<void()>& work) { jobs_.RunAndWait(work); };
}

void TPicturesWindow::Clear(const QString& status) {
    // Drops unsaved changes without asking, so callers settle them first. Its signals already run
    // UpdateState, but with the old status text, hence the second call at the end.
    model_.Close();
    // A whole photo on its way is dropped with the file (the jobs forget it).
    wholePath_.clear();
    wholeSize_ = {};
    grid_->setEnabled(false);
    lblVersion_->clear();
    status_ = status;
    photoWarning_.clear();
    UpdateState();
}

bool TPicturesWindow::OpenFile(const QString& path) {
    // Has to come before path_ changes, since the question names the old file. A refusal leaves
    // the old file open and returns false; true means only that the read has started, and its
    // outcome arrives in Opened.
    if (!SettleChanges()) {
        return false;
    }
    path_ = path;
    lblFile_->setText(
        path.isEmpty() ? QString() : tr("Файл: %1").arg(QDir::toNativeSeparators(ShownPath(path))));
    setWindowTitle(path.isEmpty()
                       ? tr("Картинки абонентов")
                       : tr("Картинки абонентов — %1").arg(ShownPath(FileInfo(path).fileName())));
    if (path.isEmpty()) {
        jobs_.Forget();
        Clear(tr("Откройте пропатченный файл прошивки."));
        return true;
    }
    jobs_.Open(path);
    Clear(tr("Чтение файла…"));
    return true;
}

void TPicturesWindow::Opened(std::shared_ptr<TPictureFile> file, const QString& error) {
    if (!file) {
        Clear(tr("Картинки этого файла показать нельзя.\n") + error);
        return;
    }
    model_.Open(path_, std::move(*file));
    int first = 0;
    for (int slot = IconTableEntries; slot >= 1; --slot) {
        // Walking down from the last slot leaves the lowest one that holds a picture: with
        // pictures in 3 and 7, first becomes 7 and then 3.
        first = model_.IsPicture(slot) ? slot : first;
    }
    const TPictureTable& table = model_.File()->Table;
    const QString version =
        QString::fromStdString(KnownFirmwares[std::size_t(table.Firmware.Index)].Name);
    lblVersion_->setText(table.Firmware.Source == TVersionSource::Signature
                             ? tr("Прошивка %1, определена по сигнатуре").arg(version)
                             : tr("Прошивка %1, распознана по таблице иконок").arg(version));
    // Before the setFocus below, because a disabled widget does not take the keyboard focus.
    grid_->setEnabled(true);
    status_ = tr("Ячеек с картинками: %1. Перетащите фото на ячейку или выберите их кнопкой.")
                  .arg(PictureSlots(table.Table, table.FileSize).size());
    SelectSlot(first);
    views_[std::size_t(first - 1)]->setFocus();
    UpdateState();
}

void TPicturesWindow::CropInput(bool starts) {
    constexpr qint64 kGesturePause = 500;  // ms
    // The pause counts from the latest input, not from the gesture's start: wheel steps at 0, 400
    // and 800 ms are one gesture, and the next at 1400 ms begins another. A press begins one
    // regardless of the pause. Moves of a held handle do not come here, so a slow drag remains one
    // undo step.
    if (starts || !lastCropInput_.isValid() || lastCropInput_.elapsed() > kGesturePause)
        ++gesture_;
    lastCropInput_.restart();
}

// The result tells SettleChanges whether it may go on, so having nothing to write counts as
// success. After a reload it is still false, because the changes are back in the window but not in
// the file.
bool TPicturesWindow::Save() {
    if (!model_.HasChanges()) {
        return true;
    }
    TPicturesModel::TSaved saved;
    try {
        saved = model_.Save(Runner());
    } catch (const EFileChangedSinceRead& e) {
        if (AskYesCancel(this,
                         ErrorText(e) + tr(".\n\nПеречитать файл и снова внести в него изменения "
                                           "этого окна? Они будут показаны, но не записаны."))) {
            Reload();
        }
        return false;
    } catch (const std::exception& e) {
        ShowErrorBox(this, ErrorText(e));
        return false;
    }
    const TCommitResult& written = saved.Commit;
    const QString backup = QDir::toNativeSeparators(ShownFile(written.BackupFile));
    // Set after the model's own signals have refreshed the window, so UpdateState has to run again
    // to show it. Other backup states add nothing to the text.
    status_ =
        tr("Записано ячеек: %1.").arg(saved.Slots) +
        (written.Backup == TBackupState::Made ? tr(" Прежний файл сохранён как %1").arg(backup)
         : written.Backup == TBackupState::Kept ? tr(" Самый первый файл остаётся в %1").arg(backup)
         : written.Backup == TBackupState::NotOriginal
             ? tr(" Резервная копия не сделана: файл уже был изменён, а вернуть можно "
                  "только исходный")
             : QString());
    ShowSelection();
    UpdateState();
    return true;
}

void TPicturesWindow::Reload() {
    TPictureFile file;
    try {
        const TPath path(PathBytes(path_));
        // Read into a local first, so that a failure leaves the model and its changes as they
        // were.
        Runner()([&] { file = ReadPictureFile(path); });
    } catch (const std::exception& e) {
        ShowErrorBox(this, ErrorText(e));
        return;
    }
    // A waiting refit carries the slot's entry from the old table, whose size may no longer hold.
    jobs_.DropRefits();
    const int dropped = model_.Reload(std::move(file));
    status_ =
        tr("Файл перечитан, изменения окна внесены снова (не записаны)") +
        (dropped > 0 ? tr("; не подошли к новой таблице иконок: %1").arg(dropped) : QString()) +
        QStringLiteral(".");
    ShowSelection();
    UpdateState();
}

void TPicturesWindow::ReadAgain() {
    // With no changes left, OpenFile has nothing to ask about.
    model_.Discard();
    OpenFile(path_);
}

// Shows no box of its own: a failure of the engine call passes on to the caller.
void TPicturesWindow::ExportSlot(int slot, const QString& path) {
    model_.ExportSlot(slot, path, Runner());
}

void TPicturesWindow::ExportAll(const QString& folder) {
    model_.Export(folder, Runner());
}

// Without a photo in the slot this only sets the fit for the next photos. With one, a copy of its
// change goes to the worker, and ShowSelection puts the box back to the fit the photo still has
// until the refit arrives.
void TPicturesWindow::SetFit(TFit fit) {
    fit_ = fit;
    const auto& change = model_.Change(selected_);
    if (change && !change->Source.isEmpty() && change->Fit != fit) {
        TSlotChange refit = *change;
        refit.Fit = fit;
        Refit(refit, false);
    }
    ShowSelection();
}

void TPicturesWindow::SetDither(TDither dither) {
    // No photo is fitted again for this: the model renders its changes anew from the pictures it
    // keeps. It sends no StateChanged then, so the selection is refreshed here.
    model_.SetDither(dither);
    cbDither_->setCurrentIndex(ChoiceIndex<TDither>(kDitherChoices, dither));
    ShowSelection();
    UpdateState();
}

void TPicturesWindow::SetCropView(const TCropView& view) {
    const auto& change = model_.Change(selected_);
    if (change && !change->Source.isEmpty() && change->Fit == TFit::Crop &&
        !(change->View == view)) {
        TSlotChange refit = *change;
        refit.View = view;
        Refit(refit, true);
    }
}

void TPicturesWindow::Refit(const TSlotChange& change, bool cropEdit) {
    // The slot is fixed at the time of asking, so the result goes to it even if the user selects
    // another one meanwhile.
    jobs_.Refit({selected_, model_.Entry(selected_), change, cropEdit, 0, gesture_});
    UpdateState();
}

// A failure drops the waiting refit too, so an unreadable photo is not tried again for a view
// already queued. On success there is nothing to redraw here, as the model's signals do it.
void TPicturesWindow::Refitted(const TRefit& refit, const QString& error) {
    if (!error.isEmpty()) {
        jobs_.DropRefits();
        UpdateState();
        ShowErrorBox(this, error);
        return;
    }
    // The slot may have taken another photo, or been taken back, meanwhile.
    if (!model_.Refitted(refit.Slot, refit.Change, refit.CropEdit, refit.Gesture)) {
        jobs_.DropRefits();
        UpdateState();
    }
}

void TPicturesWindow::SelectSlot(int slot) {
    if (slot < 1 || slot > IconTableEntries) {
        return;
    }
    selected_ = slot;
    // Arrow keys and undo may select a slot scrolled out of view.
    gridScroll_->ensureWidgetVisible(views_[std::size_t(slot - 1)], 0, 0);
    ShowSelection();
    UpdateState();
}

void TPicturesWindow::MoveSelection(int slot, int dx, int dy) {
    // The column is checked apart from the target so that a move sideways does not wrap. Were
    // kColumns 9, slot 9 with dx 1 would give target 10, the next row's first slot, but column 9
    // stops it.
    const int column = (slot - 1) % kColumns + dx;
    const int target = slot + dx + dy * kColumns;
    if (column < 0 || column >= kColumns || target < 1 || target > IconTableEntries) {
        return;
    }
    views_[std::size_t(target - 1)]->setFocus(Qt::TabFocusReason);
    SelectSlot(target);
}

void TPicturesWindow::ShowSlot(int slot) {
    views_[std::size_t(slot - 1)]->SetContent(model_.Entry(slot), model_.IsPicture(slot),
                                              model_.Shown(slot), model_.Change(slot).has_value(),
                                              SlotDescription(slot));
}

QString TPicturesWindow::SlotDescription(int slot) const {
    const auto& change = model_.Change(slot);
    const bool photo = change && !change->Source.isEmpty();
    if (!model_.IsOpen() || slot < 1 || slot > IconTableEntries) {
        return tr("Ячейка %1").arg(SlotText(slot));
    }
    if (!model_.IsPicture(slot)) {
        const QString why = NoPictureText(model_.Status(slot));
        return tr("Ячейка %1: картинку сюда не поставить").arg(SlotText(slot)) +
               (why.isEmpty() ? QString() : tr(" — %1").arg(why));
    }
    const QString size = SizeText(model_.Entry(slot));
    // The strings go in through one arg call, so a percent sign and digit in a photo's name is not
    // taken for a place to fill.
    return !change ? tr("Ячейка %1, %2, как в файле").arg(SlotText(slot), size)
           : photo ? tr("Ячейка %1, %2, фото %3")
                         .arg(SlotText(slot), size, ShownPath(QFileInfo(change->Source).fileName()))
                   : tr("Ячейка %1, %2, встроенная картинка").arg(SlotText(slot), size);
}

void TPicturesWindow::ShowSelection() {
    const int slot = selected_;
    const auto& change = model_.Change(slot);
    const bool photo = change && !change->Source.isEmpty();
    if (!model_.IsOpen() || slot < 1 || slot > IconTableEntries) {
        lblSlot_->clear();
    } else {
        lblSlot_->setText(SlotDescription(slot));
    }
    preview_->SetPicture(Shown(slot), photo && change->Fit == TFit::Crop);

    // Each setValue below sends valueChanged. Without this flag ViewControlsChanged would take it
    // for the user's move and ask for a refit with the new zoom and the old pan.
    settingControls_ = true;
    // The fit shown is the one the next photos get.
    if (photo) {
        fit_ = change->Fit;
    }
    cbFit_->setCurrentIndex(ChoiceIndex<TFit>(kFitChoices, fit_));
    const TCropView view = photo ? change->View : TCropView{};
    // Rounded because a cast alone can lose a step: with 100 steps, 0.29 becomes 28.999… and would
    // be cut to 28.
    slZoom_->setValue(static_cast<int>(std::lround(view.Zoom * kZoomSteps)));
    slPanX_->setValue(static_cast<int>(std::lround(view.PanX * kPanSteps)));
    slPanY_->setValue(static_cast<int>(std::lround(view.PanY * kPanSteps)));
    const bool croppable = photo && change->Fit == TFit::Crop;
    slZoom_->setEnabled(croppable);
    slPanX_->setEnabled(croppable);
    slPanY_->setEnabled(croppable);
    settingControls_ = false;
    ShowWhole(view);
}

void TPicturesWindow::ViewControlsChanged() {
    if (!settingControls_) {
        // The frame follows the controls at once; the slot's picture when its refit is done.
        ShowWhole(ViewFromControls());
        SetCropView(ViewFromControls());
    }
}

void TPicturesWindow::ShowWhole(const TCropView& view) {
    const auto& change = model_.Change(selected_);
    const bool photo = model_.IsOpen() && change && !change->Source.isEmpty();
    whole_->setVisible(photo);
    if (!photo)
        return;
    // The photo is loaded once per path, and the path is kept while slots without a photo are
    // selected. On a new photo the size is still empty, so the method ends below without a frame;
    // the WholeLoaded handler calls it again once the size is known.
    if (change->Source != wholePath_) {
        wholePath_ = change->Source;
        wholeSize_ = {};
        whole_->SetPhoto({});
        jobs_.LoadWhole(wholePath_, kPreviewSide);
    }
    if (wholeSize_.isEmpty())
        return;
    const IconTableEntry& entry = model_.Entry(selected_);
    whole_->SetKept(KeptPart(wholeSize_.width(), wholeSize_.height(), entry.Width, entry.Height,
                             change->Fit, view));
}

TCropView TPicturesWindow::ViewFromControls() const {
    // The inverse of the slider settings in ShowSelection; the conversion to double comes first,
    // as whole numbers would lose the fraction.
    return {double(slZoom_->value()) / kZoomSteps, double(slPanX_->value()) / kPanSteps,
            double(slPanY_->value()) / kPanSteps};
}

// Works everything out from the present state, so it can be called after any change. Loading takes
// the status line before unsaved changes, and those before status_; the undo note and the photo
// warning wait until loading ends.
void TPicturesWindow::UpdateState() {
    const bool open = model_.IsOpen();
    const bool pictureSlot = model_.IsPicture(selected_);
    const bool loading = jobs_.Loading();
    btnChoose_->setEnabled(pictureSlot && !loading);
    btnClear_->setEnabled(pictureSlot);
    btnExport_->setEnabled(pictureSlot);
    btnExportAll_->setEnabled(open);
    btnUndo_->setEnabled(model_.CanUndo());
    btnSave_->setEnabled(HasChanges());
    cbFit_->setEnabled(open);
    cbDither_->setEnabled(open);
    progress_->setVisible(loading);
    btnCancel_->setVisible(loading);
    escape_->setEnabled(loading);

    QString text = status_;
    if (loading) {
        text = tr("Загрузка фото: %1 из %2…").arg(progress_->value()).arg(progress_->maximum());
    } else if (HasChanges()) {
        text = tr("Изменено ячеек: %1. Ctrl+S записывает все изменения в файл.")
                   .arg(model_.ChangedCount());
    }
    if (!loading && !undoNote_.isEmpty()) {
        text = undoNote_ + QStringLiteral(" ") + text;
    }
    if (!loading && !photoWarning_.isEmpty()) {
        text += tr(" Внимание: %1").arg(photoWarning_);
    }
    lblStatus_->setText(text);
}

// True means the caller may replace or close the file. A save that fails answers false, like
// Cancel, so the changes stay in the window.
bool TPicturesWindow::SettleChanges() {
    if (!HasChanges()) {
        return true;
    }
    switch (AskSaveChanges(this, tr("Картинки в файле %1 изменены. Записать изменения?")
                                     .arg(QDir::toNativeSeparators(path_)))) {
        case TSaveAnswer::Save:
            return Save();
        case TSaveAnswer::Discard:
            model_.Discard();
            return true;
        case TSaveAnswer::Cancel:
            break;
    }
    return false;
}

void TPicturesWindow::closeEvent(QCloseEvent* event) {
    // Stays false when SettleChanges throws, so a failure keeps the window and its changes open.
    bool close = false;
    Guarded([&] { close = SettleChanges(); });
    if (close) {
        // A batch still loading starts no next photo: the window is going.
        jobs_.Forget();
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- opening ------------------------------------------------------------------------------

std::vector<TPicturesWindow*> PicturesWindowsOn(const QString& path) {
    std::vector<TPicturesWindow*> windows;
    if (path.isEmpty())
        return windows;
    const QString wanted = FileInfo(path).absoluteFilePath();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = dynamic_cast<TPicturesWindow*>(widget);
        // A window closed with WA_DeleteOnClose can still be listed until Qt deletes it, hence the
        // visibility check. Paths are compared as absolute text without resolving links, so a link
        // and its target count as two files.
        if (open != nullptr && open->isVisible() && !open->FileName().isEmpty() &&
            FileInfo(open->FileName()).absoluteFilePath() == wanted)
            windows.push_back(open);
    }
    return windows;
}

TPicturesWindow* ShowPicturesWindow(const QString& path) {
    // One window a file, so that two never edit it against each other.
    for (TPicturesWindow* open : PicturesWindowsOn(path)) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* window = new TPicturesWindow;
    // The window deletes itself on closing, so the returned pointer holds only until then. An
    // empty path matches no open window and gives a new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->OpenFile(path);
    return window;
}

}  // namespace kalvoro
