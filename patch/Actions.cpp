#include "patch/Actions.h"

#include <filesystem>
#include <system_error>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Stream.h"
#include "firmware/Identify.h"
#include "patch/Patched.h"

namespace kalvoro {

TIdentification Identify(const TPath& path) {
    TIdentification result;
    result.Index = Analyze(path);
    // A file patched by the language method has lost its signature; its icon table still tells
    // which version it was.
    if (result.Index < 0)
        result.PatchedAs = RecognizeByIconTable(path);
    return result;
}

TFirmwareDecision DecideFirmware(const TPath& path, const TFirmwareChoice& choice) {
    TFirmwareDecision decision;
    if (choice.Chosen < 0 && !choice.FoundIfNone)
        return decision;
    // One open for both checks (the «Анализ» button's Identify keeps one open per profile).
    TFileStream file(path.String(), TOpenMode::ReadOnly);
    if (choice.Method == TPatchMethod::Languages)
        RefuseRemovedLanguages(file, path, choice.Chosen);
    decision.Found = AnalyzeStream(file);
    if (choice.Chosen < 0) {
        decision.Version = decision.Found;
        decision.Result = decision.Found < 0 ? TConfirmResult::Unknown : TConfirmResult::Match;
        return decision;
    }
    decision.Version = choice.Chosen;
    decision.Result = decision.Found == choice.Chosen ? TConfirmResult::Match
                      : choice.Forced                 ? TConfirmResult::Forced
                                                      : TConfirmResult::Mismatch;
    return decision;
}

namespace {

// The identification the patch was confirmed on must still hold for the copy taken under the
// exclusive open.
void CheckStillIdentified(TStream& image, const TPath& path, int identified) {
    if (AnalyzeStream(image) != identified)
        throw EFileChangedError(path.String());
}

}  // namespace

TPatchResult PatchFile(const TPath& path, TPatchMethod method, const TFirmwareDecision& decision,
                       const TIconParams& P, const TPatchOptions& options) {
    const TOffsetsStruct S = DerivedFirmware(decision.Version);
    TPatchResult result;
    const auto patch = [&](TMemoryStream& image) {
        CheckStillIdentified(image, path, decision.Found);
        if (method == TPatchMethod::Languages)
            RefuseRemovedLanguages(image, path, S);
        result.Count = ApplyPatch(image, method, S, P, &result.Edits);
    };
    if (options.DryRun) {
        // The same edits on a private copy, which is then dropped.
        TFileStream file(path.String(), TOpenMode::ReadOnly);
        TMemoryStream image(file);
        patch(image);
    } else {
        result.Commit = EditFileAtomically(path.String(), patch, options.Commit);
    }
    return result;
}

TRestoreResult RestoreOriginal(const TPath& path, bool force, const TCommitOptions& options) {
    TRestoreResult result;
    result.BackupFile = BackupPathOf(path.String());
    std::error_code error;
    const std::u8string backup(result.BackupFile.begin(), result.BackupFile.end());
    if (!std::filesystem::exists(std::filesystem::path(backup), error))
        return result;
    // Leaves the commit before anything is written.
    struct TNotOriginal {};
    try {
        result.Commit = RestoreBackup(
            path.String(),
            [&](TMemoryStream& copy) {
                result.Version = AnalyzeStream(copy);
                if (result.Version < 0 && !force)
                    throw TNotOriginal{};
            },
            options);
    } catch (const TNotOriginal&) {
        result.Outcome = TRestoreOutcome::NotOriginal;
        return result;
    }
    result.Outcome = TRestoreOutcome::Restored;
    return result;
}

}  // namespace kalvoro
