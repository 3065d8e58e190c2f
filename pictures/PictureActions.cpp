/*
 * Lists, reads, exports and imports the pictures of a patched file. Work on a file starts in
 * ReadPictureTable, which opens it, settles its version and reads the icon table; a version index
 * below 0 ends the work there. Export then reads the slots through that same open stream and saves
 * them as PNG files. Import plans its slots and loads the images to the slots' sizes, unless it
 * was handed fitted pictures, and gives everything to a single commit.
 */
#include "pictures/PictureActions.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "file/Errors.h"
#include "file/Stream.h"
#include "texts/Messages.h"

namespace kalvoro {

namespace {

// The file opened into stream, shared with other readers (only a writer is kept out), its
// version settled from that open and, when it is known, its table read.
TPictureTable ReadPictureTable(const TPath& path, int named, std::optional<TFileStream>& stream) {
    TPictureTable result;
    // The stream belongs to the caller and outlives this call, so slot pictures can be read later
    // through the same open that gave the table.
    stream.emplace(path.String(), TOpenMode::ReadShared);
    result.Firmware = ResolvePictureFirmware(*stream, named);
    // The table's address comes from the version, so without one there is nothing to read.
    if (result.Firmware.Index < 0)
        return result;
    result.S = DerivedFirmware(result.Firmware.Index);
    result.Table = ReadIconTable(*stream, result.S.IconTable);
    result.FileSize = stream->Size();
    return result;
}

// Creates the folder and any missing parents; returns the ones it created, deepest first.
std::vector<std::filesystem::path> CreateFolder(const TPath& dir) {
    const std::u8string u8(dir.String().begin(), dir.String().end());
    std::vector<std::filesystem::path> created;
    std::error_code error;
    // Climbs from the wanted folder to the first path that exists, noting the missing ones. For
    // a/b/c where only a exists, created becomes a/b/c, then a/b. It has to run before
    // create_directories, after which nothing would be missing.
    for (std::filesystem::path p = std::filesystem::path(u8).lexically_normal();
         !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
        created.push_back(p);
        // A root is its own parent; without this the loop would never end when the root itself
        // does not exist.
        if (p == p.parent_path())
            break;
    }
    std::filesystem::create_directories(std::filesystem::path(u8), error);
    if (error)
        throw EFileError(Msg("Pictures",
                             QT_TRANSLATE_NOOP("Pictures", "Cannot create folder \"%1\". %2"),
                             dir.Shown(), TrimSystemText(error.message())));
    return created;
}

// Removes the folders an export created when they stayed empty.
void RemoveEmpty(const std::vector<std::filesystem::path>& created) {
    std::error_code ignored;
    // The order matters: a parent is empty only once its child is gone. Errors are ignored here so
    // that the failure that led to the clean-up is the one the caller sees.
    for (const auto& p : created) {
        if (std::filesystem::is_empty(p, ignored))
            std::filesystem::remove(p, ignored);
    }
}

// Writes picture(i) as PictureFileName(slots[i]) in dir for each slot, in order. When there are
// none, nothing is created; when a write fails, the folders it created and left empty go again.
template <class PictureOf>
std::vector<int> WritePngs(const std::vector<int>& slots, const TPath& dir,
                           const std::function<void(const TPath&)>& written, PictureOf picture) {
    std::vector<int> done;
    if (slots.empty())
        return done;
    const auto created = CreateFolder(dir);
    try {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const TPath file = dir.Child(PictureFileName(slots[i]));
            SavePicturePng(picture(i), file.Shown());
            done.push_back(slots[i]);
            if (written)
                written(file);
        }
    } catch (...) {
        // Files saved before the failure stay, and so do the folders that hold them.
        RemoveEmpty(created);
        throw;
    }
    return done;
}

// The images loaded for their slots, telling loaded of each one finished and asking stopped
// before each one starts. Nothing when stopped said so before the last one started.
std::optional<std::vector<TLoadedPicture>> LoadForSlots(
    const std::vector<TPictureRequest>& loads, TFit fit,
    const std::function<void(std::size_t)>& loaded, const std::function<bool()>& stopped) {
    // With nobody to tell and nobody to ask, the watch and its lock are not needed.
    if (!loaded && !stopped)
        return LoadPictures(loads, fit);
    std::mutex told;  // one call of loaded at a time, the counts in order
    std::size_t done = 0;
    std::atomic<bool> stop{false};
    TLoadWatch watch;
    if (loaded)
        watch.Finished = [&] {
            // The count is raised and reported under the same lock. Were it raised outside, a
            // thread holding 3 could report before the one holding 2.
            const std::lock_guard lock(told);
            loaded(++done);
        };
    watch.Stopped = [&] {
        // A stop is latched: after one true answer stopped is not asked again, and each later
        // image is refused too. No lock is held here, so stopped must bear calls from several
        // loading threads at once.
        if (!stop && stopped && stopped())
            stop = true;
        return stop.load();
    };
    std::vector<TLoadedPicture> all = LoadPictures(loads, fit, watch);
    // The flag, not the loaded list, decides: after a stop the list may have gaps, so none of it
    // is handed on.
    if (stop)
        return std::nullopt;
    return all;
}

}  // namespace

TPictureTable ListPictures(const TPath& path, int named) {
    std::optional<TFileStream> stream;
    return ReadPictureTable(path, named, stream);
}

