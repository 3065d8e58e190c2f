#include "cli/PicturesCommand.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/Cli.h"
#include "pictures/ImageCodec.h"
#include "firmware/uOffsets.h"
#include "file/Commit.h"
#include "file/Errors.h"
#include "texts/Messages.h"
#include "pictures/Pictures.h"
#include "file/Stream.h"

namespace kalvoro::cli {

namespace {

std::string TwoDigits(int slot) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", slot);
    return buffer;
}

const char* const kNameTheVersion = "Name the version with --firmware NAME.";

// Which option or step changes the outcome when the chosen slots are not pictures.
std::string NotPicturesHint(const std::vector<int>& pictureSlots, const char* option) {
    if (pictureSlots.empty()) {
        return "The file may not be patched yet: patch it first (kalvoro-cli patch languages or "
               "patch upper), or name its version with --firmware NAME.";
    }
    return std::string("Its 16-bit pictures are in slot") +
           (pictureSlots.size() == 1 ? " " : "s ") + FormatSlotList(pictureSlots) +
           "; choose among them with " + option + ".";
}

// The version for the picture commands, or nothing after printing the refusal.
std::optional<TPictureFirmware> Resolve(const std::string& file, const std::string& firmware,
                                        std::ostream& err) {
    const int named = firmware.empty() ? -1 : *ParseFirmwareName(firmware);
    const TPictureFirmware found = ResolvePictureFirmware(file, named);
    if (found.Index >= 0)
        return found;
    err << file
        << ": the version is not known: the file carries no version's signature, and no "
           "version's icon table points at 16-bit pictures in its freed region or upper memory.\n"
        << kNameTheVersion << "\n";
    return std::nullopt;
}

std::string HowFound(TVersionSource source) {
    switch (source) {
        case TVersionSource::Named:
            return "as named";
        case TVersionSource::Signature:
            return "identified by its signature";
        case TVersionSource::IconTable:
            return "recognised by its icon table";
        case TVersionSource::Unknown:
            break;
    }
    return "unknown";
}

std::string SizeText(const IconTableEntry& entry) {
    return std::to_string(entry.Width) + "x" + std::to_string(entry.Height) + ", " +
           std::to_string(entry.DataSize) + " bytes";
}

std::string SlotsText(const std::vector<int>& slots) {
    return (slots.size() == 1 ? "Slot " : "Slots ") + FormatSlotList(slots);
}

// Creates the folder and any missing parents; returns the ones it created, deepest first.
std::vector<std::filesystem::path> CreateFolder(const std::string& dir) {
    std::vector<std::filesystem::path> created;
    std::error_code error;
    for (std::filesystem::path p = std::filesystem::path(NativePath(dir)).lexically_normal();
         !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
        created.push_back(p);
        if (p == p.parent_path())
            break;
    }
    std::filesystem::create_directories(NativePath(dir), error);
    if (error)
        throw EFileError("Cannot create folder \"" + dir + "\". " +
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

TPicturesCommand::TPicturesCommand(CLI::App& app, const CLI::Validator& firmware) {
    auto* pictures = app.add_subcommand(
        "pictures", "List, export and import the caller pictures of a patched firmware image");
    pictures->require_subcommand(1);

    auto addCommon = [&](CLI::App& command, const std::string& fileHelp) {
        command.add_option("FILE", file_, fileHelp)->required()->type_name("");
        command
            .add_option("--firmware", firmware_,
                        "The version the file is; by default the one identification finds, or "
                        "the one its icon table shows")
            ->type_name("NAME")
            ->check(firmware);
    };

    list_ = pictures->add_subcommand("list", "One line per icon table entry 1-81");
    addCommon(*list_, "The firmware image");

    export_ =
        pictures->add_subcommand("export", "Write each 16-bit picture as DIR/NN.png (01 ... 81)");
    addCommon(*export_, "The firmware image");
    export_->add_option("DIR", dir_, "The folder for the PNG files; created when missing")
        ->required()
        ->type_name("");
    export_->add_option("--slots", slots_, "The slots to export, such as 1-5,9; by default all")
        ->type_name("LIST")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                std::string why;
                return ParseSlotList(text, &why) ? std::string() : why;
            },
            ""));

