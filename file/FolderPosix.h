#pragma once
// The folder entry and the temporary of the commit on POSIX (used by CommitPosix.cpp only):
// every step relative to a descriptor of the file's folder, so that no path has to be whole and
// short.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "file/SignalGuardPosix.h"

namespace kalvoro::commit {

// The system's error of a call inside the commit; the commit turns it into a message that names
// the file.
[[noreturn]] void FailWith(int error);

// The folder of the file (links followed), held as a descriptor, and the file's name in it:
// every later step works relative to it, so that no path has to be whole and short.
class TPlace {
  public:
    // The name `path` (absolute, as TPath made it) gives, in its folder: a link of that name is
    // replaced, not followed.
    explicit TPlace(const std::string& path);

    // The file held open as heldFd, which path names: links are followed to it, each relative
    // to the folder the system reached, never by the letters of a path.
    TPlace(const std::string& path, int heldFd);
    ~TPlace();
    TPlace(const TPlace&) = delete;
    TPlace& operator=(const TPlace&) = delete;

    int Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    std::string ShownFolder() const { return shownFolder_.string(); }

    // Makes a rename in the folder durable. The file is already replaced by then, so a folder
    // that cannot be flushed (some file systems refuse) is no reason to report a failure.
    void Flush() const;

  private:
    void OpenFolderOf(const std::string& path);
    void Resolved();
    std::string ReadLink() const;

    std::string path_;
    int folder_ = -1;
    std::string name_;
    std::string written_;  // the folder's path as the links wrote it
    std::filesystem::path shownFolder_;
};

// The file that receives the new contents. Where the file system allows, it has no name until it
// replaces the file, so that nothing of it can be left behind; elsewhere it has a hidden name
// that a signal's handler removes.
class TPosixTemporary {
  public:
    TPosixTemporary(const TPlace& place, const std::string& shownFile, int64_t size);
    ~TPosixTemporary();
    TPosixTemporary(const TPosixTemporary&) = delete;
    TPosixTemporary& operator=(const TPosixTemporary&) = delete;

    int Fd() const { return fd_; }
    const std::string& Shown() const { return shownFile_; }
    const TPlace& Place() const { return place_; }

    // Flushes the new contents (and closes a named file); the system's error on failure.
    void Finish();

    // Puts the new contents in the file's place in one rename.
    void Replace();

    // Gives the contents the name `name` in the folder unless something of that name exists
    // (then false, and nothing is named).
    bool PlaceAsNew(const std::string& name);

  private:
    void Placed();
    [[noreturn]] void FailPlacing(const std::string& name, int error) const;
    // Links the unnamed contents in as `name`: 0, or the error.
    int Link(const std::string& name);
    void Close();
    void Named(const std::string& name);
    // Gives the unnamed file a hidden name, to be renamed over the file.
    void LinkIn();
    std::string CreateFailure(int error) const;

    const TPlace& place_;
    const std::string shownFile_;
    int64_t size_;
    int fd_ = -1;
    std::string name_;  // while the contents have a name in the folder
    std::unique_ptr<TTemporaryGuard> guard_;
};

}  // namespace kalvoro::commit
