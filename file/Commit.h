#pragma once
// All-or-nothing editing of a file: the edits run on a copy in memory, and the result replaces
// the file in one rename, so the file is always either as it was or fully edited. The original
// is kept beside it as NAME.orig unless asked otherwise; the result can go to another file
// instead; it can be read back from the disk and compared.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/Sha256.h"
#include "file/Path.h"

namespace kalvoro {

class TMemoryStream;
class TStream;

// Looks at an existing backup's contents: empty when it is the original of the file as read,
// one that a restore would take back; else what it is instead, as the refusal says it ("is an
// unpatched X600XEDC2 while the file is ..."). The file layer knows no firmware; the engine
// gives this.
using TBackupCheck = std::function<std::string(TStream& backup)>;
// Asked after the edit: why the file as it was read is no original that a restore would take
// back ("is an upper-memory-patched X10XEWK2"), or empty when it is one.
using TOriginalCheck = std::function<std::string()>;

struct TCommitOptions {
    // Keep the original as NAME.orig beside it when the result replaces it. An existing NAME.orig
    // is never overwritten: the oldest original is the one worth keeping. It is kept only when
    // it is a regular file with no other name (or with the file itself as its second name, as a
    // patch killed between the backup and the replacement leaves it), of the file's owner or of
    // the user running this, and SameFirmware finds nothing wrong with it; otherwise the commit
    // is refused (ERefusedError) before anything is written. A file that NotOriginal finds to be
    // no original gets no new NAME.orig (a backup is kept only when it can be restored); an
    // existing one is still looked at as above.
    // RestoreBackup: keep the file it replaces as NAME.patched, which must not exist yet.
    bool Backup = true;
    // Where the result goes; empty: it replaces the file. A given file must not exist yet: it is
    // created whole in one rename, and the original is only read (no backup is needed).
    std::string Output;
    // After the commit, read the result back from the disk (not from the system's cache) and
    // compare it with what was meant; EVerifyError when they differ.
    bool Verify = false;
    // The check of an existing NAME.orig's contents (see Backup); unset: not checked.
    TBackupCheck SameFirmware;
    // RestoreBackup: what the file it replaces is kept as, NAME + this; empty: ".patched".
    std::string KeptSuffix;
    // The look at the file itself (see Backup); unset: every file is taken as its original.
    TOriginalCheck NotOriginal;
};

enum class TBackupState {
    None,         // not asked for, or the result went elsewhere
    Made,         // NAME.orig now holds the original
    Kept,         // NAME.orig existed already, was found to be the original and left as it was
    NotOriginal,  // none made: the file was no original (TCommitResult::NotOriginal says why)
};

struct TCommitResult {
    std::string File;  // the file that holds the result, absolute, links resolved
    TSha256Digest Sha256{};
    TBackupState Backup = TBackupState::None;
    std::string BackupFile;   // NAME.orig (NAME.patched by a restore), when Made or Kept
    std::string NotOriginal;  // why no backup was made, when Backup is NotOriginal
    // A restore whose backup is the file itself under its second name: nothing was written.
    bool AlreadyInPlace = false;
};

// Opens path exclusively (flock and a record lock where the file system has them; read-write, or
// read-only when the result goes elsewhere), takes its contents as a private copy (a
// copy-on-write mapping where the system allows, else read whole), runs edit on the copy and,
// when edit returns normally, writes the result to a new file in the destination's folder
// (unnamed where the file system allows, else under a short hidden random name that a fatal
// signal's handler removes), gives it the original's owner, group, mode and extended attributes
// when it replaces the file, and flushes it; checks that the original is still what was read;
// then, when the result replaces the file and a backup is wanted, keeps the original as
// NAME.orig (a hard link to it, which costs no copy, where the file system allows; else a
// flushed copy), renames the new file into place and flushes the folder; only then is the
// original released. A symbolic link is followed: the file it points at is replaced (its backup
// lies beside it) and the link stays. Every step works relative to the folder's descriptor.
// Refused before anything is written (EFileError naming the reason and the way out): a file with
// other hard links than its own backup, and one whose owner, group, mode or attributes the new
// file cannot be given. A file that another program changed, cut, grew or replaced meanwhile
// raises EFileChangedError.
// On any failure, the edit's own included, the temporary is removed, a backup made by this call
// is removed again, the file is left byte-for-byte as it was and the error propagates unchanged;
// only a failed verification, after the replacement, keeps the backup.
TCommitResult EditFileAtomically(const TPath& path, const std::function<void(TMemoryStream&)>& edit,
                                 const TCommitOptions& options = {});

// The backup of path: the file its links lead to, as the system names it, with ".orig"
// appended. Whether it exists is not checked.
std::string BackupPathOf(const TPath& path);
// Where a restore keeps the file it replaces: the same file with ".patched" appended.
std::string KeptPathOf(const TPath& path);
// Whether anything (a file, a link that leads nowhere, a folder) has the name of path's
// backup. Paths of any length.
bool BackupExists(const TPath& path);

// Looks at the backup to be restored: its contents, and the file it is to replace (nullptr when
// that does not exist). What it raises propagates with nothing changed.
using TRestoreCheck = std::function<void(TMemoryStream& backup, TStream* file)>;

// Puts the backup (BackupPathOf(path)) back in path's place in one rename, the same way a commit
// replaces a file; the backup itself stays. The backup is opened through the file's folder
// without following a link, and refused (ERefusedError) unless it is a regular file with no
// other name than its own (or the file), of the file's owner or of the user running this. check
// runs next; then, as in a patch, the file must be unchanged since it was opened
// (EFileChangedError), and options.Backup keeps it as NAME.patched, refused when that exists
// (unless it is the file itself, or a second name of the backup, as killed commits leave them).
// A backup that is the file's own second name leaves everything as it is (AlreadyInPlace).
// options.Output is not used. EFOpenError when the backup cannot be opened.
TCommitResult RestoreBackup(const TPath& path, const TRestoreCheck& check,
                            const TCommitOptions& options = {});

// Writes bytes as the file path, completely or not at all: into a new temporary in the same
// folder, flushed, then renamed to path. Whatever path named before (a file, a symbolic link)
// is replaced; a link is not followed. The file gets the permissions a new file gets. On any
// failure the temporary is removed, path is as it was, and the error propagates.
void WriteFileAtomically(const TPath& path, std::span<const uint8_t> bytes);

}  // namespace kalvoro
