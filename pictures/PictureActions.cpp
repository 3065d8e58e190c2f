#include "pictures/PictureActions.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "file/Errors.h"
#include "file/Stream.h"
#include "texts/Messages.h"

namespace kalvoro {

namespace {

// The version settled and, when it is known, the file opened into stream and its table read.
TPictureTable ReadPictureTable(const TPath& path, int named, std::optional<TFileStream>& stream) {
    TPictureTable result;
    result.Firmware = ResolvePictureFirmware(path, named);
    if (result.Firmware.Index < 0)
        return result;
    result.S = DerivedFirmware(result.Firmware.Index);
    stream.emplace(path.String(), TOpenMode::ReadOnly);
    result.Table = ReadIconTable(*stream, result.S.IconTable);
    result.FileSize = stream->Size();
    return result;
}

// Creates the folder and any missing parents; returns the ones it created, deepest first.
std::vector<std::filesystem::path> CreateFolder(const TPath& dir) {
    const std::u8string u8(dir.String().begin(), dir.String().end());
    std::vector<std::filesystem::path> created;
    std::error_code error;
    for (std::filesystem::path p = std::filesystem::path(u8).lexically_normal();
         !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
        created.push_back(p);
        if (p == p.parent_path())
            break;
    }
    std::filesystem::create_directories(std::filesystem::path(u8), error);
    if (error)
        throw EFileError("Cannot create folder \"" + dir.Shown() + "\". " +
                         TrimSystemText(error.message()));
    return created;
}

// Removes the folders an export created when they stayed empty.
void RemoveEmpty(const std::vector<std::filesystem::path>& created) {
    std::error_code ignored;
    for (const auto& p : created) {
        if (std::filesystem::is_empty(p, ignored))
            std::filesystem::remove(p, ignored);
    }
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
    file.Pictures.resize(t.Table.size());
    for (std::size_t i = 0; i < t.Table.size(); ++i) {
        if (IsPictureSlot(t.Table[i], t.FileSize))
            file.Pictures[i] = ReadSlotPicture(*stream, t.Table[i]);
    }
    if (PictureSlots(t.Table, t.FileSize).empty())
        throw EPicturesRefused(msg::NoPictureSlots(path.Shown(), t.S.Name));
    return file;
}

std::string PictureFileName(int slot) {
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
        const bool picture = IsPictureSlot(t.Table[std::size_t(slot - 1)], t.FileSize);
        (picture ? readable : result.Skipped).push_back(slot);
    }
    if (readable.empty())
        return result;
    const auto created = CreateFolder(dir);
    try {
        for (int slot : readable) {
            const TPath file = dir.Child(PictureFileName(slot));
            SavePicturePng(ReadSlotPicture(*stream, t.Table[std::size_t(slot - 1)]),
                           file.Shown());
            result.Written.push_back(slot);
            written(file);
        }
    } catch (...) {
        RemoveEmpty(created);
        throw;
    }
    return result;
}

TImportResult ImportImages(const TImportRequest& request) {
    TImportResult result;
    result.Plan.Problem = ImportRangeProblem(request.FirstSlot, request.Images.size());
    if (result.Plan.Problem != TImportProblem::None) {
        result.Outcome = TImportOutcome::BadRange;
        return result;
    }
    std::optional<TFileStream> stream;
    const TPictureTable table = ReadPictureTable(request.File, request.Named, stream);
    result.Firmware = table.Firmware;
    if (result.Firmware.Index < 0) {
        result.Outcome = TImportOutcome::UnknownVersion;
        return result;
    }
    result.S = table.S;
    result.Plan =
        PlanPictureImport(*stream, result.S.IconTable, request.FirstSlot, request.Images.size());
    stream.reset();  // the commit opens the file again, exclusively
    if (result.Plan.Problem == TImportProblem::NotPictures) {
        result.Outcome = TImportOutcome::NotPictures;
        result.PictureSlots = PictureSlots(table.Table, table.FileSize);
        return result;
    }

    std::vector<TPictureRequest> loads;
    for (std::size_t i = 0; i < request.Images.size(); ++i) {
        const IconTableEntry& entry = result.Plan.Slots[i].Entry;
        loads.push_back({request.Images[i].Shown(), entry.Width, entry.Height, {}});
    }
    std::vector<TPicture> pictures;
    for (TLoadedPicture& loaded : LoadPictures(loads, request.Fit)) {
        if (!loaded.Error.empty())
            result.ImageErrors.push_back(std::move(loaded.Error));
        pictures.push_back(std::move(loaded.Picture));
    }
    if (!result.ImageErrors.empty()) {
        result.Outcome = TImportOutcome::ImageErrors;
        return result;
    }
    if (!request.DryRun) {
        std::vector<int> slots;
        for (const TImportSlot& slot : result.Plan.Slots)
            slots.push_back(slot.Slot);
        result.Commit = ImportPicturesIntoFile(request.File, result.S.IconTable, slots, pictures,
                                               request.Dither, request.Commit);
    }
    return result;
}

}  // namespace kalvoro
