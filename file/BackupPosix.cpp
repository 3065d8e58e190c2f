// The backup rule on POSIX: what may be kept as the original, and keeping it.
#include "file/BackupPosix.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "file/CopyPosix.h"
#include "file/Errors.h"
#include "file/FileIdentityPosix.h"
#include "file/FileMessages.h"
#include "file/Stream.h"
#include "file/TestPause.h"

namespace kalvoro::commit {

namespace {

[[noreturn]] void FailBackup(const std::string& file, const std::string& backup,
                             const std::string& reason) {
    throw EBackupError(BackupFailureText(file, backup, reason));
}

// The errors a file system gives for a hard link it cannot make.
bool NoHardLinks(int error) {
    return error == EPERM || error == EMLINK || error == EXDEV || error == EOPNOTSUPP ||
           error == ENOSYS || error == ENOTSUP;
}

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the place's NAME + suffix is another name of the file `st` describes.
bool NamedToo(const TPlace& place, const char* suffix, const struct stat& st) {
    const std::string name = place.Name() + suffix;
    struct stat other {};
    return ::fstatat(place.Folder(), name.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(other.st_mode) && SameInode(other, st);
}

// A restore keeps the file it replaces as NAME.patched (or the free NAME.patched.N it was given),
// and refuses an existing one, with two
// exceptions that a killed commit leaves: NAME.patched that is already the file (a restore
// killed before its rename) keeps it as it is, and NAME.patched that is only a second name of
// the backup (left by an earlier restore of a file whose backup was its own second name) holds
// nothing the backup does not, so that name goes. Made, None (go on) or refused.
TBackupState KeepPatched(const struct stat& st, const TPlace& place, const std::string& file,
                         const std::string& backup, const char* suffix) {
    const std::string name = place.Name() + suffix;
    struct stat kept {};
    if (::fstatat(place.Folder(), name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0)
        return TBackupState::None;
    if (S_ISREG(kept.st_mode) && SameInode(kept, st) && st.st_nlink == 2)
        return TBackupState::Made;
    if (S_ISREG(kept.st_mode) && kept.st_nlink == 2 && NamedToo(place, BackupSuffix, kept) &&
        !SameInode(kept, st) && ::unlinkat(place.Folder(), name.c_str(), 0) == 0) {
        return TBackupState::None;
    }
    throw EBackupInTheWayError(KeptExistsText(file, backup));
}

// An existing backup is kept when it passes the rule and the engine's look at its contents;
// otherwise the commit is refused before anything is written.
TBackupState KeepExisting(const struct stat& st, const TPlace& place, const std::string& file,
                          const std::string& backup, const TKeep& keep) {
    if (keep.RefuseExisting)
        throw EBackupInTheWayError(KeptExistsText(file, backup));
    TCandidate c = OpenCandidate(place, place.Name() + keep.Suffix, &st);
    // The file's own second name is looked at too: it is the original only if the file is.
    if (c.Why.empty() && keep.Check != nullptr) {
        TFileStream existing(c.Fd, backup);
        c.Fd = -1;
        c.Why = (*keep.Check)(existing);
    }
    if (c.Fd >= 0)
        ::close(c.Fd);
    if (!c.Why.empty())
        throw EBackupInTheWayError(BackupNotOriginalText(file, backup, c.Why));
    return TBackupState::Kept;
}

// The original, still held, copied into a new file that becomes the backup unless one appeared
// meanwhile; flushed before it gets its name.
TBackupState CopyBackup(int originalFd, const struct stat& st, const TPlace& place,
                        const std::string& file, const std::string& backup, const TKeep& keep) {
    TPosixTemporary copy(place, backup, st.st_size);
    try {
        if (!CopyInKernel(originalFd, copy.Fd(), st.st_size)) {
            std::vector<uint8_t> block(VerifyChunk);
            for (int64_t at = 0; at < st.st_size;) {
                const ssize_t n = ::pread(originalFd, block.data(), block.size(), at);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    throw EReadError();
                PWriteAll(copy.Fd(), block.data(), static_cast<std::size_t>(n), at);
                at += n;
            }
        }
        // The backup looks like the original: its times too.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)::futimens(copy.Fd(), times);
        GiveModeOf(copy.Fd(), st);
        copy.Finish();
    } catch (const EKalvoroError& e) {
        FailBackup(file, backup, e.what());
    } catch (const std::system_error& e) {
        FailBackup(file, backup, SystemErrorText(e.code().value()));
    }
    if (copy.PlaceAsNew(place.Name() + keep.Suffix))
        return TBackupState::Made;
    return KeepExisting(st, place, file, backup, keep);
}

}  // namespace

TCandidate OpenCandidate(const TPlace& place, const std::string& name, const struct stat* file) {
    TCandidate c;
    struct stat b {};
    if (::fstatat(place.Folder(), name.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0) {
        c.Why = UnreadableText(SystemErrorText(errno));
        return c;
    }
    if (S_ISLNK(b.st_mode)) {
        c.Why = SymbolicLinkText();
        return c;
    }
    if (S_ISDIR(b.st_mode)) {
        c.Why = FolderText();
        return c;
    }
    if (!S_ISREG(b.st_mode)) {
        c.Why = NotRegularText();
        return c;
    }
    c.Self = file != nullptr && b.st_dev == file->st_dev && b.st_ino == file->st_ino;
    // The file's own second name, left by a patch killed before its rename, is the original;
    // so is a backup whose second name is NAME.patched, as a restore of that state left it.
    const bool twin =
        !c.Self && name != place.Name() + PatchedSuffix && NamedToo(place, PatchedSuffix, b);
    if (b.st_nlink > 1 && !((c.Self || twin) && b.st_nlink == 2)) {
        c.Why = OtherNamesText(static_cast<uint64_t>(b.st_nlink));
        return c;
    }
    if (b.st_uid != ::geteuid() && (file == nullptr || b.st_uid != file->st_uid)) {
        c.Why = OtherOwnerText(static_cast<uint64_t>(b.st_uid));
        return c;
    }
    c.Fd = ::openat(place.Folder(), name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (c.Fd < 0) {
        c.Why = errno == ELOOP ? SymbolicLinkText() : UnreadableText(SystemErrorText(errno));
        return c;
    }
    struct stat opened {};
    const int status = ::fcntl(c.Fd, F_GETFL);
    if (::fstat(c.Fd, &opened) != 0 || opened.st_dev != b.st_dev || opened.st_ino != b.st_ino ||
        status < 0 || ::fcntl(c.Fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(c.Fd);
        c.Fd = -1;
        c.Why = ChangedWhileLookedAtText();
    }
    return c;
}

TBackupState KeepOriginal(int originalFd, const struct stat& st, const TPlace& place,
                          const std::string& file, const std::string& backup, const TKeep& keep) {
    const std::string backupName = place.Name() + keep.Suffix;
    if (keep.RefuseExisting) {
        const TBackupState patched = KeepPatched(st, place, file, backup, keep.Suffix);
        if (patched != TBackupState::None)
            return patched;
    }
    struct stat existing {};
    if (::fstatat(place.Folder(), backupName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return KeepExisting(st, place, file, backup, keep);
    if (errno != ENOENT)
        FailBackup(file, backup, SystemErrorText(errno));
    if (keep.MakeNone)
        return TBackupState::NotOriginal;
    const int fault = TestFault(TFaultCall::Link);
    const int rc = fault != 0 ? (errno = fault, -1)
                              : ::linkat(place.Folder(), place.Name().c_str(), place.Folder(),
                                         backupName.c_str(), 0);
    if (rc == 0) {
        struct stat linked {};
        struct stat named {};
        const bool looked =
            ::fstatat(place.Folder(), backupName.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0;
        if (looked && SameInode(linked, st) && TestFault(TFaultCall::LinkedInode) == 0)
            return TBackupState::Made;
        ::unlinkat(place.Folder(), backupName.c_str(), 0);
        // The name still leads to the held file, and only the new name reports another inode:
        // the file system's inode numbers cannot be trusted (FUSE without stable ones), so a
        // copy, which needs no inode to be the original's, serves.
        if (looked &&
            ::fstatat(place.Folder(), place.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameInode(named, st)) {
            return CopyBackup(originalFd, st, place, file, backup, keep);
        }
        FailBackup(file, backup, ReplacedWhilePatchingText());
    }
    if (errno == EEXIST)
        return KeepExisting(st, place, file, backup, keep);
    if (!NoHardLinks(errno))
        FailBackup(file, backup, SystemErrorText(errno));
    return CopyBackup(originalFd, st, place, file, backup, keep);
}

void RefuseSplittingLinks(const TPlace& place, const struct stat& st, const std::string& file,
                          TCommitFor use) {
    if (st.st_nlink <= 1)
        return;
    if (st.st_nlink == 2 &&
        (NamedToo(place, BackupSuffix, st) || NamedToo(place, PatchedSuffix, st))) {
        return;
    }
    throw EFileError(
        SplitLinksText(file, static_cast<uint64_t>(st.st_nlink), use == TCommitFor::Restore));
}

void RemoveLeftoverTemporaries(const TPlace& place) {
    const std::string prefix = "." + place.Name() + ".kalvoro-";
    const int fd = ::openat(place.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return;
    }
    struct stat file {};
    const bool held = ::fstatat(place.Folder(), place.Name().c_str(), &file, 0) == 0;
    std::vector<std::string> leftovers;
    while (const struct dirent* e = ::readdir(folder)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const bool letters = std::all_of(
            name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            });
        if (letters)
            leftovers.push_back(name);
    }
    ::closedir(folder);
    for (const std::string& name : leftovers) {
        struct stat st {};
        if (::fstatat(place.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            (st.st_uid != ::geteuid() && !(held && st.st_uid == file.st_uid))) {
            continue;
        }
        (void)::unlinkat(place.Folder(), name.c_str(), 0);
    }
}

}  // namespace kalvoro::commit