    import_ = pictures->add_subcommand(
        "import", "Put images into the slots from --first on, in order; all or nothing");
    addCommon(*import_, "The firmware image, changed in place");
    import_->add_option("IMAGE", images_, "PNG, JPEG, BMP, GIF, WebP or TIFF files")
        ->required()
        ->type_name("");
    import_->add_option("--first", first_, "The slot the first image goes to")
        ->type_name("K")
        ->check(CLI::Range(1, IconTableEntries))
        ->capture_default_str();
    import_
        ->add_option("--fit", fit_,
                     "crop: fill the slot and cut the overflow evenly; pad: fit inside on "
                     "black; stretch")
        ->type_name("MODE")
        ->check(CLI::IsMember({"crop", "pad", "stretch"}))
        ->capture_default_str();
    import_
        ->add_option("--dither", dither_,
                     "How colours are brought to the slots' 16 bits: fs (Floyd-Steinberg error "
                     "diffusion), ordered (a fixed pattern) or none (the nearest colour)")
        ->type_name("MODE")
        ->check(CLI::IsMember({"fs", "ordered", "none"}))
        ->capture_default_str();
    import_->add_flag("--dry-run", dryRun_,
                      "Say which image goes to which slot, and change nothing");
}

bool TPicturesCommand::Parsed() const {
    return list_->parsed() || export_->parsed() || import_->parsed();
}

int TPicturesCommand::Run(std::ostream& out, std::ostream& err) const {
    if (list_->parsed())
        return List(out, err);
    if (export_->parsed())
        return Export(out, err);
    return Import(out, err);
}

int TPicturesCommand::List(std::ostream& out, std::ostream& err) const {
    const auto firmware = Resolve(file_, firmware_, err);
    if (!firmware)
        return ExitRefused;
    const TOffsetsStruct S = DerivedFirmware(firmware->Index);
    TFileStream stream(file_, TOpenMode::ReadOnly);
    const TIconTable table = ReadIconTable(stream, S.IconTable);
    const int64_t size = stream.Size();

    out << file_ << ": " << S.Name << " (" << HowFound(firmware->Source) << "), icon table at "
        << msg::Hex(S.IconTable, 8) << "\n";
    out << "Slot     X     Y  Width Height DataSize Format DataAddr   Picture\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const IconTableEntry& e = table[i];
        char line[128];
        std::snprintf(line, sizeof line, "%4zu %5u %5u %6u %6u %8u 0x%04X 0x%08X %s\n", i + 1,
                      unsigned{e.X}, unsigned{e.Y}, unsigned{e.Width}, unsigned{e.Height},
                      unsigned{e.DataSize}, unsigned{e.Format}, static_cast<unsigned>(e.DataAddr),
                      IsPictureSlot(e, size) ? "yes" : "no");
        out << line;
    }
    return ExitOk;
}

int TPicturesCommand::Export(std::ostream& out, std::ostream& err) const {
    std::vector<int> slots;
    if (slots_.empty()) {
        for (int s = 1; s <= IconTableEntries; ++s)
            slots.push_back(s);
    } else {
        slots = *ParseSlotList(slots_, nullptr);
    }
    const auto firmware = Resolve(file_, firmware_, err);
    if (!firmware)
        return ExitRefused;
    const TOffsetsStruct S = DerivedFirmware(firmware->Index);
    TFileStream stream(file_, TOpenMode::ReadOnly);
    const TIconTable table = ReadIconTable(stream, S.IconTable);
    const int64_t size = stream.Size();

    std::vector<int> readable, skipped;
    for (int slot : slots)
        (IsPictureSlot(table[std::size_t(slot - 1)], size) ? readable : skipped).push_back(slot);
    if (readable.empty()) {
        err << SlotsText(skipped) << " of " << file_ << " (as " << S.Name
            << (skipped.size() == 1 ? ") holds" : ") hold")
            << " no 16-bit picture this tool can read.\n"
            << NotPicturesHint(PictureSlots(table, size), "--slots") << "\n";
        return ExitRefused;
    }

    const auto created = CreateFolder(dir_);
    try {
        for (int slot : readable) {
            const std::string path =
                (std::filesystem::path(NativePath(dir_)) / (TwoDigits(slot) + ".png")).string();
            SavePicturePng(ReadSlotPicture(stream, table[std::size_t(slot - 1)]), path);
            out << path << "\n";
        }
    } catch (...) {
        RemoveEmpty(created);
        throw;
    }
    if (!skipped.empty())
        err << SlotsText(skipped) << " skipped: not 16-bit pictures this tool can read.\n";
    return ExitOk;
}

