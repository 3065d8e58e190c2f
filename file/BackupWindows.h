#pragma once
// The backup of the commit on Windows (BackupWindows.cpp): an existing NAME.orig opened and
// checked as the backup rule asks, or the original copied to a new one with its identity.

#include <string>

#include "file/CommitPlatform.h"
#include "file/FileIdentityWindows.h"

namespace kalvoro::commit {

// An existing backup opened as the backup rule asks: not a link or other reparse point, not a
// folder, no other name. Windows keeps no owner the rule could compare. The reason it cannot be
// the original, or empty with `opened` set.
std::string OpenCandidate(const std::wstring& name, HANDLE& opened);

// An existing backup is kept when it passes the rule and the engine's look at its contents.
TBackupState KeepExisting(const std::wstring& name, const std::string& file,
                          const std::string& shown, const TKeep& keep);

// The original copied to its backup (which must not exist), given the original's identity and
// flushed. While the commit holds the original without sharing, no one else may open it, this
// copy included: it is read through the held handle instead.
TBackupState CopyBackup(HANDLE held, const std::wstring& backup, const std::string& file,
                        const std::string& shown, const TKeep& keep, const TIdentity& identity,
                        const std::wstring& original);

}  // namespace kalvoro::commit
