#pragma once
// The caller pictures of a patched firmware file: all 81 slots as the phone will show them,
// photos dropped or chosen into them, cleared back to the built-in picture, exported, and all
// changes written at once. The window lays out the views, connects them to the model
// (TPicturesModel) and the jobs (TPicturesJobs), and asks the user.

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "pictures/ImageCodec.h"
#include "pictures/PictureActions.h"
#include "pictures/Pictures.h"
#include "ui/PictureViews.h"
#include "ui/PicturesJobs.h"
#include "ui/PicturesModel.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QShortcut;
class QSlider;

namespace kalvoro {

class TPicturesWindow : public QWidget {
    Q_OBJECT

  public:
    explicit TPicturesWindow(QWidget* parent = nullptr);
    ~TPicturesWindow() override;

    // Reads the file in the background; an empty path leaves the window empty. Asks first when
    // the open file has unsaved changes; false when the user keeps them.
    bool OpenFile(const QString& path);

    // What a drop of files onto a slot does: the files fill that slot and the next ones, all
    // or none, with the chosen fit.
    // More photos than the slots from slot on that take one: the user is asked whether the
    // first ones go into those slots.
    void PutPhotos(int slot, const QStringList& paths);
    // Stops the photos loading (Cancel, Esc): the window stays as it was before them.
    void CancelPhotos();
    // Back to the built-in picture.
    void ClearSlot(int slot) { model_.ClearSlot(slot); }
    // Takes back the last change, or does again the last one taken back; either selects the
    // slot it changed and names it in the status line.
    void Undo();
    void Redo();
    // Writes every change at once; false, with the error box shown, when that failed. When
    // another program changed the file since it was opened, nothing is written and the window
    // asks whether to read it again with its changes put on it once more (Reload).
    bool Save();
    // Reads the file again and puts the window's changes on it, unsaved.
    void Reload();
    // The file was put back under the window (a restore): its unsaved changes, already given up
    // by the user, are dropped and the file read again, so that no save aims at a table the
    // file no longer has.
    void ReadAgain();
    // PNG files as the slots will look.
    void ExportSlot(int slot, const QString& path);
    void ExportAll(const QString& folder);

    // The fit for the next photos and for the selected slot's photo; the crop view of the
    // selected slot's photo.
    void SetFit(TFit fit);
    void SetCropView(const TCropView& view);
    // How every changed slot's colours are brought to RGB565, in the previews and when saved.
    void SetDither(TDither dither);
    TDither Dither() const { return model_.Dither(); }

    // Reading or scaling in progress.
    bool Busy() const { return jobs_.Busy(); }
    bool HasChanges() const { return model_.HasChanges(); }
    int SelectedSlot() const { return selected_; }
    void SelectSlot(int slot);
    TSlotView* Slot(int slot) const { return views_.at(std::size_t(slot - 1)); }
    // The slot's picture as it will be written and shown, at its own size; null for a slot that
    // holds no picture.
    QImage Shown(int slot) const { return model_.Shown(slot); }
    QString FileName() const { return path_; }
    QString VersionText() const { return lblVersion_->text(); }
    QString StatusText() const { return lblStatus_->text(); }
    TPicturePreview* Preview() const { return preview_; }
    // The selected slot's photo whole, with the part kept framed.
    TWholePhoto* WholePhoto() const { return whole_; }
    const TPicturesModel& Model() const { return model_; }

    // Sized to what it needs, but within available (a screen's free area), and moved into it;
    // the slot grid and the side panel scroll when it is small, Save always in view.
    void FitInto(const QRect& available);

    // Arrow keys move between slots; Enter chooses photos.
    void MoveSelection(int slot, int dx, int dy);
    void ChoosePhotos();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    void Connect();
    void Clear(const QString& status);
    void Opened(std::shared_ptr<TPictureFile> file, const QString& error);
    void PhotosLoaded(const TPhotoBatch& batch);
    void Refitted(const TRefit& refit, const QString& error);
    // Fits the selected slot's photo again with change's fit and view.
    void Refit(const TSlotChange& change, bool cropEdit);
    void ShowSlot(int slot);
    void ShowSelection();
    // The whole photo of the selected slot and the part its fit and view keep.
    void ShowWhole(const TCropView& view);
    // How many slots from slot on, one after another, take a picture.
    int PictureRun(int slot) const;
    // Marks the slots a drop of count photos on slot fills; slot 0 clears the marks.
    void MarkDropTargets(int slot, int count);
    // What the slot holds, in words (the side panel's line, the slot's accessible name); for
    // a slot without a picture, why.
    QString SlotDescription(int slot) const;
    void UpdateState();
    // True when nothing unsaved is left: there were no changes, or the user had them saved
    // or discarded.
    bool SettleChanges();
    void ChooseExportSlot();
    void ChooseExportAll();
    void ChooseFile();
    void ViewControlsChanged();
    TCropView ViewFromControls() const;
    // The model's save and export run their engine calls through this: off the GUI thread.
    TRunner Runner();
    // A crop view input: a press starts a gesture; wheel steps and keys are one gesture while
    // they come within kGesturePause of each other. A gesture's edits are one undo step.
    void CropInput(bool starts);
    // After an undo or a redo: the slots it changed selected and named.
    void Noted(const std::vector<int>& changed, bool undone);

    QString path_;
    TPicturesModel model_;
    std::vector<TSlotView*> views_;
    int selected_ = 1;
    TFit fit_ = TFit::Crop;
    bool settingControls_ = false;
    QString status_;
    QSize preferred_;
    QString photoWarning_;  // what of the last photos loaded was ignored
    QString photoFolder_;   // where the photo dialog opens
    QString undoNote_;      // what the last undo or redo changed, until the next change
    bool noting_ = false;
    int gesture_ = 0;
    QElapsedTimer lastCropInput_;

    QLabel* lblFile_;
    QLabel* lblVersion_;
    QLabel* lblStatus_;
    QLabel* lblSlot_;
    QProgressBar* progress_;
    TPicturePreview* preview_;
    QComboBox* cbFit_;
    QComboBox* cbDither_;
    QSlider* slZoom_;
    QSlider* slPanX_;
    QSlider* slPanY_;
    QPushButton* btnOpen_;
    QPushButton* btnChoose_;
    QPushButton* btnClear_;
    QPushButton* btnUndo_;
    QPushButton* btnExport_;
    QPushButton* btnExportAll_;
    QPushButton* btnSave_;
    QPushButton* btnCancel_;
    QShortcut* escape_;
    TWholePhoto* whole_;
    QString wholePath_;  // the photo whole_ shows or waits for
    QSize wholeSize_;    // its own size, upright; empty while it loads
    QWidget* grid_;
    QScrollArea* gridScroll_;

    // Last member: destroyed first, so no task outlives what it reports to.
    TPicturesJobs jobs_;
};

// Opens a pictures window for path (empty: an empty window with its open button), deleted when
// closed; a window already open on that file is brought to the front instead.
TPicturesWindow* ShowPicturesWindow(const QString& path);

// The pictures windows open on path (one at most, as ShowPicturesWindow keeps it).
std::vector<TPicturesWindow*> PicturesWindowsOn(const QString& path);

}  // namespace kalvoro