TPictureFile ReadPictureFile(const TPath& path) {
    TPictureFile file;
    std::optional<TFileStream> stream;
    file.Table = ReadPictureTable(path, -1, stream);
    const TPictureTable& t = file.Table;
    if (t.Firmware.Index < 0)
        throw EPicturesRefused(msg::PictureVersionUnknown(path.Shown()));
    // Index i is slot i + 1, and a slot without a picture stays nullopt, so positions never shift.
    file.Pictures.resize(t.Table.size());
    for (std::size_t i = 0; i < t.Table.size(); ++i) {
        if (IsPictureSlot(t.Table[i], t.FileSize))
            file.Pictures[i] = ReadSlotPicture(*stream, t.Table[i]);
    }
    // PictureSlots applies the same test as the loop above, so it is empty exactly when no entry
    // of Pictures was set.
    if (PictureSlots(t.Table, t.FileSize).empty())
        throw EPicturesRefused(msg::NoPictureSlots(path.Shown(), t.S.Name));
    // From the same open as the pictures: what a save later checks the file against.
    file.Digest = ContentsDigest(TMemoryStream(*stream));
    return file;
}

std::string PictureFileName(int slot) {
    // The two digits make the names sort in slot order: 09.png comes before 10.png.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d.png", slot);
    return buffer;
}

TExportResult ExportPictures(const TPath& path, int named, const std::vector<int>& slots,
                             const TPath& dir, const std::function<void(const TPath&)>& written) {
    TExportResult result;
    std::optional<TFileStream> stream;
    result.Table = ReadPictureTable(path, named, stream);
    const TPictureTable& t = result.Table;
    if (t.Firmware.Index < 0)
        return result;

    std::vector<int> readable;
    for (int slot : slots) {
        // The slot is used as an index without a check, so callers must pass numbers from 1 to 81,
        // as ParseSlotList returns them.
        const bool picture = IsPictureSlot(t.Table[std::size_t(slot - 1)], t.FileSize);
        (picture ? readable : result.Skipped).push_back(slot);
    }
    // Here i counts the readable slots, not those asked for. Each picture is read just before it
    // is saved, so only one is held at a time.
    result.Written = WritePngs(readable, dir, written, [&](std::size_t i) {
        return ReadSlotPicture(*stream, t.Table[std::size_t(readable[i] - 1)]);
    });
    return result;
}

std::vector<int> ExportPictures(const std::vector<TSlotPicture>& pictures, const TPath& dir,
                                const std::function<void(const TPath&)>& written) {
    std::vector<int> slots;
    for (const TSlotPicture& p : pictures)
        slots.push_back(p.Slot);
    // slots was filled in the order of pictures, so the same i fits both.
    return WritePngs(slots, dir, written, [&](std::size_t i) { return pictures[i].Picture; });
}

TImportResult ImportImages(const TImportRequest& request) {
    TImportResult result;
    // Fitted pictures win over Images: range check, plan and loading are all skipped, and
    // ImportPictures checks slots and sizes inside the commit instead.
    const bool fitted = !request.Fitted.empty();
    if (!fitted) {
        result.Plan.Problem = ImportRangeProblem(request.FirstSlot, request.Images.size());
        if (result.Plan.Problem != TImportProblem::None) {
            result.Outcome = TImportOutcome::BadRange;
            return result;
        }
    }
    std::optional<TFileStream> stream;
    const TPictureTable table = ReadPictureTable(request.File, request.Named, stream);
    result.Firmware = table.Firmware;
    if (result.Firmware.Index < 0) {
        result.Outcome = TImportOutcome::UnknownVersion;
        return result;
    }
    result.S = table.S;
    std::vector<int> slots;
    if (fitted) {
        for (const TSlotPicture& p : request.Fitted) {
            slots.push_back(p.Slot);
            result.Pictures.push_back(p.Picture);
        }
    } else {
        result.Plan = PlanPictureImport(*stream, result.S.IconTable, request.FirstSlot,
                                        request.Images.size());
    }
    stream.reset();  // the commit opens the file again, exclusively
    // For fitted pictures no plan was made and Problem is still None, so they pass this test.
    if (result.Plan.Problem == TImportProblem::NotPictures) {
        result.Outcome = TImportOutcome::NotPictures;
        result.PictureSlots = PictureSlots(table.Table, table.FileSize);
        return result;
    }

    if (!fitted) {
        std::vector<TPictureRequest> loads;
        for (std::size_t i = 0; i < request.Images.size(); ++i) {
            const TImportSlot& target = result.Plan.Slots[i];
            // The slot's own size is what the image is fitted to; WriteSlotPicture throws when the
            // two differ.
            loads.push_back(
                {request.Images[i].Shown(), target.Entry.Width, target.Entry.Height, {}});
            slots.push_back(target.Slot);
        }
        std::optional<std::vector<TLoadedPicture>> loadedAll =
            LoadForSlots(loads, request.Fit, request.Loaded, request.Stopped);
        if (!loadedAll) {
            result.Outcome = TImportOutcome::Stopped;
            return result;
        }
        // The loop does not end at the first error, so one run reports each image that failed.
        // Until the list is cleared below, failed images have an entry as well, which keeps
        // Pictures in step with slots.
        for (TLoadedPicture& loaded : *loadedAll) {
            if (!loaded.Error.IsEmpty())
                result.ImageErrors.push_back(std::move(loaded.Error));
            if (!loaded.Warning.IsEmpty())
                result.ImageWarnings.push_back(std::move(loaded.Warning));
            result.Pictures.push_back(std::move(loaded.Picture));
        }
        if (!result.ImageErrors.empty()) {
            result.Pictures.clear();
            result.Outcome = TImportOutcome::ImageErrors;
            return result;
        }
    }
    // Outcome still has its default, Done. A dry run ends here with the fitted pictures filled in
    // and Commit left as it was.
    if (!request.DryRun) {
        result.Commit =
            ImportPicturesIntoFile(request.File, result.S.IconTable, slots, result.Pictures,
                                   request.Dither, request.Commit, request.Unchanged);
    }
    return result;
}

}  // namespace kalvoro
