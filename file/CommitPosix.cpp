// The commit's platform part on POSIX: every step relative to a descriptor of the folder.
#include "file/CommitPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ThreadPlacementPosix.h"
#include "file/BackupPosix.h"
#include "file/CopyPosix.h"
#include "file/Errors.h"
#include "file/FileIdentityPosix.h"
#include "file/FileMessages.h"
#include "file/FolderPosix.h"
#include "file/LongPathsPosix.h"
#include "file/Path.h"
#include "file/SignalGuardPosix.h"
#include "file/TestPause.h"

namespace kalvoro::commit {

namespace {

int Fd(const TFileStream& file) {
    return static_cast<int>(file.Handle());
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    PWriteAll(fd, bytes.data(), bytes.size(), 0);
}

// Ranges of changed bytes closer than this are written as one.
constexpr int64_t JoinGap = 4096;

// Fills the new file: the unchanged start of the original is copied inside the kernel and only
// what the edits wrote goes through memory; everything is written from memory where the file
// system cannot copy or the edits did not say what they changed.
void WriteContents(int fd, int originalFd, int64_t originalSize, const TMemoryStream& image) {
    const int64_t size = image.Size();
    const int64_t keep = std::min({image.LowestSize(), originalSize, size});
    if (image.ChangedAll() || !CopyInKernel(originalFd, fd, keep)) {
        WriteAll(fd, image.Bytes());
        return;
    }
    // Bytes past `keep` that no edit wrote are zero, as a grown file is.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        FailWith(errno);
    for (const TMemoryStream::TRange& r : image.WrittenRanges(JoinGap)) {
        const int64_t end = std::min(r.End, size);
        if (r.First < end)
            PWriteAll(fd, image.Data() + r.First, static_cast<std::size_t>(end - r.First), r.First);
    }
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Raises EFileChangedError when another program changed, cut, grew or replaced the file since it
// was opened (the lock keeps out only programs that take one too).
void CheckUnchanged(int held, const struct stat& before, const TPlace& place,
                    const TMemoryStream& image, const std::string& file) {
    struct stat now {};
    struct stat named {};
    const bool same =
        !image.LostPages() && ::fstat(held, &now) == 0 && now.st_dev == before.st_dev &&
        now.st_ino == before.st_ino && now.st_size == before.st_size &&
        SameTime(now.st_mtim, before.st_mtim) && SameTime(now.st_ctim, before.st_ctim) &&
        ::fstatat(place.Folder(), place.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == before.st_dev && named.st_ino == before.st_ino;
    if (!same)
        throw EFileChangedError(file);
}

class TPosixEntry final : public TFolderEntry {
  public:
    explicit TPosixEntry(const TPath& path) : place_(path.String()) {}
    TPosixEntry(const TPath& path, int held) : place_(path.String(), held) {}
    std::string Shown() const override {
        return (std::filesystem::path(place_.ShownFolder()) / place_.Name()).string();
    }
    void Flush() const override { place_.Flush(); }
    void RemoveBackup(const char* suffix) const override {
        const std::string name = place_.Name() + suffix;
        ::unlinkat(place_.Folder(), name.c_str(), 0);
    }
    void RemoveLeftovers() const override { RemoveLeftoverTemporaries(place_); }
    const TPlace& Place() const { return place_; }

  private:
    TPlace place_;
};

const TPlace& PlaceOf(const TFolderEntry& entry) {
    return static_cast<const TPosixEntry&>(entry).Place();
}

class TPosixHeld final : public THeldFile {
  public:
    TPosixHeld(int fd, const struct stat& st) : fd_(fd), st_(st) {}
    void CheckUnchanged(const TFolderEntry& entry, const TMemoryStream& image) const override {
        kalvoro::commit::CheckUnchanged(fd_, st_, PlaceOf(entry), image, entry.Shown());
    }
    void RefuseSplittingLinks(const TFolderEntry& entry, TCommitFor use) const override {
        kalvoro::commit::RefuseSplittingLinks(PlaceOf(entry), st_, entry.Shown(), use);
    }
    int64_t Size() const override { return static_cast<int64_t>(st_.st_size); }
    TBackupState KeepOriginal(const TFolderEntry& entry, const std::string& backup,
                              const TKeep& keep) override {
        return kalvoro::commit::KeepOriginal(fd_, st_, PlaceOf(entry), entry.Shown(), backup, keep);
    }
    // The original is held until the commit returns: a rename over it is allowed.
    void Release() override {}
    int Fd() const { return fd_; }
    const struct stat& Status() const { return st_; }

  private:
    int fd_;
    struct stat st_;
};

const TPosixHeld& HeldOf(const THeldFile& held) {
    return static_cast<const TPosixHeld&>(held);
}

class TTemporaryFile final : public TTemporary {
  public:
    TTemporaryFile(const TPlace& place, const std::string& shown, int64_t size)
        : file_(place, shown, size) {}
    void Write(const TMemoryStream& image, const TFileStream& source, int64_t sourceSize) override {
        WriteContents(file_.Fd(), Fd(source), sourceSize, image);
    }
    void WriteBytes(std::span<const uint8_t> bytes) override {
        PWriteAll(file_.Fd(), bytes.data(), bytes.size(), 0);
    }
    void KeepIdentity(const THeldFile& original) override {
        kalvoro::KeepIdentity(file_.Fd(), HeldOf(original).Fd(), HeldOf(original).Status(),
                              shown_());
    }
    void GiveModeOf(const THeldFile& like) override {
        kalvoro::GiveModeOf(file_.Fd(), HeldOf(like).Status());
    }
    void GiveNewFileMode() override {
        // A new file gets the permissions the user's umask gives any new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(file_.Fd(), 0666 & ~mask) != 0)
            FailWith(errno);
    }
    void Flush() override { file_.Finish(); }
    void Replace() override { file_.Replace(); }
    bool PublishAsNew() override { return file_.PlaceAsNew(place_().Name()); }

  private:
    const std::string& shown_() const { return file_.Shown(); }
    const TPlace& place_() const { return file_.Place(); }
    TPosixTemporary file_;
};

class TPosixReadBack final : public TReadBack {
  public:
    // The result as the folder names it now: what the commit wrote, not a namesake elsewhere.
    TPosixReadBack(const TPlace& place, const std::string& file)
        : file_(file), block_(VerifyChunk) {
        fd_ = ::openat(place.Folder(), place.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0)
            throw EFOpenError(file, SystemErrorText(errno));
        if (::fdatasync(fd_) != 0)
            throw EWriteError();
        TestPause(TPhase::BeforeVerify);
        // Flushed pages are clean and can be dropped: the reads then come from the disk.
        (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            throw EFOpenError(file, SystemErrorText(errno));
        size_ = st.st_size;
    }
    ~TPosixReadBack() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int64_t Size() const override { return size_; }
    std::span<const uint8_t> Read(int64_t at, std::size_t count) override {
        for (;;) {
            const ssize_t n = ::pread(fd_, block_.data(), std::min(count, block_.size()), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return {};
            return {block_.data(), static_cast<std::size_t>(n)};
        }
    }

  private:
    std::string file_;
    std::vector<uint8_t> block_;
    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace

std::unique_ptr<TFolderEntry> NamedEntry(const TPath& path) {
    return std::make_unique<TPosixEntry>(path);
}

std::unique_ptr<TFolderEntry> HeldEntry(const TPath& path, const TFileStream& held) {
    return std::make_unique<TPosixEntry>(path, Fd(held));
}

std::unique_ptr<THeldFile> Inspect(TFileStream& file, const TInspect& how) {
    struct stat st {};
    if (::fstat(Fd(file), &st) != 0) {
        if (!how.Opened.empty())
            throw EFOpenError(how.Opened, SystemErrorText(errno));
        throw EFileError(SystemErrorText(errno));
    }
    return std::make_unique<TPosixHeld>(Fd(file), st);
}

std::unique_ptr<TTemporary> NewTemporary(const TFolderEntry& entry, const TPath& path, int64_t size,
                                         TTemporaryFor use) {
    const std::string shown = use == TTemporaryFor::Commit ? entry.Shown() : path.String();
    return std::make_unique<TTemporaryFile>(PlaceOf(entry), shown, size);
}

std::unique_ptr<TFileStream> OpenBackup(const TFolderEntry& entry, const THeldFile* file,
                                        bool& isFile) {
    const TPlace& place = PlaceOf(entry);
    const std::string name = place.Name() + BackupSuffix;
    const std::string shown = entry.Shown() + BackupSuffix;
    struct stat st {};
    if (::fstatat(place.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw EFOpenError(shown, SystemErrorText(errno));
    const TCandidate c =
        OpenCandidate(place, name, file != nullptr ? &HeldOf(*file).Status() : nullptr);
    if (!c.Why.empty())
        throw ERefusedError(BackupRefusedText(entry.Shown(), shown, c.Why));
    isFile = c.Self;
    return std::make_unique<TFileStream>(c.Fd, shown);
}

std::unique_ptr<TReadBack> OpenReadBack(const TFolderEntry& entry, const std::string& shown) {
    return std::make_unique<TPosixReadBack>(PlaceOf(entry), shown);
}

std::jthread StartQuietThread(std::function<void()> work) {
    std::jthread thread = StartSignalFreeThread(std::move(work));
    // Sharing a CPU with the commit's thread, the hash would about double the kernel's copy.
    PlaceBesideCaller(thread.native_handle());
    return thread;
}

bool Exists(const TPath& path) {
    struct stat st {};
    if (::lstat(path.String().c_str(), &st) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    // Longer than the system takes at once: through the folder's descriptor.
    std::string folder, name;
    SplitPath(path.String(), folder, name);
    const int at = OpenFolder(AT_FDCWD, folder);
    if (at < 0)
        return false;
    const bool found = ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(at);
    return found;
}

std::string ResolvedPath(const TPath& path) {
    if (char* resolved = ::realpath(path.String().c_str(), nullptr)) {
        std::string target(resolved);
        ::free(resolved);
        return target;
    }
    if (errno != ENAMETOOLONG)
        return path.String();
    // realpath takes no more than PATH_MAX; the file held, its folder names it.
    const int fd = OpenLongPath(path.String(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return path.String();
    std::string target = path.String();
    try {
        const TPlace place(path.String(), fd);
        target = (std::filesystem::path(place.ShownFolder()) / place.Name()).string();
    } catch (const EKalvoroError&) {
    }
    ::close(fd);
    return target;
}

}  // namespace kalvoro::commit