int TPicturesCommand::Import(std::ostream& out, std::ostream& err) const {
    const std::size_t room = std::size_t(IconTableEntries - first_ + 1);
    if (images_.size() > room) {
        err << images_.size() << " images do not fit into slots " << first_ << "-"
            << IconTableEntries << " (" << room << " slots); give fewer images or a lower "
            << "--first.\n";
        return ExitUsage;
    }
    const auto firmware = Resolve(file_, firmware_, err);
    if (!firmware)
        return ExitRefused;
    const TOffsetsStruct S = DerivedFirmware(firmware->Index);
    TImportPlan plan;
    std::vector<int> pictureSlots;
    {
        TFileStream stream(file_, TOpenMode::ReadOnly);
        plan = PlanPictureImport(stream, S.IconTable, first_, images_.size());
        if (plan.Problem == TImportProblem::NotPictures)
            pictureSlots = PictureSlots(ReadIconTable(stream, S.IconTable), stream.Size());
    }
    if (plan.Problem == TImportProblem::NotPictures) {
        err << SlotsText(plan.BadSlots) << " of " << file_ << " (as " << S.Name
            << (plan.BadSlots.size() == 1 ? ") is not a writable 16-bit picture"
                                          : ") are not writable 16-bit pictures")
            << "; nothing was written.\n"
            << NotPicturesHint(pictureSlots, "--first") << "\n";
        return ExitRefused;
    }
    if (plan.Problem != TImportProblem::None) {
        err << "Slots " << first_ << "-" << IconTableEntries << " cannot take " << images_.size()
            << " images.\n";
        return ExitUsage;
    }

    const TFit fit = fit_ == "pad" ? TFit::Pad : fit_ == "stretch" ? TFit::Stretch : TFit::Crop;
    const TDither dither = dither_ == "ordered" ? TDither::Ordered
                           : dither_ == "none"  ? TDither::None
                                                : TDither::FloydSteinberg;
    std::vector<TPictureRequest> requests;
    for (std::size_t i = 0; i < images_.size(); ++i)
        requests.push_back({images_[i], plan.Slots[i].Entry.Width, plan.Slots[i].Entry.Height});
    std::vector<TPicture> pictures;
    bool failed = false;
    for (TLoadedPicture& loaded : LoadPictures(requests, fit)) {
        if (!loaded.Error.empty()) {
            err << loaded.Error << "\n";
            failed = true;
        }
        pictures.push_back(std::move(loaded.Picture));
    }
    if (failed) {
        err << "Nothing was written to " << file_ << ".\n";
        return ExitFileError;
    }

    auto printPlan = [&] {
        for (std::size_t i = 0; i < images_.size(); ++i) {
            const TImportSlot& slot = plan.Slots[i];
            out << images_[i] << " -> slot " << TwoDigits(slot.Slot) << " at "
                << msg::Hex(slot.Entry.DataAddr, 8) << ", " << SizeText(slot.Entry) << "\n";
        }
    };
    if (dryRun_) {
        out << "Dry run, nothing is changed: " << images_.size() << " image"
            << (images_.size() == 1 ? "" : "s") << " would go into " << file_ << " (" << S.Name
            << ", " << HowFound(firmware->Source) << "):\n";
        printPlan();
        return ExitOk;
    }
    EditFileAtomically(
        file_, [&](TMemoryStream& copy) { ImportPictures(copy, S.IconTable, first_, pictures, dither); });
    printPlan();
    out << images_.size() << " picture" << (images_.size() == 1 ? "" : "s") << " written to "
        << file_ << ".\n";
    return ExitOk;
}

std::string PatchedHint(const std::string& path) {
    const int index = RecognizeByIconTable(path);
    return index < 0 ? std::string() : " (patched " + KnownFirmwares[index].Name + "?)";
}

}  // namespace kalvoro::cli
