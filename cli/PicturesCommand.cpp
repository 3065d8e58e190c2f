// pictures list, pictures export, pictures import: the user's own caller pictures in a patched
// file.

#include <cstdio>
#include <string>
#include <vector>

#include "base/ShownName.h"
#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/WriteOptions.h"
#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "pictures/PictureActions.h"
#include "pictures/Pictures.h"
#include "pictures/ReadFormats.h"
#include "texts/Messages.h"

namespace kalvoro::cli {

namespace {

// Which option or step changes the outcome when the chosen slots are not pictures.
std::string NotPicturesHint(const std::vector<int>& pictureSlots, const char* option) {
    // An empty list means that no slot of the table holds a picture, so another slot number would
    // not help and the advice is to patch or to name the version. Otherwise the usable slots are
    // listed, after "slot" for one and "slots" for several, with `option` as the way to choose:
    // --slots for export, --first for import.
    if (pictureSlots.empty()) {
        return std::string(msg::MayNotBePatched) +
               ": patch it first (kalvoro-cli patch languages or patch upper), or name its "
               "version with --firmware NAME.";
    }
    return std::string("Its 16-bit pictures are in slot") +
           (pictureSlots.size() == 1 ? " " : "s ") + FormatSlotList(pictureSlots) +
           "; choose among them with " + option + ".";
}

// The switch has no default, so a compiler that checks enum switches can report a new source that
// is not handled. Unknown leaves the switch and shares the final return.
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

// Starts a sentence, hence the capital. Callers that add a verb must choose it by the same size
// test, or "Slot" and "hold" could meet.
std::string SlotsText(const std::vector<int>& slots) {
    return (slots.size() == 1 ? "Slot " : "Slots ") + FormatSlotList(slots);
}

// Zero takes the plural: 0 and 2 give "s", 1 gives nothing.
const char* Plural(std::size_t n) {
    return n == 1 ? "" : "s";
}

// FILE and --firmware, which every picture command takes.
class TPicturesCommand : public TFileCommand {
  protected:
    void DefineFileAndFirmware(CLI::App& command, const std::string& fileHelp) {
        DefineFile(command, fileHelp);
        DefineFirmware(command,
                       "The version the file is; by default the one identification finds, or "
                       "the one its icon table shows");
    }

    // The refusal when the version is not known.
    int RefuseUnknown(std::ostream& err) const {
        err << msg::PictureVersionUnknown(file_) << "\n"
            << "Name the version with --firmware NAME.\n";
        return ExitRefused;
    }
};

class TPicturesListCommand final : public TPicturesCommand {
  public:
    void Define(CLI::App& command) override {
        DefineFileAndFirmware(command, "The firmware image");
    }

    int Run(std::ostream& out, std::ostream& err) override {
        const TPictureTable t = ListPictures(Path(), Named());
        // Tested before anything is read from `t.S`, which describes a version only when one was
        // found.
        if (t.Firmware.Index < 0)
            return RefuseUnknown(err);
        out << ShownName(file_) << ": " << t.S.Name << " (" << HowFound(t.Firmware.Source)
            << "), icon table at " << msg::Hex(t.S.IconTable, 8) << "\n";
        out << "Slot     X     Y  Width Height DataSize Format DataAddr   Picture\n";
        // The table is indexed from 0 while slots are numbered from 1, so entry 0 is printed as
        // slot 1.
        for (std::size_t i = 0; i < t.Table.size(); ++i) {
            const IconTableEntry& e = t.Table[i];
            char line[128];
            // The column widths must stay in step with the header line above. A row at these
            // widths takes 62 characters with its line feed, well inside the buffer. The braces in
            // unsigned{...} refuse a narrowing conversion at compile time, so each argument has
            // the type that %u and %X expect.
            std::snprintf(line, sizeof line, "%4zu %5u %5u %6u %6u %8u 0x%04X 0x%08X %s\n", i + 1,
                          unsigned{e.X}, unsigned{e.Y}, unsigned{e.Width}, unsigned{e.Height},
                          unsigned{e.DataSize}, unsigned{e.Format},
                          static_cast<unsigned>(e.DataAddr),
                          IsPictureSlot(e, t.FileSize) ? "yes" : "no");
            out << line;
        }
        return ExitOk;
    }
};

class TPicturesExportCommand final : public TPicturesCommand {
  public:
    void Define(CLI::App& command) override {
        DefineFileAndFirmware(command, "The firmware image");
        AddArgument(command, "DIR", dir_, "The folder for the PNG files; created when missing");
        // The parser's own explanation becomes the error text. It must not be empty on failure,
        // since CLI11 would read an empty string as acceptance.
        AddOption(command, "--slots", slots_, "The slots to export, such as 1-5,9; by default all",
                  "LIST",
                  CLI::Validator(
                      [](std::string& text) -> std::string {
                          std::string why;
                          return ParseSlotList(text, &why) ? std::string() : why;
                      },
                      ""));
    }

