/*
 * Holds the open file's picture slots, the unsaved changes laid over them and the undo and redo
 * stacks. New edits enter through SetChanges or Refitted and go to Push, which notes what the
 * slots held before, then to Put, which renders a slot and signals it. Undo and Redo replay
 * recorded states straight through Put, so they make no new steps. Save hands the changes to the
 * engine and, once that succeeds, turns them into the file's own state. Slots count from 1, the
 * vectors from 0.
 */
#include "ui/PicturesModel.h"

#include <algorithm>
#include <utility>

#include "file/Path.h"
#include "pictures/decoders/QtPicture.h"
#include "ui/LocalPath.h"

namespace kalvoro {

// Steps with CropSlot 0, such as fit changes and loaded batches, do not merge. A drag on slot 3
// that goes from view A to B and then from B to C ends as one step from A to C, so a single undo
// brings back A.
bool TUndoStep::MergeWith(const TUndoStep& next) {
    if (CropSlot == 0 || next.CropSlot != CropSlot || next.Gesture != Gesture ||
        Edits.size() != 1 || next.Edits.size() != 1) {
        return false;
    }
    Edits.front().After = next.Edits.front().After;
    return true;
}

TPicturesModel::TPicturesModel(QObject* parent) : QObject(parent) {}

// serial_ is not reset with the slots, so no serial is given twice, even across files. The signals
// come last because their handlers read the new state back from here.
void TPicturesModel::Open(const QString& path, TPictureFile file) {
    path_ = path;
    file_ = std::make_unique<TPictureFile>(std::move(file));
    slots_.assign(std::size_t(IconTableEntries), TSlot{});
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        TSlot& s = slots_[i];
        s.Entry = file_->Table.Table[i];
        s.IsPicture = file_->Pictures[i].has_value();
        // The file's own pixels are RGB565 already: shown as they are.
        s.FileShown = s.IsPicture ? ToImage(*file_->Pictures[i]) : QImage();
    }
    undo_.clear();
    redo_.clear();
    emit Reset();
    emit StateChanged();
}

int TPicturesModel::Reload(TPictureFile file) {
    std::vector<std::pair<int, TSlotChange>> kept;
    int dropped = 0;
    for (int slot = 1; slot <= static_cast<int>(slots_.size()); ++slot) {
        TSlot& s = slots_[std::size_t(slot - 1)];
        if (!s.Change)
            continue;
        const IconTableEntry& now = file.Table.Table[std::size_t(slot - 1)];
        // Compared with the entry read earlier, so this must run before Open replaces the slots. A
        // change fitted to 96x64 is kept only while its slot is still 96x64.
        if (file.Pictures[std::size_t(slot - 1)] && now.Width == s.Entry.Width &&
            now.Height == s.Entry.Height) {
            kept.emplace_back(slot, std::move(*s.Change));
        } else {
            ++dropped;
        }
    }
    Open(path_, std::move(file));
    // Put and not Push: bringing the changes back is no step to undo.
    for (auto& [slot, change] : kept)
        Put(slot, std::move(change));
    emit StateChanged();
    return dropped;
}

void TPicturesModel::Close() {
    path_.clear();
    file_.reset();
    slots_.clear();
    undo_.clear();
    redo_.clear();
    emit Reset();
    emit StateChanged();
}

bool TPicturesModel::Valid(int slot) const {
    return file_ && slot >= 1 && slot <= IconTableEntries;
}

bool TPicturesModel::IsPicture(int slot) const {
    return Valid(slot) && slots_[std::size_t(slot - 1)].IsPicture;
}

TSlotStatus TPicturesModel::Status(int slot) const {
    if (!IsOpen()) {
        return {};
    }
    const TPictureTable& table = file_->Table;
    return SlotStatus(table.Table, table.FileSize, table.S, slot);
}

IconTableEntry TPicturesModel::Entry(int slot) const {
    return Valid(slot) ? slots_[std::size_t(slot - 1)].Entry : IconTableEntry{};
}

const std::optional<TSlotChange>& TPicturesModel::Change(int slot) const {
    // Lets a slot that does not exist answer by reference too. Otherwise the reference points into
    // slots_, and the next Put or Open alters what it shows.
    static const std::optional<TSlotChange> none;
    return Valid(slot) ? slots_[std::size_t(slot - 1)].Change : none;
}

