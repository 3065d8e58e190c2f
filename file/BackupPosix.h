#pragma once
// The backup of the commit on POSIX (BackupPosix.cpp): the original kept as NAME.orig, as a
// second name or a copy, or an existing NAME.orig looked at as the backup rule asks.

#include <string>

#include <sys/stat.h>

#include "file/CommitPlatform.h"
#include "file/FolderPosix.h"

namespace kalvoro::commit {

// An existing file `name` in the place, looked at as the backup rule asks, and opened without
// following a link when it passes.
struct TCandidate {
    std::string Why;    // empty when it may be the original
    bool Self = false;  // it is the file itself under a second name
    int Fd = -1;
};

// The file (status `file`, nullptr when there is none) may keep `name` as its original when it
// is a regular file with no other name, or with the file's own name or NAME.patched as its
// second (the states a commit killed between its second name and its rename leaves), belonging
// to the file's owner or to the user running this.
TCandidate OpenCandidate(const TPlace& place, const std::string& name, const struct stat* file);

// Keeps the original (held as originalFd, status st) as NAME + keep.Suffix: a second name for
// the original's own contents where the file system allows, else a copy. An existing file of
// that name is kept only as the rule allows; otherwise the commit is refused (ERefusedError).
TBackupState KeepOriginal(int originalFd, const struct stat& st, const TPlace& place,
                          const std::string& file, const std::string& backup, const TKeep& keep);

// A file with several names would leave the others with the old contents when it is replaced;
// a second name that is the file's own backup, NAME.orig or NAME.patched (left by a patch or a
// restore killed between the backup and the replacement), is what a backup is for. EFileError
// otherwise.
void RefuseSplittingLinks(const TPlace& place, const struct stat& st, const std::string& file,
                          TCommitFor use);

// Removes what a commit killed after naming its temporary leaves: regular files of one name
// called ".NAME.kalvoro-XXXXXX" (TemporaryName) in the place's folder, of the user running this
// or of the file's owner. The place's file must be held.
void RemoveLeftoverTemporaries(const TPlace& place);

}  // namespace kalvoro::commit