    // Success needs at least one written picture. If some slots were written and others skipped,
    // the skipped ones are named on `err` and the exit code is still ExitOk; if nothing was
    // written, the command is refused.
    int Run(std::ostream& out, std::ostream& err) override {
        std::vector<int> slots;
        // An empty text means that --slots was not given, and the list becomes 1 to
        // IconTableEntries inclusive.
        if (slots_.empty()) {
            for (int s = 1; s <= IconTableEntries; ++s)
                slots.push_back(s);
        } else {
            // The validator in Define has already accepted this text with the same parser, so
            // there is a value to take and no reason to ask for.
            slots = *ParseSlotList(slots_, nullptr);
        }
        // The callback prints file names while ExportPictures is still running, so names already
        // printed stay on `out` if a later step throws.
        const TExportResult result =
            ExportPictures(Path(), Named(), slots, TPath(dir_),
                           [&](const TPath& file) { out << ShownName(file.Shown()) << "\n"; });
        const TPictureTable& t = result.Table;
        if (t.Firmware.Index < 0)
            return RefuseUnknown(err);
        if (result.Written.empty()) {
            // The hint is built from the whole table, not from the requested slots, so it can
            // point to pictures the user did not ask for.
            err << SlotsText(result.Skipped) << " of " << ShownName(file_) << " (as " << t.S.Name
                << (result.Skipped.size() == 1 ? ") holds" : ") hold")
                << " no 16-bit picture this tool can read.\n"
                << NotPicturesHint(PictureSlots(t.Table, t.FileSize), "--slots") << "\n";
            return ExitRefused;
        }
        if (!result.Skipped.empty())
            err << SlotsText(result.Skipped)
                << " skipped: not 16-bit pictures this tool can read.\n";
        return ExitOk;
    }

  private:
    std::string dir_;
    std::string slots_;
};

class TPicturesImportCommand final : public TPicturesCommand {
  public:
    void Define(CLI::App& command) override {
        DefineFileAndFirmware(command,
                              "The firmware image, changed in place (or only read, with --output)");
        AddArgument(command, "IMAGE", images_, ReadFormatNames("or") + " files");
        AddOption(command, "--first", first_, "The slot the first image goes to", "K",
                  CLI::Range(1, IconTableEntries))
            ->capture_default_str();
        AddOption(command, "--fit", fit_,
                  "crop: fill the slot and cut the overflow evenly; pad: fit inside on black; "
                  "stretch: fill the slot, ignoring the proportions",
                  "MODE", CLI::IsMember({"crop", "pad", "stretch"}))
            ->capture_default_str();
        AddOption(command, "--dither", dither_,
                  "How colours are brought to the slots' 16 bits: fs (Floyd-Steinberg error "
                  "diffusion), ordered (a fixed pattern) or none (the nearest colour)",
                  "MODE", CLI::IsMember({"fs", "ordered", "none"}))
            ->capture_default_str();
        command.add_flag("--dry-run", dryRun_,
                         "Say which image goes to which slot, and change nothing");
        AddWriteOptions(command, write_);
    }

