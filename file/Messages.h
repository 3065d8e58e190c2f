#pragma once
// Every sentence the file layer shows a person, worded in one place (Messages.cpp) from the
// file's name and the system's error. The mechanics only raise; these make the words.

#include <cstdint>
#include <string>

namespace kalvoro {

// ---- The system's own texts --------------------------------------------------------------
std::string ReadErrorText();   // "Stream read error"
std::string WriteErrorText();  // "Stream write error"
std::string OpenFailureText(const std::string& file, const std::string& reason);
std::string CreateFailureText(const std::string& file, const std::string& reason);

// ---- Streams -----------------------------------------------------------------------------
std::string InvalidPositionText();
std::string NotRegularFileText();
std::string InUseText();
std::string SetSizeFailureText(const std::string& file, const std::string& reason);
// The system's reason for refusing to write a read-only file, and how to clear it (Windows).
std::string ReadOnlyReasonText(const std::string& file, const std::string& reason);

// ---- The commit --------------------------------------------------------------------------
std::string ChangedMeanwhileText(const std::string& file);
std::string ReplacedWhileOpeningText();
std::string ReplacedWhilePatchingText();
// A careful tool does not silently overwrite a file it was not asked to change.
std::string ExistingOutputText(const std::string& output, const std::string& file);
std::string BackupFailureText(const std::string& file, const std::string& backup,
                              const std::string& reason);
// backup is empty when no backup was kept.
std::string VerifyFailureText(const std::string& file, int64_t offset, const std::string& backup);
std::string ReadBackFailureText(const std::string& file, const std::string& reason);
// "Cannot replace file ...": unchanged adds that the file was not changed.
std::string ReplaceFailureText(const std::string& file, const std::string& reason,
                               bool unchanged);
std::string RenameFailureText(const std::string& from, const std::string& to,
                              const std::string& reason);
// restoring: the file was to be restored, not patched.
std::string SplitLinksText(const std::string& file, uint64_t links, bool restoring);

// What an existing backup is that keeps it from being the original: the fragments complete
// "the backup ...".
std::string SymbolicLinkText();
std::string FolderText();
std::string NotRegularText();
std::string OtherNamesText(uint64_t names);
std::string OtherOwnerText(uint64_t uid);
std::string UnreadableText(const std::string& reason);
std::string ChangedWhileLookedAtText();
// A patch that finds an existing backup that cannot be the original (what: a fragment above,
// or the engine's "is an X600XEDC2").
std::string BackupNotOriginalText(const std::string& file, const std::string& backup,
                                  const std::string& what);
// A restore whose backup is refused.
std::string BackupRefusedText(const std::string& file, const std::string& backup,
                              const std::string& what);
// A restore that would keep the file as `kept`, which exists already.
std::string KeptExistsText(const std::string& file, const std::string& kept);
std::string OwnerRefusedText(const std::string& file, uint64_t uid, uint64_t gid, uint64_t user,
                             const std::string& reason);
std::string ModeRefusedText(const std::string& file, unsigned mode, const std::string& got);
std::string ModeCameOutText(unsigned mode);
std::string AttributeRefusedText(const std::string& file, const std::string& name,
                                 const std::string& reason);
// A replace that could not give the result something of the original's (Windows): `what` is
// one of the names below, `reason` the system's text.
std::string IdentityRefusedText(const std::string& file, const std::string& what,
                                const std::string& reason);
std::string AccessListName();
std::string AttributeName(const std::string& attribute);
std::string AttributesName();
std::string CreationTimeName();
std::string StreamName(const std::string& stream);
std::string StreamsName();
std::string CompressionName();
std::string EncryptionName();
std::string CameOutWithoutText();

// The sentence for the system's `error` (errno) met while the new contents of `file` (`size`
// bytes) were written beside it in `folder`: a full disk says how much room a patch needs, a
// folder that cannot be written says so and what to do. creating: the error came from making
// the new file.
std::string NewContentsFailureText(const std::string& file, const std::string& folder, int error,
                                   int64_t size, bool creating);

}  // namespace kalvoro
