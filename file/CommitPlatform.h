#pragma once
// The platform's part of the commit (CommitPosix.cpp, CommitWindows.cpp); the flow that uses it
// is written once, in Commit.cpp. A commit calls, in this order:
//
//   entry = HeldEntry(path, original)    the destination: the held file's folder and name,
//         | NamedEntry(path)             or a name that must not exist yet (path: a TPath's,
//                                        resolved by the system from here on)
//   backup = OpenBackup(*entry, held)    a restore: NAME.orig through the folder, unfollowed
//   before = Inspect(original, opened)   what the original was when it was read
//   held  = Inspect(original, {})        what it is now;
//   held->RefuseSplittingLinks(*entry)   a replace refuses a file with other names
//   tmp   = NewTemporary(*entry, ...)    the new contents' file beside the destination
//   tmp->Write(...) | tmp->WriteBytes()  the contents (system_error with the system's error)
//   tmp->KeepIdentity(*held)             owner, group, mode, attributes of the original
//     | tmp->GiveModeOf(*held) | tmp->GiveNewFileMode()
//   tmp->Flush()                         the contents on the disk
//   before->CheckUnchanged(*entry, image) the original is still what was read
//   held->KeepOriginal(*entry, ..., keep) NAME.orig (NAME.patched); entry->RemoveBackup() undoes it
//   held->Release()                      the original let go where it would refuse the replace
//   tmp->Replace() | tmp->PublishAsNew() the one rename (PublishAsNew: false when taken)
//   entry->Flush()                       the rename made durable
//   OpenReadBack(*entry, shown)          the result read back from the disk, through the folder
//
// On Windows the replace may become ReplaceFileW (Replace).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "file/Commit.h"
#include "file/Stream.h"

namespace kalvoro::commit {

// What the commit does, for the words of its refusals.
enum class TCommitFor { Patch, Restore };

// How the original is kept beside the file.
struct TKeep {
    const char* Suffix = ".orig";
    // An existing file of that name refuses the commit (a restore's NAME.patched); otherwise it
    // is kept when it passes the backup rule (Commit.h, TCommitOptions::Backup).
    bool RefuseExisting = false;
    const TBackupCheck* Check = nullptr;  // its contents, where the engine gave a check
    // The file is no original: an existing backup is looked at as ever, but none is made
    // (TBackupState::NotOriginal).
    bool MakeNone = false;
    TCommitFor For = TCommitFor::Patch;
};

// The destination: its folder, held where the system allows, and its name there.
class TFolderEntry {
  public:
    virtual ~TFolderEntry() = default;
    // The destination as messages and the result name it: absolute, links resolved.
    virtual std::string Shown() const = 0;
    // Makes a rename in the folder durable, where the system needs that.
    virtual void Flush() const = 0;
    // Removes the backup (NAME + suffix) this commit made, when the replacement failed after it.
    virtual void RemoveBackup(const char* suffix) const = 0;
    // Removes the temporaries of this tool's own naming for this name that a process killed
    // mid-commit left behind. Called only while the file is held: no other instance of the tool
    // is writing one meanwhile.
    virtual void RemoveLeftovers() const = 0;
};

// The name path gives, in its folder: a link of that name is replaced, not followed.
std::unique_ptr<TFolderEntry> NamedEntry(const TPath& path);
// The file held open as `held`, which path names: links are followed to it.
std::unique_ptr<TFolderEntry> HeldEntry(const TPath& path, const TFileStream& held);

// The open file the result replaces, or whose mode a result elsewhere takes.
class THeldFile {
  public:
    virtual ~THeldFile() = default;
    // EFileChangedError when another program changed, cut, grew or replaced it since it was
    // inspected.
    virtual void CheckUnchanged(const TFolderEntry& entry, const TMemoryStream& image) const = 0;
    // EFileError for a file with other hard links than its own backup: a replace would split
    // them.
    virtual void RefuseSplittingLinks(const TFolderEntry& entry, TCommitFor use) const = 0;
    // Its size when inspected.
    virtual int64_t Size() const = 0;
    // Keeps the original as NAME + keep.Suffix (shown as `backup`); an existing file of that
    // name is Kept when it passes the backup rule, else refused (ERefusedError).
    virtual TBackupState KeepOriginal(const TFolderEntry& entry, const std::string& backup,
                                      const TKeep& keep) = 0;
    // Lets go of the file where holding it would refuse the replacement.
    virtual void Release() = 0;
};

struct TInspect {
    // Just opened: a failure to look at it raises EFOpenError naming this path; otherwise
    // EFileError with the system's text.
    std::string Opened;
};
std::unique_ptr<THeldFile> Inspect(TFileStream& file, const TInspect& how);

enum class TTemporaryFor { Commit, NewFile };

// The file that receives the new contents, removed again unless it was renamed into place.
class TTemporary {
  public:
    virtual ~TTemporary() = default;
    // The image, sharing the unchanged start of `source` where the system can.
    virtual void Write(const TMemoryStream& image, const TFileStream& source,
                       int64_t sourceSize) = 0;
    virtual void WriteBytes(std::span<const uint8_t> bytes) = 0;
    // Gives it the original's owner, group, mode and attributes, or refuses (EFileError).
    virtual void KeepIdentity(const THeldFile& original) = 0;
    // A file that replaces nothing: the mode of `like`, its owner where the process may.
    virtual void GiveModeOf(const THeldFile& like) = 0;
    // The permissions any new file gets.
    virtual void GiveNewFileMode() = 0;
    virtual void Flush() = 0;
    // Puts the contents in the destination's place in one rename.
    virtual void Replace() = 0;
    // Gives the contents the destination's name unless that exists (then false).
    virtual bool PublishAsNew() = 0;
};

std::unique_ptr<TTemporary> NewTemporary(const TFolderEntry& entry, const TPath& path, int64_t size,
                                         TTemporaryFor use);

// The backup NAME.orig of a restore, opened through the entry's folder without following a link
// and read-only. Refused (ERefusedError) unless it is a regular file with no other name than
// its own (or the file, or NAME.patched), belonging to the owner of `file` (when there is one)
// or to the user running this; EFOpenError when it cannot be opened. isFile: the backup is the
// file itself under its second name.
std::unique_ptr<TFileStream> OpenBackup(const TFolderEntry& entry, const THeldFile* file,
                                        bool& isFile);

// The result as it lies on the disk, read past the system's cache.
class TReadBack {
  public:
    virtual ~TReadBack() = default;
    virtual int64_t Size() const = 0;
    // Up to `count` bytes at `at`; empty where nothing more can be read.
    virtual std::span<const uint8_t> Read(int64_t at, std::size_t count) = 0;
};

std::unique_ptr<TReadBack> OpenReadBack(const TFolderEntry& entry, const std::string& shown);

// A thread for work beside the commit. A signal that ends the process must reach the commit's
// own thread, which may be holding signals back between two calls, and stop it where it stands.
std::jthread StartQuietThread(std::function<void()> work);

// Whether anything (a file, a link, a folder) has that name.
bool Exists(const TPath& path);
// The file path leads to, as the system names it; the path itself where it cannot be resolved.
std::string ResolvedPath(const TPath& path);

constexpr const char* BackupSuffix = ".orig";
// What a restore keeps the file it replaces as.
constexpr const char* PatchedSuffix = ".patched";
// Block size of the read-back and of copies.
constexpr std::size_t VerifyChunk = 1u << 20;

}  // namespace kalvoro::commit
