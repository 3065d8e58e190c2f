#pragma once
// Every sentence the file layer shows a person, worded in one place (FileMessages.cpp) from the
// file's name and the system's error. The mechanics only raise; these make the words.

#include <cstdint>
#include <string>

#include "base/Message.h"

namespace kalvoro {

// ---- The system's own texts --------------------------------------------------------------
TMessage ReadErrorText();   // "Stream read error"
TMessage WriteErrorText();  // "Stream write error"
TMessage OpenFailureText(const std::string& file, const TMessage& reason);
TMessage CreateFailureText(const std::string& file, const TMessage& reason);

// ---- Streams -----------------------------------------------------------------------------
TMessage InvalidPositionText();
TMessage NotRegularFileText();
TMessage InUseText();
TMessage SetSizeFailureText(const std::string& file, const TMessage& reason);
// A file whose copy in memory cannot be had (a huge or sparse file given as firmware).
TMessage TooLargeForMemoryText(const std::string& file, int64_t size);
// The system's reason for refusing to write a read-only file, and how to clear it (Windows).
TMessage ReadOnlyReasonText(const std::string& file, const TMessage& reason);

// ---- The commit --------------------------------------------------------------------------
TMessage ChangedMeanwhileText(const std::string& file);
TMessage ReplacedWhileOpeningText();
TMessage ReplacedWhilePatchingText();
// A careful tool does not silently overwrite a file it was not asked to change.
TMessage ExistingOutputText(const std::string& output, const std::string& file);
TMessage BackupFailureText(const std::string& file, const std::string& backup,
                           const TMessage& reason);
// backup is empty when no backup was kept.
TMessage VerifyFailureText(const std::string& file, int64_t offset, const std::string& backup);
TMessage ReadBackFailureText(const std::string& file, const TMessage& reason);
// "Cannot replace file ...": unchanged adds that the file was not changed.
TMessage ReplaceFailureText(const std::string& file, const TMessage& reason, bool unchanged);
TMessage RenameFailureText(const std::string& from, const std::string& to, const TMessage& reason);
// restoring: the file was to be restored, not patched.
TMessage SplitLinksText(const std::string& file, uint64_t links, bool restoring);

// What an existing backup is that keeps it from being the original: the fragments complete
// "the backup ...".
TMessage SymbolicLinkText();
TMessage FolderText();
TMessage NotRegularText();
TMessage OtherNamesText(uint64_t names);
TMessage OtherOwnerText(uint64_t uid);
TMessage UnreadableText(const TMessage& reason);
TMessage ChangedWhileLookedAtText();
// A patch that finds an existing backup that cannot be the original (what: a fragment above,
// or the engine's "is an X600XEDC2").
TMessage BackupNotOriginalText(const std::string& file, const std::string& backup,
                               const TMessage& what);
// A restore whose backup is refused.
TMessage BackupRefusedText(const std::string& file, const std::string& backup,
                           const TMessage& what);
// A restore that would keep the file as `kept`, which exists already.
TMessage KeptExistsText(const std::string& file, const std::string& kept);
TMessage OwnerRefusedText(const std::string& file, uint64_t uid, uint64_t gid, uint64_t user,
                          const TMessage& reason);
TMessage ModeRefusedText(const std::string& file, unsigned mode, const TMessage& got);
TMessage ModeCameOutText(unsigned mode);
TMessage AttributeRefusedText(const std::string& file, const std::string& name,
                              const TMessage& reason);
// A replace that could not give the result something of the original's (Windows): `what` is
// one of the names below, `reason` the system's text.
TMessage IdentityRefusedText(const std::string& file, const TMessage& what, const TMessage& reason);
TMessage AccessListName();
TMessage AttributeName(const std::string& attribute);
TMessage AttributesName();
TMessage CreationTimeName();
TMessage StreamName(const std::string& stream);
TMessage StreamsName();
TMessage CompressionName();
TMessage EncryptionName();
TMessage CameOutWithoutText();

// The sentence for the system's `error` (errno; `reason` its text) met while the new contents
// of `file` (`size` bytes) were written beside it in `folder`: a full disk says how much room a
// patch needs, a folder that cannot be written says so and what to do. creating: the error came
// from making the new file.
TMessage NewContentsFailureText(const std::string& file, const std::string& folder, int error,
                                const TMessage& reason, int64_t size, bool creating);

}  // namespace kalvoro