    int Run(std::ostream& out, std::ostream& err) override {
        TImportRequest request;
        request.File = Path();
        request.Named = Named();
        for (const std::string& image : images_)
            request.Images.emplace_back(image);
        request.FirstSlot = first_;
        request.Fit = fit_ == "pad" ? TFit::Pad : fit_ == "stretch" ? TFit::Stretch : TFit::Crop;
        request.Dither = dither_ == "ordered" ? TDither::Ordered
                         : dither_ == "none"  ? TDither::None
                                              : TDither::FloydSteinberg;
        request.DryRun = dryRun_;
        request.Commit = write_.Commit();
        const TImportResult result = ImportImages(request);
        const std::size_t n = images_.size();
        switch (result.Outcome) {
            case TImportOutcome::BadRange:
                return RefuseRange(result.Plan.Problem, err);
            case TImportOutcome::UnknownVersion:
                return RefuseUnknown(err);
            case TImportOutcome::NotPictures:
                err << SlotsText(result.Plan.BadSlots) << " of " << ShownName(file_) << " (as "
                    << result.S.Name
                    << (result.Plan.BadSlots.size() == 1 ? ") is not a writable 16-bit picture"
                                                         : ") are not writable 16-bit pictures")
                    << "; nothing was written.\n"
                    << NotPicturesHint(result.PictureSlots, "--first") << "\n";
                return ExitRefused;
            case TImportOutcome::Stopped:  // never asked for here
            case TImportOutcome::ImageErrors:
                for (const TMessage& message : result.ImageErrors)
                    err << message << "\n";
                err << "Nothing was written to " << ShownName(file_) << ".\n";
                return ExitFileError;
            case TImportOutcome::Done:
                break;
        }
        for (const TMessage& warning : result.ImageWarnings)
            err << "Warning: " << warning << ".\n";
        if (dryRun_) {
            out << "Dry run, nothing is changed: " << n << " image" << Plural(n)
                << " would go into " << ShownName(file_) << " (" << result.S.Name << ", "
                << HowFound(result.Firmware.Source) << "):\n";
        }
        for (std::size_t i = 0; i < n; ++i) {
            const TImportSlot& slot = result.Plan.Slots[i];
            out << ShownName(images_[i]) << " -> slot " << SlotLabel(slot.Slot) << " at "
                << msg::Hex(slot.Entry.DataAddr, 8) << ", " << SizeText(slot.Entry) << "\n";
        }
        if (!dryRun_) {
            out << n << " picture" << Plural(n) << " written to "
                << ShownName(write_.output.empty() ? file_ : write_.output) << ".\n";
            ReportCommit(result.Commit, out, err);
        }
        return ExitOk;
    }

  private:
    int RefuseRange(TImportProblem problem, std::ostream& err) const {
        if (problem == TImportProblem::BadFirstSlot) {
            err << "There is no slot " << first_ << ": the slots are 1-" << IconTableEntries
                << ".\n";
        } else {
            // Both ends count, hence the + 1: in a table of 10 entries, first slot 8 leaves 10 - 8
            // + 1 = 3 slots.
            const int room = IconTableEntries - first_ + 1;
            err << images_.size() << " images do not fit into slots " << first_ << "-"
                << IconTableEntries << " (" << room << " slots); give fewer images or a lower "
                << "--first.\n";
        }
        return ExitUsage;
    }

    std::vector<std::string> images_;
    int first_ = 1;
    // This default and the one for dithering must be among the words Define allows, as validators
    // look at given values and not at defaults.
    std::string fit_ = "crop";
    std::string dither_ = "fs";
    bool dryRun_ = false;
    TWriteOptions write_;
};

}  // namespace

std::unique_ptr<TCommand> MakePicturesListCommand() {
    return std::make_unique<TPicturesListCommand>();
}
std::unique_ptr<TCommand> MakePicturesExportCommand() {
    return std::make_unique<TPicturesExportCommand>();
}
std::unique_ptr<TCommand> MakePicturesImportCommand() {
    return std::make_unique<TPicturesImportCommand>();
}

}  // namespace kalvoro::cli
