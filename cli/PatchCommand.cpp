// patch languages, patch upper.

#include <string>

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/WriteOptions.h"
#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "patch/Actions.h"
#include "patch/IconParams.h"
#include "texts/Messages.h"

namespace kalvoro::cli {

namespace {

// CLI11 takes an empty string from a validator as acceptance and any other text as the error to
// show. The lambda keeps `separators` as a view, so the characters behind it must outlive the
// option; both calls below pass string literals.
CLI::Validator PairValidator(std::string_view separators, std::string form) {
    return CLI::Validator(
        [separators, form](std::string& text) -> std::string {
            if (ParseParamPair(text, separators))
                return {};
            return "\"" + text + "\" is not " + form + " with two decimal integers from 1 to 128";
        },
        "");
}

// Serves both patch commands; `method_` picks the patch, the messages and the value handed to
// DecideFirmware. The version is settled and refusals are made before PatchFile is called.
class TPatchCommand final : public TFileCommand {
  public:
    explicit TPatchCommand(TPatchMethod method) : method_(method) {}

    void Define(CLI::App& command) override {
        DefineFile(command, "The firmware image, changed in place (or only read, with --output)");
        DefineFirmware(command, "The version the file is (" + FirmwareNames() +
                                    ", or 0-3); by default the one identification finds");
        command.add_flag("--force", force_,
                         "Patch although identification does not find the --firmware version");
        // capture_default_str records the text `size_` holds at this moment as the default in the
        // help, so the member needs its initial value before Define runs.
        AddOption(command, "--size", size_, "Picture width and height, 1-128 each", "WxH",
                  PairValidator("xX", "WxH"))
            ->capture_default_str();
        AddOption(command, "--pos", pos_, "Screen position of the picture, 1-128 each", "X,Y",
                  PairValidator(",", "X,Y"))
            ->capture_default_str();
        command.add_flag("--dry-run", dryRun_,
                         "List the edits the patch would make and change nothing");
        AddWriteOptions(command, write_);
    }

    int Run(std::ostream& out, std::ostream& err) override {
        // Dereferencing is sound because the validators in Define ran the same parser. The
        // separators must match the ones given there, and the defaults, which no validator checks,
        // must parse as well.
        const auto size = *ParseParamPair(size_, "xX");
        const auto pos = *ParseParamPair(pos_, ",");
        const TIconParams params = MakeIconParams(size.first, size.second, pos.first, pos.second);
        const TPath path = Path();

        const TFirmwareDecision decision = DecideFirmware(path, {Named(), true, force_, method_});
        // Has to come before the mismatch test, whose message indexes KnownFirmwares with the
        // decided version.
        if (decision.Result == TConfirmResult::Unknown) {
            err << msg::UnknownFirmware << "\n"
                << "Name the version with --firmware NAME and add --force to patch this file "
                   "anyway.\n";
            return ExitRefused;
        }
        // The window would ask; here --force is the answer given beforehand.
        if (!decision.GoOn()) {
            // `Found` may be -1 here, so it goes through IdentifiedAs, which has words for that,
            // and not straight into KnownFirmwares.
            err << msg::FirmwareMismatch << "\n"
                << "The file identifies as " << IdentifiedAs(decision.Found) << ", not "
                << KnownFirmwares[decision.Version].Name << "; add --force to patch it anyway.\n";
            return ExitRefused;
        }

        // A dry run takes the same path up to here, so it is refused with the same exit codes as a
        // real patch.
        const TPatchResult result = PatchFile(path, method_, decision, params,
                                              {.DryRun = dryRun_, .Commit = write_.Commit()});
        const bool languages = method_ == TPatchMethod::Languages;
        if (dryRun_) {
            out << "Dry run, nothing is changed: the " << (languages ? "language" : "upper-memory")
                << " patch for " << KnownFirmwares[decision.Version].Name
                << " would make these edits:\n";
            for (const auto& edit : result.Edits) {
                out << msg::Hex(edit.first) << "-" << msg::Hex(edit.last) << "  " << edit.what
                    << "\n";
            }
        } else {
            out << (languages ? msg::LanguagePatchDone(result.Count) : msg::UpperPatchDone) << "\n";
            ReportCommit(result.Commit, out, err);
        }
        return ExitOk;
    }

  private:
    TPatchMethod method_;
    bool force_ = false;
    // Kept in the form a user types, so that one parser reads both: a width and height of 60 would
    // give "60x60".
    std::string size_ = std::to_string(DefaultSizeX) + "x" + std::to_string(DefaultSizeY);
    std::string pos_ = std::to_string(DefaultCoordX) + "," + std::to_string(DefaultCoordY);
    bool dryRun_ = false;
    TWriteOptions write_;
};

}  // namespace

std::unique_ptr<TCommand> MakeLanguagesPatchCommand() {
    return std::make_unique<TPatchCommand>(TPatchMethod::Languages);
}
std::unique_ptr<TCommand> MakeUpperPatchCommand() {
    return std::make_unique<TPatchCommand>(TPatchMethod::UpperMemory);
}

}  // namespace kalvoro::cli
