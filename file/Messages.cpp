#include "file/Messages.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "file/Errors.h"
#include "file/ShownName.h"

namespace kalvoro {

namespace {

const char* const NotChanged = "; the file was not changed";

// Every name a message holds passes here: a terminal must not act on it.
std::string Quoted(const std::string& text) {
    return "\"" + ShownName(text) + "\"";
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits: 0100644
// becomes "0644". At most four digits and the terminator are left, which fit the eight bytes.
std::string Octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// A used-up quota counts as a full disk, since freeing room is the remedy for both. EDQUOT is
// tested by the preprocessor because not every platform defines it.
bool NoRoom(int error) {
#ifdef EDQUOT
    return error == ENOSPC || error == EDQUOT;
#else
    return error == ENOSPC;
#endif
}

}  // namespace

// Strips what a system text may end with, so that a template can go on after it: "Access is
// denied.\r\n" becomes "Access is denied", and "%2; the file was not changed" reads on without a
// stray full stop or line break. A text of nothing but such characters comes out empty.
std::string TrimSystemText(std::string text) {
    while (!text.empty()) {
        // Unsigned, because a byte of a UTF-8 letter is 0x80 or more: as a signed char it would be
        // negative, pass the test against ' ' and be cut off.
        const unsigned char c = static_cast<unsigned char>(text.back());
        if (c <= ' ' || c == '.' || c == 0x7F) {
            text.pop_back();
        } else {
            break;
        }
    }
    return text;
}

// The result is a plain string, so as an argument it becomes a literal and not a template: the
// system's words are not looked up in a translation.
std::string SystemErrorText(int errorCode) {
    return TrimSystemText(std::system_category().message(errorCode));
}

std::string ReadErrorText() {
    return "Stream read error";
}

std::string WriteErrorText() {
    return "Stream write error";
}

std::string OpenFailureText(const std::string& file, const std::string& reason) {
    return "Cannot open file " + Quoted(file) + ". " + reason;
}

std::string CreateFailureText(const std::string& file, const std::string& reason) {
    return "Cannot create file " + Quoted(file) + ". " + reason;
}

std::string InvalidPositionText() {
    return "Invalid stream position";
}

std::string NotRegularFileText() {
    return "Not a regular file";
}

std::string InUseText() {
    return "The process cannot access the file because it is being used by another process";
}

std::string SetSizeFailureText(const std::string& file, const std::string& reason) {
    return "Cannot set the size of file " + Quoted(file) + ". " + reason;
}

std::string ReadOnlyReasonText(const std::string& file, const std::string& reason) {
    return reason + ": the file is read-only. Clear its read-only attribute (in its Properties, "
                    "or with attrib -r " +
           Quoted(file) + ") and try again";
}

std::string ChangedMeanwhileText(const std::string& file) {
    return "The file " + Quoted(file) +
           " was changed by another program after it was identified; nothing was written";
}

std::string ReplacedWhileOpeningText() {
    return "The file was replaced while it was being opened";
}

std::string ReplacedWhilePatchingText() {
    return "The file was replaced while it was being patched";
}

std::string ExistingOutputText(const std::string& output, const std::string& file) {
    return "Cannot write the result to " + Quoted(output) +
           ": that file exists already. Name a file that does not exist yet, or remove it "
           "first; " +
           Quoted(file) + " was not changed";
}

std::string BackupFailureText(const std::string& file, const std::string& backup,
                              const std::string& reason) {
    return "Cannot keep the original of " + Quoted(file) + " as " + Quoted(backup) + ". " +
           reason + NotChanged;
}

std::string VerifyFailureText(const std::string& file, int64_t offset, const std::string& backup) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(offset));
    std::string text = "Verification of file " + Quoted(file) +
                       " failed: what was read back from the disk differs from what was "
                       "written, first at offset " +
                       std::to_string(offset) + " (" + hex + ")";
    if (!backup.empty())
        text += ". The original is kept as " + Quoted(backup);
    return text;
}

std::string ReadBackFailureText(const std::string& file, const std::string& reason) {
    return "Cannot read back file " + Quoted(file) + ". " + reason;
}

std::string ReplaceFailureText(const std::string& file, const std::string& reason,
                               bool unchanged) {
    return "Cannot replace file " + Quoted(file) + ". " + reason + (unchanged ? NotChanged : "");
}

std::string RenameFailureText(const std::string& from, const std::string& to,
                              const std::string& reason) {
    return "Cannot rename file " + Quoted(from) + " to " + Quoted(to) + ". " + reason + NotChanged;
}

std::string SplitLinksText(const std::string& file, uint64_t links, bool restoring) {
    if (restoring) {
        return "Cannot restore file " + Quoted(file) + ": it has " + std::to_string(links) +
               " hard links, and restoring it would split them (the other names would keep the "
               "patched contents). Remove its other names and restore again" +
               NotChanged;
    }
    return "Cannot patch file " + Quoted(file) + ": it has " + std::to_string(links) +
           " hard links, and a patch would split them (the other names would keep the old "
           "contents). Copy the file and patch the copy" +
           NotChanged;
}

