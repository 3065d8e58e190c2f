#pragma once
// Every sentence the file layer shows a person, worded in one place (Messages.cpp) from the
// file's name and the system's error. The mechanics only raise; these make the words.

#include <cstdint>
#include <string>

#include "file/Message.h"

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
TMessage ReplaceFailureText(const std::string& file, const TMessage& reason,
                               bool unchanged);
TMessage RenameFailureText(const std::string& from, const std::string& to,
                              const TMessage& reason);
TMessage SplitLinksText(const std::string& file, uint64_t links);
TMessage OwnerRefusedText(const std::string& file, uint64_t uid, uint64_t gid, uint64_t user,
                             const TMessage& reason);
TMessage ModeRefusedText(const std::string& file, unsigned mode, const TMessage& got);
TMessage ModeCameOutText(unsigned mode);
TMessage AttributeRefusedText(const std::string& file, const std::string& name,
                                 const TMessage& reason);

// The sentence for the system's `error` (errno) met while the new contents of `file` (`size`
// bytes) were written beside it in `folder`: a full disk says how much room a patch needs, a
// folder that cannot be written says so and what to do. creating: the error came from making
// the new file.
TMessage NewContentsFailureText(const std::string& file, const std::string& folder, int error,
                                   int64_t size, bool creating);

}  // namespace kalvoro
