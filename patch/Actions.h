#pragma once
// One engine call per thing a person does with a firmware file, the same for the window and the
// command line: identify it, decide whether a patch may go on, patch it (or rehearse the patch).
// Each front end only turns its input into the call and the answer into words.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Sha256.h"
#include "file/Commit.h"
#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"

namespace kalvoro {

// What a file is.
struct TIdentification {
    int Index = -1;      // the version whose signature it carries, -1 for none
    int PatchedAs = -1;  // with none: the version its icon table shows it was patched as, or -1
};

// Checks the signatures; a file that carries none is looked at for the icon table a patch
// leaves. An open failure raises EFOpenError.
TIdentification Identify(const TPath& path);

// What an image is, as the backup rule compares it.
struct TFirmwareKind {
    int Version = -1;      // by its signature, or else by the icon table a patch leaves; -1
    bool Signed = false;   // it carries its version's signature
    bool Patched = false;  // its icon table is one a patch wrote
};
TFirmwareKind KindOf(TStream& image);

// The words for a kind: "an unpatched X10XEWK2", "an upper-memory-patched X10XEWK2", "a
// language-patched X600XEDC2", "no known version".
std::string KindText(const TFirmwareKind& kind);

// What a file was when a commit read it, for the looks at its backup.
struct TReadAsOriginal {
    TFirmwareKind Kind;
    // Of no known version: its size and digest, which only a copy of it has.
    int64_t Size = -1;
    TSha256Digest Digest{};
};
// Fills `read` from the file's copy, before an edit changes it.
void ReadAsOriginal(TReadAsOriginal& read, TStream& image);

// Gives the commit its looks at the backup of a file that the edit reads as *read (filled
// before the commit looks). A backup is kept only if a restore would take it back: an existing
// NAME.orig counts as the original only when it is unpatched and of the file's version, or,
// for a file of no known version, the file's own bytes; a file that is itself patched gets no
// new NAME.orig.
void LookAtBackupsOf(TCommitOptions& commit, const TReadAsOriginal* read);

// How the version to patch as was chosen.
struct TFirmwareChoice {
    int Chosen = -1;           // the version chosen, -1 for none
    bool FoundIfNone = false;  // with none chosen, take the one identification finds
    bool Forced = false;       // go on when the file is not the chosen version
    // The patch to be made. A language patch of a file whose languages are already removed is
    // refused (ERefusedError) whatever was chosen or forced, before anything is asked.
    std::optional<TPatchMethod> Method{};
};

// What a confirmation needs before a patch.
enum class TConfirmResult {
    NoSelection,  // nothing chosen: say so; the file was not opened
    Unknown,      // nothing chosen and the file is no known version: refuse
    Match,        // the file is the version chosen (or found): go on
    Forced,       // it is not, but the choice was forced: go on
    Mismatch,     // it is another version, none, or already patched: ask the user
};

struct TFirmwareDecision {
    TConfirmResult Result = TConfirmResult::NoSelection;
    int Found = -1;    // what identification found (-1 for none, or not identified)
    int Version = -1;  // the version to patch as, when the patch may go on or is asked about
    // What the file is, by its signature and its icon table, when it was looked at: what a
    // question about the mismatch tells the user.
    TFirmwareKind File;

    // Whether the patch may go on without asking.
    bool GoOn() const {
        return Result == TConfirmResult::Match || Result == TConfirmResult::Forced;
    }
};

// Identifies the file unless nothing is chosen and nothing is to be found; an open failure
// propagates. See TFirmwareChoice::Method for the refusal.
TFirmwareDecision DecideFirmware(const TPath& path, const TFirmwareChoice& choice);

struct TPatchOptions {
    // Make the edits on a private copy only and report them: the file is not changed, and the
    // run fails where the patch would.
    bool DryRun = false;
    // The backup, another destination, the read-back (see Commit.h); not used by a dry run.
    TCommitOptions Commit{};
};

struct TPatchResult {
    int32_t Count = 0;                // pictures / table entries written
    std::vector<TPlannedEdit> Edits;  // the edits made, in order
    TCommitResult Commit;             // what was written: where, its SHA-256, the backup
};

// Patches the file with the method as DecideFirmware decided, all-or-nothing: an error leaves
// it as it was. The layout is that of decision.Version (std::out_of_range for none). The file
// is identified again while it is held for the patch, and an answer other than decision.Found
// (another program, or a second patch, changed it in between) raises EFileChangedError before
// anything is written. Whether a decision that asks may go on is the caller's to settle. By
// default the original is kept as NAME.orig. The language patch refuses, under the patch's
// exclusive open, a file whose languages are already removed (RefuseRemovedLanguages), a dry
// run too.
TPatchResult PatchFile(const TPath& path, TPatchMethod method, const TFirmwareDecision& decision,
                       const TIconParams& P, const TPatchOptions& options = {});

enum class TRestoreOutcome {
    Restored,     // the backup is back in the file's place
    NoBackup,     // there is no backup: nothing was changed
    NotOriginal,  // the backup cannot be the original (Backup says what it is): nothing changed
    // The backup is the file itself under a second name, as a patch killed between its backup
    // and its rename leaves it: the file is the original already, nothing was changed.
    AlreadyOriginal,
};

struct TRestoreResult {
    TRestoreOutcome Outcome = TRestoreOutcome::NoBackup;
    std::string BackupFile;  // where the backup is (or was looked for)
    int Version = -1;        // what identification found in the backup
    TCommitResult Commit;    // when Restored; Commit.BackupFile is NAME.patched when kept
    // NotOriginal: what the backup is ("an upper-memory-patched X10XEWK2"), what the file is,
    // and whether force would let it through (only a backup of no known version).
    TFirmwareKind Backup;
    TFirmwareKind File;
    bool Forceable = false;
    // TOlderKept::Replace: the older NAME.patched was replaced (else it could not be: both
    // stay, Commit.BackupFile naming the new one).
    bool ReplacedOlder = false;
};

// What a restore does when NAME.patched, from an earlier restore, is in the way.
enum class TOlderKept {
    Refuse,    // nothing is changed (EBackupInTheWayError)
    Replace,   // the file replaced now takes that name, and the older one is gone
    KeepBoth,  // the older one stays; the file replaced now is kept as NAME.patched.2 (or the
               // next number free)
};

// Puts the file's backup (NAME.orig) back in one step, all or nothing. The backup must be an
// unpatched known version, the file's own when the file's version is known; force lets through
// only a backup of no known version at all, never another version or a patched one. The file
// layer's rule comes first (RestoreBackup: no link, one name, the owner's). The backup stays; a
// missing file is made anew; the file it replaces is kept as NAME.patched unless
// !options.Backup (older says what an existing one does). options.Verify reads the result back.
// File errors propagate.
TRestoreResult RestoreOriginal(const TPath& path, bool force, const TCommitOptions& options = {},
                               TOlderKept older = TOlderKept::Refuse);

}  // namespace kalvoro
