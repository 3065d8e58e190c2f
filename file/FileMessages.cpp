#include "file/FileMessages.h"

#include <cerrno>
#include <cstdio>

namespace kalvoro {

namespace {

std::string Octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

bool NoRoom(int error) {
#ifdef EDQUOT
    return error == ENOSPC || error == EDQUOT;
#else
    return error == ENOSPC;
#endif
}

}  // namespace

TMessage ReadErrorText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Stream read error"));
}

TMessage WriteErrorText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Stream write error"));
}

TMessage OpenFailureText(const std::string& file, const TMessage& reason) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Cannot open file \"%1\". %2"), file, reason);
}

TMessage CreateFailureText(const std::string& file, const TMessage& reason) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Cannot create file \"%1\". %2"), file, reason);
}

TMessage InvalidPositionText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Invalid stream position"));
}

TMessage NotRegularFileText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Not a regular file"));
}

TMessage InUseText() {
    return Msg("File", QT_TRANSLATE_NOOP("File",
                                         "The process cannot access the file because it "
                                         "is being used by another process"));
}

TMessage SetSizeFailureText(const std::string& file, const TMessage& reason) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Cannot set the size of file \"%1\". %2"), file,
               reason);
}

TMessage ReadOnlyReasonText(const std::string& file, const TMessage& reason) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "%1: the file is read-only. Clear its read-only "
                                 "attribute (in its Properties, or with attrib -r \"%2\") "
                                 "and try again"),
               reason, file);
}

TMessage TooLargeForMemoryText(const std::string& file, int64_t size) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot read file \"%1\": it is %2 bytes, more than "
                                 "can be held in memory at once, and far larger than any "
                                 "firmware image; nothing was written"),
               file, std::to_string(size));
}

TMessage ChangedMeanwhileText(const std::string& file) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "The file \"%1\" was changed by another program after it "
                                 "was identified; nothing was written"),
               file);
}

TMessage ReplacedWhileOpeningText() {
    return Msg("File",
               QT_TRANSLATE_NOOP("File", "The file was replaced while it was being opened"));
}

TMessage ReplacedWhilePatchingText() {
    return Msg("File",
               QT_TRANSLATE_NOOP("File", "The file was replaced while it was being patched"));
}

TMessage ExistingOutputText(const std::string& output, const std::string& file) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot write the result to \"%1\": that file exists "
                                 "already. Name a file that does not exist yet, or remove "
                                 "it first; \"%2\" was not changed"),
               output, file);
}

TMessage BackupFailureText(const std::string& file, const std::string& backup,
                           const TMessage& reason) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot keep the original of \"%1\" as \"%2\". %3; the "
                                 "file was not changed"),
               file, backup, reason);
}

TMessage VerifyFailureText(const std::string& file, int64_t offset, const std::string& backup) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(offset));
    if (backup.empty()) {
        return Msg("File",
                   QT_TRANSLATE_NOOP("File",
                                     "Verification of file \"%1\" failed: what was read "
                                     "back from the disk differs from what was written, "
                                     "first at offset %2 (%3)"),
                   file, std::to_string(offset), std::string(hex));
    }
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Verification of file \"%1\" failed: what was read back "
                                 "from the disk differs from what was written, first at "
                                 "offset %2 (%3). The original is kept as \"%4\""),
               file, std::to_string(offset), std::string(hex), backup);
}

TMessage ReadBackFailureText(const std::string& file, const TMessage& reason) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "Cannot read back file \"%1\". %2"), file, reason);
}

TMessage ReplaceFailureText(const std::string& file, const TMessage& reason, bool unchanged) {
    if (unchanged) {
        return Msg(
            "File",
            QT_TRANSLATE_NOOP("File", "Cannot replace file \"%1\". %2; the file was not changed"),
            file, reason);
    }
    return Msg("File", QT_TRANSLATE_NOOP("File", "Cannot replace file \"%1\". %2"), file, reason);
}

TMessage RenameFailureText(const std::string& from, const std::string& to, const TMessage& reason) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot rename file \"%1\" to \"%2\". %3; the file was "
                                 "not changed"),
               from, to, reason);
}

TMessage SplitLinksText(const std::string& file, uint64_t links, bool restoring) {
    if (restoring) {
        return MsgN("File",
                    QT_TRANSLATE_NOOP("File",
                                      "Cannot restore file \"%1\": it has %n hard links, "
                                      "and restoring it would split them (the other names "
                                      "would keep the patched contents). Remove its other "
                                      "names and restore again; the file was not changed"),
                    static_cast<int>(links), file);
    }
    return MsgN("File",
                QT_TRANSLATE_NOOP("File",
                                  "Cannot patch file \"%1\": it has %n hard links, and a "
                                  "patch would split them (the other names would keep the "
                                  "old contents). Copy the file and patch the copy; the "
                                  "file was not changed"),
                static_cast<int>(links), file);
}

TMessage SymbolicLinkText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "is a symbolic link"));
}

TMessage FolderText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "is a folder"));
}

TMessage NotRegularText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "is not a regular file"));
}

