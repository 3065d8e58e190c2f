// The folder entry and the temporary of the commit on POSIX.
#include "file/FolderPosix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/Errors.h"
#include "file/FileMessages.h"
#include "file/LongPathsPosix.h"
#include "file/Path.h"
#include "file/TestPause.h"

namespace kalvoro::commit {

namespace {

// The folder as the system names it now: where the descriptor leads (links and ".." resolved
// by the system, not by the letters of the path); `written`, the path it was opened by,
// resolved where the system cannot tell.
std::string FolderName(int folder, const std::string& written) {
#ifdef __linux__
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    // readlink reports neither truncation nor the full length, so a result that fills the buffer
    // may be cut; the buffer doubles (256, 512, ...) until the result is strictly shorter.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(self.c_str(), target.data(), target.size());
        if (n < 0)
            break;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            // A target without a leading slash is no path in the tree, so the ways below are tried
            // instead.
            if (!target.empty() && target[0] == '/')
                return target;
            break;
        }
        target.resize(target.size() * 2);
    }
#endif
#ifdef F_GETPATH
    char buffer[PATH_MAX];
    if (::fcntl(folder, F_GETPATH, buffer) == 0)
        return buffer;
#endif
    if (char* resolved = ::realpath(written.c_str(), nullptr)) {
        std::string result(resolved);
        ::free(resolved);
        return result;
    }
    return written;
}

// A name for the new contents in the file's folder: hidden, unpredictable, and never longer
// than the longest name the folder takes.
std::string TemporaryName(const std::string& name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix = ".kalvoro-";
    // sizeof counts the closing zero as well; less one, the index stays within the 62 letters and
    // digits.
    for (int i = 0; i < 6; ++i)
        suffix += letters[random() % (sizeof letters - 1)];
    constexpr std::size_t NameMax = 255;
    // The suffix has 15 characters, so names of up to 239 bytes are kept whole (1 + 239 + 15 =
    // 255). A longer one is left out, and the suffix alone still starts with a dot.
    if (1 + name.size() + suffix.size() <= NameMax)
        return "." + name + suffix;
    return suffix;
}

}  // namespace

void FailWith(int error) {
    throw std::system_error(error, std::generic_category());
}

TPlace::TPlace(const std::string& path) : path_(path) {
    OpenFolderOf(path);
    Resolved();
}

TPlace::TPlace(const std::string& path, int heldFd) : path_(path) {
    const auto fail = [&](int error) { throw EFOpenError(path, SystemErrorText(error)); };
    OpenFolderOf(path);
    struct stat named {};
    for (int hop = 0;; ++hop) {
        if (::fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
            fail(errno);
        if (!S_ISLNK(named.st_mode))
            break;
        if (hop == 40)
            fail(ELOOP);
        const std::string target = ReadLink();
        std::string targetFolder;
        SplitPath(target, targetFolder, name_);
        const bool absolute = !target.empty() && target[0] == '/';
        const int next = OpenFolder(absolute ? AT_FDCWD : folder_, targetFolder);
        if (next < 0)
            fail(errno);
        ::close(folder_);
        folder_ = next;
        written_ = absolute ? targetFolder : written_ + "/" + targetFolder;
    }
    struct stat held {};
    if (::fstat(heldFd, &held) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        throw EFOpenError(path, ReplacedWhileOpeningText());
    }
    Resolved();
}

TPlace::~TPlace() {
    if (folder_ >= 0)
        ::close(folder_);
}

void TPlace::Flush() const {
    // folder_ may be an O_PATH descriptor, which fsync refuses, so the folder is opened anew for
    // reading.
    const int fd = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

void TPlace::OpenFolderOf(const std::string& path) {
    SplitPath(path, written_, name_);
    folder_ = OpenFolder(AT_FDCWD, written_);
    if (folder_ < 0)
        throw EFOpenError(path, SystemErrorText(errno));
}

// Runs last in both constructors, when folder_ and written_ no longer change.
void TPlace::Resolved() {
    shownFolder_ = FolderName(folder_, written_);
}

std::string TPlace::ReadLink() const {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folder_, name_.c_str(), target.data(), target.size());
        if (n < 0)
            throw EFOpenError(path_, SystemErrorText(errno));
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

TPosixTemporary::TPosixTemporary(const TPlace& place, const std::string& shownFile, int64_t size)
    : place_(place), shownFile_(shownFile), size_(size) {
#ifdef O_TMPFILE
    const int simulated = TestFault(TFaultCall::Tmpfile);
    fd_ = simulated != 0
              ? (errno = simulated, -1)
              : ::openat(place.Folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd_ >= 0)
        return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
        throw EFileError(CreateFailure(errno));
#endif
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        // Held back, so that no signal comes between the creation and its handler.
        const TSignalBlock block;
        const std::string name = TemporaryName(place.Name());
        fd_ = ::openat(place.Folder(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                       S_IRUSR | S_IWUSR);
        if (fd_ < 0 && errno != EEXIST)
            throw EFileError(CreateFailure(errno));
        if (fd_ >= 0)
            Named(name);
    }
    if (fd_ < 0)
        throw EFileError(CreateFailure(EEXIST));
}

// After a successful Replace or PlaceAsNew name_ is empty, so the placed file is not removed.
// Otherwise the name goes before the guard does, which leaves no moment when a signal could strand
// the file.
TPosixTemporary::~TPosixTemporary() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!name_.empty())
        ::unlinkat(place_.Folder(), name_.c_str(), 0);
    guard_.reset();
}