QImage TPicturesModel::Shown(int slot) const {
    if (!Valid(slot)) {
        return {};
    }
    const TSlot& s = slots_[std::size_t(slot - 1)];
    return s.Change ? s.Shown : s.FileShown;
}

std::optional<TPicture> TPicturesModel::Written(int slot) const {
    if (!IsPicture(slot)) {
        return std::nullopt;
    }
    const auto& change = slots_[std::size_t(slot - 1)].Change;
    return change ? AsWritten(change->Picture, dither_) : *file_->Pictures[std::size_t(slot - 1)];
}

// A ready image is used only if made with the dithering in force now; after a switch during
// loading it is rendered here. Callers send StateChanged themselves, once for a whole step.
void TPicturesModel::Put(int slot, std::optional<TSlotChange> change, const TShownPicture* shown) {
    TSlot& s = slots_[std::size_t(slot - 1)];
    s.Change = std::move(change);
    if (!s.Change)
        s.Shown = QImage();
    else if (shown != nullptr && shown->Dither == dither_ && !shown->Image.isNull())
        s.Shown = shown->Image;
    else
        s.Shown = ToImage(AsWritten(s.Change->Picture, dither_));
    // Raised even when a change is removed, so that Save can tell a later edit from the one it
    // wrote.
    s.Serial = ++serial_;
    emit SlotChanged(slot);
}

void TPicturesModel::Push(TUndoStep step, const std::vector<TShownPicture>& shown) {
    for (std::size_t i = 0; i < step.Edits.size(); ++i) {
        TUndoStep::TEdit& edit = step.Edits[i];
        // Taken just before the slot is replaced. If one step names slot 4 twice, the second
        // Before is the first After, which is why Undo walks the edits backwards.
        edit.Before = slots_[std::size_t(edit.Slot - 1)].Change;
        Put(edit.Slot, edit.After, i < shown.size() ? &shown[i] : nullptr);
    }
    redo_.clear();
    if (undo_.empty() || !undo_.back().MergeWith(step)) {
        undo_.push_back(std::move(step));
    }
    emit StateChanged();
}

void TPicturesModel::SetChanges(const std::vector<std::pair<int, TSlotChange>>& changes,
                                const std::vector<TShownPicture>& shown) {
    TUndoStep step;
    std::vector<TShownPicture> kept;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& [slot, change] = changes[i];
        if (IsPicture(slot)) {
            step.Edits.push_back({slot, std::nullopt, change});
            // Keeps images and edits aligned when a slot is skipped: with changes for slots 3, 4
            // and 5 and no picture in 4, kept holds the first and third image.
            kept.push_back(i < shown.size() ? shown[i] : TShownPicture{});
        }
    }
    if (!step.Edits.empty()) {
        Push(std::move(step), kept);
    }
}

void TPicturesModel::ClearSlot(int slot) {
    if (!IsPicture(slot)) {
        return;
    }
    const IconTableEntry& entry = slots_[std::size_t(slot - 1)].Entry;
    // Source stays empty, which marks the built-in picture and makes Refitted refuse a late refit
    // of the photo that was here.
    TSlotChange change;
    change.Picture = BuiltInPicture(entry.Width, entry.Height);
    SetChanges({{slot, std::move(change)}});
}

bool TPicturesModel::Refitted(int slot, const TSlotChange& change, bool cropEdit, int gesture) {
    const auto& current = Change(slot);
    // A refit comes back later, when the slot may have been undone, cleared or given another
    // photo. The photo's path decides, not its fit or view.
    if (!current || current->Source.isEmpty() || current->Source != change.Source) {
        return false;
    }
    TUndoStep step;
    step.Edits.push_back({slot, std::nullopt, change});
    step.CropSlot = cropEdit ? slot : 0;
    step.Gesture = gesture;
    Push(std::move(step));
    return true;
}

namespace {

std::vector<int> SlotsOf(const TUndoStep& step) {
    std::vector<int> changed;
    for (const TUndoStep::TEdit& edit : step.Edits) {
        changed.push_back(edit.Slot);
    }
    return changed;
}

}  // namespace

std::vector<int> TPicturesModel::Undo() {
    if (undo_.empty()) {
        return {};
    }
    TUndoStep step = std::move(undo_.back());
    undo_.pop_back();
    for (auto it = step.Edits.rbegin(); it != step.Edits.rend(); ++it) {
        Put(it->Slot, it->Before);
    }
    std::vector<int> changed = SlotsOf(step);
    redo_.push_back(std::move(step));
    emit StateChanged();
    return changed;
}

