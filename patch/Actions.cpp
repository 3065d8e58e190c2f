#include "patch/Actions.h"

#include <filesystem>
#include <system_error>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Stream.h"
#include "firmware/Identify.h"
#include "patch/Patched.h"

namespace kalvoro {

// The signature has priority: PatchedAs is set only when no signature matched. Analyze has closed
// the file by the time it returns, so the icon table check can open it again.
TIdentification Identify(const TPath& path) {
    TIdentification result;
    result.Index = Analyze(path);
    // A file patched by the language method has lost its signature; its icon table still tells
    // which version it was.
    if (result.Index < 0)
        result.PatchedAs = RecognizeByIconTable(path);
    return result;
}

// Signature 2 without a table match gives an unpatched version 2; no signature but table 3 gives a
// patched version 3; both together mean patched with the signature kept, and then the signature
// names the version. With neither, Version is -1.
TFirmwareKind KindOf(TStream& image) {
    TFirmwareKind kind;
    const int signed_ = AnalyzeStream(image);
    const int table = RecognizeByIconTable(image);
    kind.Signed = signed_ >= 0;
    kind.Patched = table >= 0;
    kind.Version = kind.Signed ? signed_ : table;
    return kind;
}

// The unknown version must be handled first, because Version indexes KnownFirmwares below. The
// article is part of the text so that it fits into the sentence SameFirmwareAs builds.
std::string KindText(const TFirmwareKind& kind) {
    if (kind.Version < 0)
        return "no known version";
    const std::string name = KnownFirmwares[kind.Version].Name;
    if (!kind.Patched)
        return "an unpatched " + name;
    return (kind.Signed ? "an upper-memory-patched " : "a language-patched ") + name;
}

namespace {

TSha256Digest DigestOf(TStream& stream) {
    const TPositionGuard keep(stream);
    stream.Seek(0);
    TSha256 hash;
    std::vector<uint8_t> block(1u << 20);
    for (;;) {
        const std::size_t n = stream.Read(block.data(), block.size());
        if (n == 0)
            break;
        hash.Add({block.data(), n});
    }
    return hash.Finish();
}

}  // namespace

void ReadAsOriginal(TReadAsOriginal& read, TStream& image) {
    read.Kind = KindOf(image);
    if (read.Kind.Version < 0) {
        read.Size = image.Size();
        read.Digest = DigestOf(image);
    }
}

void LookAtBackupsOf(TCommitOptions& commit, const TReadAsOriginal* read) {
    // What RestoreOriginal takes back, without --force for a file of known version.
    commit.SameFirmware = [read](TStream& backup) -> std::string {
        const TFirmwareKind kind = KindOf(backup);
        if (read->Kind.Version < 0) {
            if (backup.Size() == read->Size && DigestOf(backup) == read->Digest)
                return "";
            return "is not the same as the file, which is of no known version";
        }
        if (kind.Patched)
            return "is " + KindText(kind) + ", not an original";
        if (kind.Version == read->Kind.Version)
            return "";
        return "is " + KindText(kind) + " while the file is " + KindText(read->Kind);
    };
    commit.NotOriginal = [read]() -> std::string {
        if (!read->Kind.Patched)
            return "";
        return "is " + KindText(read->Kind) + ", not an original";
    };
}

TFirmwareDecision DecideFirmware(const TPath& path, const TFirmwareChoice& choice) {
    TFirmwareDecision decision;
    if (choice.Chosen < 0 && !choice.FoundIfNone)
        return decision;
    // One open for both checks (the «Анализ» button's Identify keeps one open per profile).
    TFileStream file(path.String(), TOpenMode::ReadOnly);
    if (choice.Method == TPatchMethod::Languages)
        RefuseRemovedLanguages(file, path, choice.Chosen);
    decision.File = KindOf(file);
    decision.Found = decision.File.Signed ? decision.File.Version : -1;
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
    // Compares with what was found, not with what was chosen: a forced patch of an unidentified
    // file expects -1 again here.
    if (AnalyzeStream(image) != identified)
        throw EFileChangedError(path.String());
}

}  // namespace

TPatchResult PatchFile(const TPath& path, TPatchMethod method, const TFirmwareDecision& decision,
                       const TIconParams& P, const TPatchOptions& options) {
    const TOffsetsStruct S = DerivedFirmware(decision.Version);
    TPatchResult result;
    TReadAsOriginal read;
    const auto patch = [&](TMemoryStream& image) {
        CheckStillIdentified(image, path, decision.Found);
        if (!options.DryRun)
            ReadAsOriginal(read, image);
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
        TCommitOptions commit = options.Commit;
        LookAtBackupsOf(commit, &read);
        result.Commit = EditFileAtomically(path, patch, commit);
    }
    return result;
}

namespace {

std::filesystem::path FsPath(const std::string& utf8) {
    return std::u8string(utf8.begin(), utf8.end());
}

// Whether anything has that name: a link that leads nowhere too.
bool Present(const std::string& utf8) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(FsPath(utf8), error));
}

}  // namespace

TRestoreResult RestoreOriginal(const TPath& path, bool force, const TCommitOptions& options,
                               TOlderKept older) {
    TRestoreResult result;
    result.BackupFile = BackupPathOf(path);
    // A link that leads nowhere is a backup too, and refused as one.
    if (!BackupExists(path))
        return result;
    // An older NAME.patched in the way: the file replaced now goes to a free name beside it
    // first, so that a failed restore leaves the older one as it was.
    TCommitOptions commit = options;
    const std::string kept = KeptPathOf(path);
    if (older != TOlderKept::Refuse && options.Backup && Present(kept)) {
        int n = 2;
        while (Present(kept + "." + std::to_string(n)))
            ++n;
        commit.KeptSuffix = ".patched." + std::to_string(n);
    }
    // Leaves the commit before anything is written.
    struct TNotOriginal {};
    try {
        result.Commit = RestoreBackup(
            path,
            [&](TMemoryStream& copy, TStream* file) {
                result.Backup = KindOf(copy);
                result.Version = result.Backup.Signed ? result.Backup.Version : -1;
                if (file != nullptr)
                    result.File = KindOf(*file);
                const bool otherVersion = result.Backup.Version >= 0 && result.File.Version >= 0 &&
                                          result.Backup.Version != result.File.Version;
                result.Forceable = result.Backup.Version < 0;
                if (otherVersion || result.Backup.Patched || (result.Forceable && !force))
                    throw TNotOriginal{};
            },
            commit);
    } catch (const TNotOriginal&) {
        result.Outcome = TRestoreOutcome::NotOriginal;
        return result;
    }
    result.Outcome =
        result.Commit.AlreadyInPlace ? TRestoreOutcome::AlreadyOriginal : TRestoreOutcome::Restored;
    // The restore is done; the older copy goes in one rename, or stays beside the new one.
    if (older == TOlderKept::Replace && !commit.KeptSuffix.empty() &&
        !result.Commit.BackupFile.empty()) {
        std::error_code error;
        std::filesystem::rename(FsPath(result.Commit.BackupFile), FsPath(kept), error);
        if (!error) {
            result.Commit.BackupFile = kept;
            result.ReplacedOlder = true;
        }
    }
    return result;
}

}  // namespace kalvoro