TMessage OtherNamesText(uint64_t names) {
    return MsgN("File", QT_TRANSLATE_NOOP("File", "has %n names (another name could change it)"),
                static_cast<int>(names));
}

TMessage OtherOwnerText(uint64_t uid) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "belongs to user %1"), std::to_string(uid));
}

TMessage UnreadableText(const TMessage& reason) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "cannot be read (%1)"), reason);
}

TMessage ChangedWhileLookedAtText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "was replaced while it was looked at"));
}

TMessage BackupNotOriginalText(const std::string& file, const std::string& backup,
                               const TMessage& what) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot patch file \"%1\": its backup \"%2\" exists "
                                 "already and %3, so it cannot be kept as the original. "
                                 "Move it away; the file was not changed"),
               file, backup, what);
}

TMessage BackupRefusedText(const std::string& file, const std::string& backup,
                           const TMessage& what) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot restore file \"%1\" from \"%2\": the backup %3, "
                                 "so it cannot be the original; the file was not changed"),
               file, backup, what);
}

TMessage KeptExistsText(const std::string& file, const std::string& kept) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot restore file \"%1\": \"%2\" exists already, and "
                                 "a restore keeps the file it replaces under that name. "
                                 "Move it away; the file was not changed"),
               file, kept);
}

TMessage OwnerRefusedText(const std::string& file, uint64_t uid, uint64_t gid, uint64_t user,
                          const TMessage& reason) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot patch file \"%1\" without changing its owner: it "
                                 "belongs to user %2 and group %3, and this user (%4) "
                                 "cannot give the patched copy that owner (%5). Patch it "
                                 "as its owner or as root; the file was not changed"),
               file, std::to_string(uid), std::to_string(gid), std::to_string(user), reason);
}

TMessage ModeRefusedText(const std::string& file, unsigned mode, const TMessage& got) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot patch file \"%1\" without changing its "
                                 "permissions: the patched copy cannot be given its mode "
                                 "%2 (%3). Patch it as its owner or as root; the file was "
                                 "not changed"),
               file, Octal(mode), got);
}

TMessage ModeCameOutText(unsigned mode) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "it came out %1"), Octal(mode));
}

TMessage AttributeRefusedText(const std::string& file, const std::string& name,
                              const TMessage& reason) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot patch file \"%1\" without losing its extended "
                                 "attribute \"%2\": it cannot be given to the patched copy "
                                 "(%3). Patch it as root, or copy the file without that "
                                 "attribute and patch the copy; the file was not changed"),
               file, name, reason);
}

TMessage IdentityRefusedText(const std::string& file, const TMessage& what,
                             const TMessage& reason) {
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot change file \"%1\" without losing its %2: it "
                                 "cannot be given to the new copy (%3). Try again as an "
                                 "administrator, or copy the file without it and change "
                                 "the copy; the file was not changed"),
               file, what, reason);
}

TMessage AccessListName() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "access list (its permissions)"));
}

TMessage AttributeName(const std::string& attribute) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "\"%1\" attribute"), attribute);
}

TMessage AttributesName() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "attributes"));
}

TMessage CreationTimeName() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "creation time"));
}

TMessage StreamName(const std::string& stream) {
    return Msg("File", QT_TRANSLATE_NOOP("File", "alternate data stream \"%1\""), stream);
}

TMessage StreamsName() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "alternate data streams"));
}

TMessage CompressionName() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "compression"));
}

TMessage EncryptionName() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "encryption"));
}

TMessage CameOutWithoutText() {
    return Msg("File", QT_TRANSLATE_NOOP("File", "the new copy came out without it"));
}

TMessage NewContentsFailureText(const std::string& file, const std::string& folder, int error,
                                const TMessage& reason, int64_t size, bool creating) {
    if (creating && !NoRoom(error)) {
        if (error == EACCES || error == EPERM || error == EROFS) {
            return Msg("File",
                       QT_TRANSLATE_NOOP("File",
                                         "Cannot patch file \"%1\": its folder \"%2\" cannot be "
                                         "written (%3). A patch writes the new contents beside "
                                         "the file and then puts them in its place: make the "
                                         "folder writable, or copy the file into a folder you "
                                         "can write and patch the copy; the file was not changed"),
                       file, folder, reason);
        }
        return Msg("File",
                   QT_TRANSLATE_NOOP("File",
                                     "Cannot create a new file in folder \"%1\" for the "
                                     "patched contents of \"%2\". %3; the file was not "
                                     "changed"),
                   folder, file, reason);
    }
    if (NoRoom(error)) {
        return Msg("File",
                   QT_TRANSLATE_NOOP("File",
                                     "Cannot write the patched copy of file \"%1\". %2. A "
                                     "patch writes a complete new copy of the file (%3 "
                                     "bytes) beside it before it replaces it: free that "
                                     "much room on its disk and patch again; the file was "
                                     "not changed"),
                   file, reason, std::to_string(size));
    }
    return Msg("File",
               QT_TRANSLATE_NOOP("File",
                                 "Cannot write the patched copy of file \"%1\". %2; the "
                                 "file was not changed"),
               file, reason);
}

}  // namespace kalvoro