void TPosixTemporary::Finish() {
    if (::fsync(fd_) != 0)
        FailWith(errno);
    // A named file is closed here so that a late write error shows before the rename. An unnamed
    // one must stay open, since its descriptor is all that Link can reach it by.
    if (!name_.empty())
        Close();
}

void TPosixTemporary::Replace() {
    // No signal may come between giving the contents a name and the rename (or the removal
    // of that name when the rename fails).
    const TSignalBlock block;
    // Taken before LinkIn fills name_: it tells whether this call made the name and so must remove
    // it on failure.
    const bool linked = name_.empty();
    if (linked) {
        LinkIn();
        try {
            // Removing the name here, not in the destructor, keeps it within the time when signals
            // are held back; LinkIn sets up no guard for it.
            Close();
        } catch (...) {
            ::unlinkat(place_.Folder(), name_.c_str(), 0);
            name_.clear();
            throw;
        }
    }
    const int fault = TestFault(TFaultCall::Rename);
    // A simulated fault goes into errno and skips the rename, so both kinds of failure share the
    // code below.
    if ((fault != 0 && (errno = fault) != 0) ||
        ::renameat(place_.Folder(), name_.c_str(), place_.Folder(), place_.Name().c_str()) != 0) {
        // Saved first, because building the texts and unlinking may change errno.
        const int error = errno;
        const std::string shownName =
            (std::filesystem::path(place_.ShownFolder()) / name_).string();
        // A file that was named from the start keeps its name, for the destructor to remove.
        if (linked) {
            ::unlinkat(place_.Folder(), name_.c_str(), 0);
            name_.clear();
        }
        throw EFileError(RenameFailureText(shownName, shownFile_, SystemErrorText(error)));
    }
    name_.clear();
}

// Takes the strongest way available: a link for unnamed contents; for named ones a rename that
// refuses to replace, then a link, then a check and a plain rename. An existing name gives false
// and leaves the contents as they were, so the caller can try another name.
bool TPosixTemporary::PlaceAsNew(const std::string& name) {
    const TSignalBlock block;
    if (name_.empty()) {
        // A link refuses an existing name.
        const int error = Link(name);
        if (error == EEXIST)
            return false;
        if (error != 0)
            FailPlacing(name, error);
        name_.clear();
        Close();
        return true;
    }
#ifdef __linux__
    if (::renameat2(place_.Folder(), name_.c_str(), place_.Folder(), name.c_str(),
                    RENAME_NOREPLACE) == 0) {
        Placed();
        return true;
    }
    if (errno == EEXIST)
        return false;
    // These errors mean that the kernel or the file system lacks the no-replace rename, so the
    // next way is tried.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        FailPlacing(name, errno);
#endif
    // A hard link also refuses an existing name. The contents briefly have both names until the
    // hidden one is removed.
    if (::linkat(place_.Folder(), name_.c_str(), place_.Folder(), name.c_str(), 0) == 0) {
        ::unlinkat(place_.Folder(), name_.c_str(), 0);
        Placed();
        return true;
    }
    if (errno == EEXIST)
        return false;
    // A file system without hard links: a check just before the rename, the best it allows.
    struct stat st {};
    if (::fstatat(place_.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    if (::renameat(place_.Folder(), name_.c_str(), place_.Folder(), name.c_str()) != 0)
        FailPlacing(name, errno);
    Placed();
    return true;
}

// The hidden name no longer exists, so neither the destructor nor the signal handler may go on
// looking after it.
void TPosixTemporary::Placed() {
    name_.clear();
    guard_.reset();
}

void TPosixTemporary::FailPlacing(const std::string& name, int error) const {
    throw EFileError(
        RenameFailureText(shownFile_, (std::filesystem::path(place_.ShownFolder()) / name).string(),
                          SystemErrorText(error)));
}

// An unnamed file is linked through its entry in /proc; AT_SYMLINK_FOLLOW makes the link lead to
// the file and not to the entry itself. The form with an empty path comes second, since Linux may
// demand a privilege for it.
int TPosixTemporary::Link(const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    int rc = ::linkat(AT_FDCWD, self.c_str(), place_.Folder(), name.c_str(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
    if (rc != 0 && errno == ENOENT)  // no /proc
        rc = ::linkat(fd_, "", place_.Folder(), name.c_str(), AT_EMPTY_PATH);
#endif
    return rc == 0 ? 0 : errno;
}

void TPosixTemporary::Close() {
    const int closing = fd_;
    fd_ = -1;
    if (::close(closing) != 0) {
        const int error = errno;
        throw EWriteError(
            NewContentsFailureText(shownFile_, "", error, SystemErrorText(error), size_, false));
    }
}

void TPosixTemporary::Named(const std::string& name) {
    name_ = name;
    guard_ = std::make_unique<TTemporaryGuard>(place_.Folder(), name_);
}

void TPosixTemporary::LinkIn() {
    // Starts as EEXIST to enter the loop; only a taken name earns another attempt, up to 16.
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        const std::string name = TemporaryName(place_.Name());
        error = Link(name);
        if (error == 0) {
            name_ = name;  // signals are held back until it is renamed or removed
            return;
        }
    }
    throw EFileError(ReplaceFailureText(shownFile_, SystemErrorText(error), true));
}

std::string TPosixTemporary::CreateFailure(int error) const {
    return NewContentsFailureText(shownFile_, place_.ShownFolder(), error, SystemErrorText(error),
                                  size_, true);
}

}  // namespace kalvoro::commit
