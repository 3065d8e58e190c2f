#pragma once
// The caller pictures of one firmware file as the pictures window edits them: the 81 slots as
// read, the changes made to them, their undo, and saving and exporting through the engine
// calls the command line uses. No widgets: the window shows it and the tests drive it.

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/ImageCodec.h"
#include "pictures/PictureActions.h"
#include "pictures/Pictures.h"

namespace kalvoro {

// A slot's content that differs from the file.
struct TSlotChange {
    TPicture Picture;  // fitted to the slot, before the 16-bit colours
    QString Source;    // the photo; empty for the built-in picture
    TFit Fit = TFit::Crop;
    TCropView View;
};

// What a slot shows for a change, made beside the change (off the GUI thread) with one
// dithering; the model makes its own when its dithering is another.
struct TShownPicture {
    QImage Image;
    TDither Dither = TDither::FloydSteinberg;
};

// One undo step: the slots' changes before and after it.
struct TUndoStep {
    struct TEdit {
        int Slot = 0;
        std::optional<TSlotChange> Before;
        std::optional<TSlotChange> After;
    };
    std::vector<TEdit> Edits;
    int CropSlot = 0;  // the slot of a crop view edit, 0 for any other change
    int Gesture = 0;   // which of the window's gestures (a drag, a run of wheel steps) made it

    // The crop view edits of one slot by one gesture are one step: next, made right after this
    // one, is folded into it (this keeps its Before, takes next's After). False when the two do
    // not merge.
    bool MergeWith(const TUndoStep& next);
};

// Runs a piece of work to its end, anywhere (another thread, say), and rethrows its failure.
using TRunner = std::function<void(const std::function<void()>&)>;

class TPicturesModel : public QObject {
    Q_OBJECT

  public:
    explicit TPicturesModel(QObject* parent = nullptr);

    // The file read (ReadPictureFile) from path; the changes and undo of the one before go.
    void Open(const QString& path, TPictureFile file);
    // The same file read again (after another program changed it): every change is put on it
    // again, unsaved, where its slot is still a picture of the same size; the others are
    // dropped, and undo goes. Returns how many changes were dropped.
    int Reload(TPictureFile file);
    // No file.
    void Close();

    bool IsOpen() const { return file_ != nullptr; }
    QString Path() const { return path_; }
    const TPictureFile* File() const { return file_.get(); }
    bool IsPicture(int slot) const;
    IconTableEntry Entry(int slot) const;
    // Why the slot holds no picture, as the engine reads the file's table.
    TSlotStatus Status(int slot) const;
    const std::optional<TSlotChange>& Change(int slot) const;
    // The slot's picture as it will be written and shown; null for a slot that holds none.
    QImage Shown(int slot) const;
    // The same as the phone will show it: the file's, or the change's in 16-bit colours.
    std::optional<TPicture> Written(int slot) const;

    // The changes as one undo step. Slots that hold no picture are left alone. `shown`, when
    // given, is what each change shows, in the same order.
    void SetChanges(const std::vector<std::pair<int, TSlotChange>>& changes,
                    const std::vector<TShownPicture>& shown = {});
    // Back to the built-in picture.
    void ClearSlot(int slot);
    // A photo fitted again with another fit (cropEdit false) or crop view (true); the crop view
    // edits of one slot by one gesture are one undo step. False, changing nothing, when the
    // slot no longer holds that photo.
    bool Refitted(int slot, const TSlotChange& change, bool cropEdit, int gesture = 0);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The slots the step taken back (or done again) changed, in order; empty with none.
    std::vector<int> Undo();
    std::vector<int> Redo();

    // Every change dropped, undo with them.
    void Discard();

    bool HasChanges() const;
    int ChangedCount() const;

    // How the changed slots' colours are brought to RGB565, in Shown and when saved.
    void SetDither(TDither dither);
    TDither Dither() const { return dither_; }

    // What Save wrote.
    struct TSaved {
        int Slots = 0;
        TCommitResult Commit;
    };
    // Writes every change at once, all or nothing, as ImportImages writes photos (the original
    // kept as NAME.orig); run makes the engine call. Engine failures propagate, changing
    // nothing here; a file that another program changed since it was opened raises
    // EFileChangedSinceRead and gets nothing written (Reload then puts the changes on it). The
    // one way changes reach the file.
    TSaved Save(const TRunner& run = RunHere);

    // PNG files of the pictures as they will be shown: every picture slot's as NN.png in
    // folder, or one slot's as path.
    void Export(const QString& folder, const TRunner& run = RunHere) const;
    void ExportSlot(int slot, const QString& path, const TRunner& run = RunHere) const;

    static void RunHere(const std::function<void()>& work) { work(); }

  signals:
    // A file was opened or closed: every slot is new.
    void Reset();
    void SlotChanged(int slot);
    // Undo, changes or the file's contents changed.
    void StateChanged();

  private:
    struct TSlot {
        IconTableEntry Entry;
        bool IsPicture = false;
        QImage FileShown;
        std::optional<TSlotChange> Change;
        QImage Shown;         // of Change, with dither_
        uint64_t Serial = 0;  // of Change: which one a save wrote
    };

    void Push(TUndoStep step, const std::vector<TShownPicture>& shown = {});
    void Put(int slot, std::optional<TSlotChange> change, const TShownPicture* shown = nullptr);
    bool Valid(int slot) const;

    QString path_;
    std::unique_ptr<TPictureFile> file_;
    std::vector<TSlot> slots_;
    std::vector<TUndoStep> undo_;
    std::vector<TUndoStep> redo_;
    TDither dither_ = TDither::FloydSteinberg;
    uint64_t serial_ = 0;
};

}  // namespace kalvoro