std::vector<int> TPicturesModel::Redo() {
    if (redo_.empty()) {
        return {};
    }
    TUndoStep step = std::move(redo_.back());
    redo_.pop_back();
    for (const TUndoStep::TEdit& edit : step.Edits) {
        Put(edit.Slot, edit.After);
    }
    std::vector<int> changed = SlotsOf(step);
    undo_.push_back(std::move(step));
    emit StateChanged();
    return changed;
}

void TPicturesModel::Discard() {
    for (int slot = 1; slot <= static_cast<int>(slots_.size()); ++slot) {
        if (slots_[std::size_t(slot - 1)].Change) {
            Put(slot, std::nullopt);
        }
    }
    undo_.clear();
    redo_.clear();
    emit StateChanged();
}

bool TPicturesModel::HasChanges() const {
    return ChangedCount() > 0;
}

int TPicturesModel::ChangedCount() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                          [](const TSlot& s) { return s.Change.has_value(); }));
}

// Dithers again from the pictures kept before the 16-bit colours, not from reduced ones. The
// changes themselves stay the same, so there is no new serial and no undo step.
void TPicturesModel::SetDither(TDither dither) {
    dither_ = dither;
    for (int slot = 1; slot <= static_cast<int>(slots_.size()); ++slot) {
        TSlot& s = slots_[std::size_t(slot - 1)];
        if (s.Change) {
            s.Shown = ToImage(AsWritten(s.Change->Picture, dither_));
            emit SlotChanged(slot);
        }
    }
}

TPicturesModel::TSaved TPicturesModel::Save(const TRunner& run) {
    TSaved saved;
    if (!HasChanges()) {
        return saved;
    }
    TImportRequest request;
    request.File = TPath(PathBytes(path_));
    // The version the pictures were fitted for, so that the table is looked for where it was.
    request.Named = file_->Table.Firmware.Index;
    request.Dither = dither_;
    // Nothing is written over what another program put there since the file was read.
    request.Unchanged = file_->Digest;
    std::vector<uint64_t> serials;
    for (int slot = 1; slot <= IconTableEntries; ++slot) {
        const TSlot& s = slots_[std::size_t(slot - 1)];
        if (s.Change) {
            request.Fitted.push_back({slot, s.Change->Picture});
            serials.push_back(s.Serial);
        }
    }
    TImportResult result;
    // The work refers to locals, so run must not return before it has ended. A failure leaves from
    // here, with the model still untouched.
    run([&] { result = ImportImages(request); });
    if (result.Outcome != TImportOutcome::Done) {
        throw EPictureTableChanged();
    }
    for (std::size_t i = 0; i < request.Fitted.size(); ++i) {
        const int slot = request.Fitted[i].Slot;
        TSlot& s = slots_[std::size_t(slot - 1)];
        // Uses the request's dithering, so this copy equals what was written. FileShown must be
        // set before Put removes the change, because SlotChanged makes the window ask for Shown.
        TPicture written = AsWritten(request.Fitted[i].Picture, request.Dither);
        s.FileShown = ToImage(written);
        file_->Pictures[std::size_t(slot - 1)] = std::move(written);
        // A change made while the save ran stays a change.
        if (s.Serial == serials[i]) {
            Put(slot, std::nullopt);
        }
    }
    // The next save compares the file with this digest; the old one would make our own save look
    // like another program's change.
    file_->Digest = result.Commit.Sha256;
    // In the old steps an empty Before means the file's picture, which is now a different one.
    undo_.clear();
    redo_.clear();
    saved.Slots = static_cast<int>(request.Fitted.size());
    saved.Commit = result.Commit;
    emit StateChanged();
    return saved;
}

void TPicturesModel::Export(const QString& folder, const TRunner& run) const {
    // Copies are gathered before run starts, so work on another thread does not read the model.
    std::vector<TSlotPicture> pictures;
    for (int slot = 1; slot <= IconTableEntries; ++slot) {
        if (auto picture = Written(slot)) {
            pictures.push_back({slot, std::move(*picture)});
        }
    }
    const TPath dir(PathBytes(folder));
    run([&] { ExportPictures(pictures, dir, {}); });
}

void TPicturesModel::ExportSlot(int slot, const QString& path, const TRunner& run) const {
    if (auto picture = Written(slot)) {
        const std::string file = PathBytes(path);
        run([&] { SavePicturePng(*picture, file); });
    }
}

}  // namespace kalvoro
