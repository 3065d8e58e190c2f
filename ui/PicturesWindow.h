#pragma once
// The caller pictures of a patched firmware file: all 81 slots as the phone will show them,
// photos dropped or chosen into them, cleared back to the built-in picture, exported, and all
// changes written at once. Reading, decoding and scaling run on a thread pool; the window only
// shows results.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/ImageCodec.h"
#include "pictures/PictureActions.h"
#include "pictures/Pictures.h"

class QComboBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QSlider;

namespace kalvoro {

class TSlotView;
class TPicturePreview;

class TPicturesWindow : public QWidget {
  public:
    explicit TPicturesWindow(QWidget* parent = nullptr);
    ~TPicturesWindow() override;

    // Reads the file in the background; an empty path leaves the window empty. Asks first when
    // the open file has unsaved changes; false when the user keeps them.
    bool OpenFile(const QString& path);

    // What a drop of files onto a slot does: the files fill that slot and the next ones, all
    // or none, with the chosen fit.
    void PutPhotos(int slot, const QStringList& paths);
    // Back to the built-in picture.
    void ClearSlot(int slot);
    // Takes back the last change.
    void Undo();
    // Writes every change at once; false, with the error box shown, when that failed.
    bool Save();
    // PNG files as the slots will look.
    void ExportSlot(int slot, const QString& path);
    void ExportAll(const QString& folder);

    // The fit for the next photos and for the selected slot's photo; the crop view of the
    // selected slot's photo.
    void SetFit(TFit fit);
    void SetCropView(const TCropView& view);
    // How every changed slot's colours are brought to RGB565, in the previews and when saved.
    void SetDither(TDither dither);
    TDither Dither() const { return dither_; }

    // Reading or scaling in progress.
    bool Busy() const;
    bool HasChanges() const;
    int SelectedSlot() const { return selected_; }
    void SelectSlot(int slot);
    TSlotView* Slot(int slot) const;
    // The slot's picture as it will be written and shown, at its own size; null for a slot that
    // holds no picture.
    QImage Shown(int slot) const;
    QString FileName() const { return path_; }
    QString VersionText() const;
    QString StatusText() const;
    TPicturePreview* Preview() const { return preview_; }

    // For the slot views: arrow keys move between slots; Enter chooses photos.
    void MoveSelection(int slot, int dx, int dy);
    void ChoosePhotos();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // A slot's content that differs from the file.
    struct TChange {
        TPicture Picture;
        QImage Shown;
        QString Source;  // empty for the built-in picture
        TFit Fit = TFit::Crop;
        TCropView View;
        TDither ShownWith = TDither::FloydSteinberg;  // the dithering Shown was made with
    };
    struct TSlot {
        IconTableEntry Entry;
        bool IsPicture = false;
        QImage FileShown;
        std::optional<TChange> Change;
    };
    // What one undo takes back: the slots' changes before it.
    struct TUndoStep {
        std::vector<std::pair<int, std::optional<TChange>>> Before;
        int ViewSlot = 0;  // a run of crop view edits of this slot is one step
    };
    // Photos being read for consecutive slots.
    struct TBatch {
        int Id = 0;
        std::vector<int> Slots;
        QStringList Paths;
        std::vector<std::optional<TChange>> Results;
        QStringList Errors;
        int Remaining = 0;
    };
    // A photo fitted again with another fit or crop view.
    struct TRefit {
        int Slot = 0;
        TChange Change;  // Picture and Shown are filled by the worker
        bool ViewEdit = false;
        int Generation = 0;
    };

    void CreateControls();
    void Clear(const QString& status);
    void Opened(int generation, std::shared_ptr<TPictureFile> file, std::vector<QImage> shown,
                QString error);
    void PhotoLoaded(int batch, int index, std::optional<TChange> change, QString error);
    void StartRefit(TRefit refit);
    void Refitted(TRefit refit, QString error);
    // Sets the slots' changes as one undo step; viewSlot names the slot of a crop view edit.
    void Apply(std::vector<std::pair<int, std::optional<TChange>>> after, int viewSlot);
    void SetChange(int slot, std::optional<TChange> change);
    void ShowSelection();
    void UpdateState();
    // True when nothing unsaved is left: there were no changes, or the user had them saved
    // or discarded.
    bool SettleChanges();
    void ChooseExportSlot();
    void ChooseExportAll();
    void ChooseFile();
    void ViewControlsChanged();
    TCropView ViewFromControls() const;

    QString path_;
    std::shared_ptr<TPictureFile> file_;
    std::vector<TSlot> slots_;
    std::vector<TSlotView*> views_;
    std::vector<TUndoStep> undo_;
    std::optional<TBatch> batch_;
    int generation_ = 0;  // of the file read; a result for an older one is dropped
    int batches_ = 0;
    bool opening_ = false;
    int selected_ = 1;
    TFit fit_ = TFit::Crop;
    bool refitRunning_ = false;
    std::optional<TRefit> refitNext_;
    TDither dither_ = TDither::FloydSteinberg;
    bool settingControls_ = false;
    QString status_;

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
    QWidget* grid_;

    // Last member: destroyed first, so no task outlives what it reports to.
    QThreadPool pool_;
};

// One slot in the grid: its picture at an integer zoom, its number and size. It takes focus,
// arrow keys and Delete, and drops of image files when it holds a picture.
class TSlotView : public QWidget {
  public:
    TSlotView(TPicturesWindow* window, int slot);

    int Number() const { return slot_; }
    void SetContent(const IconTableEntry& entry, bool isPicture, const QImage& shown, bool changed);
    bool IsPicture() const { return isPicture_; }
    bool Changed() const { return changed_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    TPicturesWindow* window_;
    int slot_;
    IconTableEntry entry_;
    bool isPicture_ = false;
    bool changed_ = false;
    QImage zoomed_;
};

// The selected slot, larger, at an integer zoom; dragging moves a crop, the wheel zooms it.
class TPicturePreview : public QWidget {
  public:
    explicit TPicturePreview(QWidget* parent);
    void SetPicture(const QImage& image, bool croppable);
    QImage Picture() const { return image_; }
    QSize sizeHint() const override;

    // Called with the movement in the preview's pixels, or the wheel's steps.
    std::function<void(QPoint)> Dragged;
    std::function<void(int)> Wheeled;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QImage image_;
    bool croppable_ = false;
    QPoint last_;
};

// The file image files dropped or pasted as URLs name, local files only.
QStringList LocalFiles(const QMimeData* data);

// Opens a pictures window for path (empty: an empty window with its open button), deleted when
// closed; a window already open on that file is brought to the front instead.
TPicturesWindow* ShowPicturesWindow(const QString& path);

}  // namespace kalvoro