std::string SymbolicLinkText() {
    return "is a symbolic link";
}

std::string FolderText() {
    return "is a folder";
}

std::string NotRegularText() {
    return "is not a regular file";
}

std::string OtherNamesText(uint64_t names) {
    return "has " + std::to_string(names) + " names (another name could change it)";
}

std::string OtherOwnerText(uint64_t uid) {
    return "belongs to user " + std::to_string(uid);
}

std::string UnreadableText(const std::string& reason) {
    return "cannot be read (" + reason + ")";
}

std::string ChangedWhileLookedAtText() {
    return "was replaced while it was looked at";
}

std::string BackupNotOriginalText(const std::string& file, const std::string& backup,
                                  const std::string& what) {
    return "Cannot patch file " + Quoted(file) + ": its backup " + Quoted(backup) +
           " exists already and " + what +
           ", so it cannot be kept as the original. Move it away, or patch without a backup "
           "(--no-backup)" +
           NotChanged;
}

std::string BackupRefusedText(const std::string& file, const std::string& backup,
                              const std::string& what) {
    return "Cannot restore file " + Quoted(file) + " from " + Quoted(backup) + ": the backup " +
           what + ", so it cannot be the original" + NotChanged;
}

std::string KeptExistsText(const std::string& file, const std::string& kept) {
    return "Cannot restore file " + Quoted(file) + ": " + Quoted(kept) +
           " exists already, and a restore keeps the file it replaces under that name. Move it "
           "away, or restore without keeping the file (--no-backup)" +
           NotChanged;
}

std::string OwnerRefusedText(const std::string& file, uint64_t uid, uint64_t gid, uint64_t user,
                             const std::string& reason) {
    return "Cannot patch file " + Quoted(file) + " without changing its owner: it belongs to user " +
           std::to_string(uid) + " and group " + std::to_string(gid) + ", and this user (" +
           std::to_string(user) + ") cannot give the patched copy that owner (" + reason +
           "). Patch it as its owner or as root" + NotChanged;
}

std::string ModeRefusedText(const std::string& file, unsigned mode, const std::string& got) {
    return "Cannot patch file " + Quoted(file) +
           " without changing its permissions: the patched copy cannot be given its mode " +
           Octal(mode) + " (" + got + "). Patch it as its owner or as root" + NotChanged;
}

std::string ModeCameOutText(unsigned mode) {
    return "it came out " + Octal(mode);
}

std::string AttributeRefusedText(const std::string& file, const std::string& name,
                                 const std::string& reason) {
    return "Cannot patch file " + Quoted(file) + " without losing its extended attribute " +
           Quoted(name) + ": it cannot be given to the patched copy (" + reason +
           "). Patch it as root, or copy the file without that attribute and patch the copy" +
           NotChanged;
}

std::string IdentityRefusedText(const std::string& file, const std::string& what,
                                const std::string& reason) {
    return "Cannot change file " + Quoted(file) + " without losing its " + what +
           ": it cannot be given to the new copy (" + reason +
           "). Try again as an administrator, or copy the file without it and change the copy" +
           NotChanged;
}

std::string AccessListName() {
    return "access list (its permissions)";
}

std::string AttributeName(const std::string& attribute) {
    return Quoted(attribute) + " attribute";
}

std::string AttributesName() {
    return "attributes";
}

std::string CreationTimeName() {
    return "creation time";
}

std::string StreamName(const std::string& stream) {
    return "alternate data stream " + Quoted(stream);
}

std::string StreamsName() {
    return "alternate data streams";
}

std::string CompressionName() {
    return "compression";
}

std::string EncryptionName() {
    return "encryption";
}

std::string CameOutWithoutText() {
    return "the new copy came out without it";
}

std::string NewContentsFailureText(const std::string& file, const std::string& folder, int error,
                                   int64_t size, bool creating) {
    if (creating && !NoRoom(error)) {
        if (error == EACCES || error == EPERM || error == EROFS) {
            return "Cannot patch file " + Quoted(file) + ": its folder " + Quoted(folder) +
                   " cannot be written (" + SystemErrorText(error) +
                   "). A patch writes the new contents beside the file and then puts them in its "
                   "place: make the folder writable, or copy the file into a folder you can "
                   "write and patch the copy" +
                   NotChanged;
        }
        return "Cannot create a new file in folder " + Quoted(folder) +
               " for the patched contents of " + Quoted(file) + ". " + SystemErrorText(error) +
               NotChanged;
    }
    std::string text =
        "Cannot write the patched copy of file " + Quoted(file) + ". " + SystemErrorText(error);
    if (NoRoom(error)) {
        text += ". A patch writes a complete new copy of the file (" + std::to_string(size) +
                " bytes) beside it before it replaces it: free that much room on its disk and "
                "patch again";
    }
    return text + NotChanged;
}

}  // namespace kalvoro
