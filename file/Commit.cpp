#include "file/Commit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <thread>
#include <vector>
#include "file/Errors.h"
#include "file/Stream.h"
#include "file/TestPause.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// bcrypt.h needs windows.h first.
#include <bcrypt.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalvoro {

namespace {

const char* const BackupSuffix = ".orig";

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A careful tool does not silently overwrite a file it was not asked to change.
[[noreturn]] void RefuseExistingOutput(const std::string& output, const std::string& path) {
    throw EFileError("Cannot write the result to " + Quoted(AbsolutePath(output)) +
                     ": that file exists already. Name a file that does not exist yet, or "
                     "remove it first; " +
                     Quoted(AbsolutePath(path)) + " was not changed");
}

[[noreturn]] void FailBackup(const std::string& file, const std::string& backup,
                             const std::string& reason) {
    throw EFileError("Cannot keep the original of " + Quoted(file) + " as " + Quoted(backup) +
                     ". " + reason + "; the file was not changed");
}

// Hashes the result on a thread of its own while the disk is busy with the new file.
class THasher {
  public:
    explicit THasher(const TMemoryStream& image)
        : thread_([this, &image] {
              digest_ = Sha256({image.Data(), static_cast<std::size_t>(image.Size())});
          }) {}
    TSha256Digest Digest() {
        if (thread_.joinable())
            thread_.join();
        return digest_;
    }

  private:
    TSha256Digest digest_{};
    std::jthread thread_;
};

std::string VerifyFailure(const std::string& file, int64_t offset, const TCommitResult& result) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(offset));
    std::string text = "Verification of file " + Quoted(file) +
                       " failed: what was read back from the disk differs from what was "
                       "written, first at offset " +
                       std::to_string(offset) + " (" + hex + ")";
    if (result.Backup != TBackupState::None)
        text += ". The original is kept as " + Quoted(result.BackupFile);
    return text;
}

// The first offset at which `got` differs from `want`, both `size` bytes, or -1.
int64_t FirstDifference(const uint8_t* got, const uint8_t* want, std::size_t size) {
    if (std::memcmp(got, want, size) == 0)
        return -1;
    std::size_t i = 0;
    while (got[i] == want[i])
        ++i;
    return static_cast<int64_t>(i);
}

// Block size of the read-back.
constexpr std::size_t VerifyChunk = 1u << 20;

#ifdef _WIN32

// The file the handle refers to, with links resolved.
std::wstring FinalPath(HANDLE h) {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED);
    if (n == 0 || n >= buffer.size())
        return std::wstring();
    buffer.resize(n);
    return buffer;
}

// A new file beside target under a random name, created exclusively; INVALID_HANDLE_VALUE when
// that fails.
HANDLE CreateTemporary(const std::filesystem::path& target, std::wstring& name) {
    HANDLE tmp = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && tmp == INVALID_HANDLE_VALUE; ++attempt) {
        uint64_t random = 0;
        BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        name = (target.parent_path() /
                (L"." + target.filename().wstring() + L"." + std::to_wstring(random) + L".tmp"))
                   .wstring();
        tmp = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (tmp == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return tmp;
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

[[noreturn]] void FailWindows(const std::string& what) {
    throw EFileError(what + ". " + SystemErrorText(static_cast<int>(GetLastError())));
}

// The original, still held, copied to its backup (which must not exist) and flushed.
TBackupState CopyBackup(const std::wstring& original, const std::wstring& backup,
                        const std::string& file, const std::string& shown) {
    if (!CopyFileW(original.c_str(), backup.c_str(), TRUE)) {
        if (GetLastError() == ERROR_FILE_EXISTS)
            return TBackupState::Kept;
        FailBackup(file, shown, SystemErrorText(static_cast<int>(GetLastError())));
    }
    HANDLE h = CreateFileW(backup.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    if (!flushed) {
        DeleteFileW(backup.c_str());
        FailBackup(file, shown, SystemErrorText(static_cast<int>(GetLastError())));
    }
    return TBackupState::Made;
}

void VerifyOnDisk(const std::wstring& target, const TMemoryStream& image,
                  const TCommitResult& result) {
    // Without the cache: every read goes to the disk, in whole sectors into an aligned buffer.
    HANDLE h = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_NO_BUFFERING, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        FailWindows("Cannot read back file " + Quoted(result.File));
    struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{h};
    TestPause("before-verify");
    const int64_t size = image.Size();
    LARGE_INTEGER got{};
    if (!GetFileSizeEx(h, &got))
        FailWindows("Cannot read back file " + Quoted(result.File));
    std::vector<uint8_t> buffer(VerifyChunk + 4096);
    uint8_t* aligned = buffer.data() + (4096 - reinterpret_cast<uintptr_t>(buffer.data()) % 4096);
    int64_t at = 0;
    while (at < std::min<int64_t>(size, got.QuadPart)) {
        DWORD n = 0;
        if (!ReadFile(h, aligned, static_cast<DWORD>(VerifyChunk), &n, nullptr) || n == 0)
            FailWindows("Cannot read back file " + Quoted(result.File));
        const auto count = static_cast<std::size_t>(std::min<int64_t>(n, size - at));
        const int64_t diff = FirstDifference(aligned, image.Data() + at, count);
        if (diff >= 0)
            throw EVerifyError(VerifyFailure(result.File, at + diff, result));
        at += n;
    }
    if (got.QuadPart != size)
        throw EVerifyError(
            VerifyFailure(result.File, std::min<int64_t>(size, got.QuadPart), result));
}

// Writes the result beside target, flushes it, keeps the backup when asked and puts the result
// in target's place: over it (replace) or as a new file.
void Commit(const std::wstring& target, bool replace, TFileStream* original,
            const TMemoryStream& image, bool backup, bool verify, const std::string& path,
            TCommitResult& result) {
    THasher hasher(image);
    const std::filesystem::path targetPath(target);
    result.File = Utf8(targetPath);
    std::wstring tmpName;
    HANDLE tmp = CreateTemporary(targetPath, tmpName);
    if (tmp == INVALID_HANDLE_VALUE) {
        throw EFCreateError(Utf8(std::filesystem::path(tmpName)),
                            SystemErrorText(static_cast<int>(GetLastError())));
    }
    bool done = false;
    struct Cleanup {
        HANDLE& h;
        const std::wstring& name;
        bool& done;
        ~Cleanup() {
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            if (!done)
                DeleteFileW(name.c_str());
        }
    } cleanup{tmp, tmpName, done};

    const uint8_t* bytes = image.Data();
    const auto size = static_cast<std::size_t>(image.Size());
    std::size_t written = 0;
    while (written < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(tmp, bytes + written, chunk, &put, nullptr) || put == 0) {
            throw EWriteError();
        }
        written += put;
    }
    if (!FlushFileBuffers(tmp))
        throw EWriteError();
    CloseHandle(tmp);
    tmp = INVALID_HANDLE_VALUE;
    TestPause("before-rename");
    const std::wstring backupName = target + L".orig";
    if (backup) {
        result.BackupFile = result.File + BackupSuffix;
        result.Backup = CopyBackup(target, backupName, result.File, result.BackupFile);
        TestPause("backup-made");
    }
    // The original is held without sharing, which would refuse the replacement: it is released
    // only now, when the complete new contents are safely on disk.
    if (original != nullptr)
        original->Close();
    if (!MoveFileExW(tmpName.c_str(), target.c_str(),
                     (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (result.Backup == TBackupState::Made)
            DeleteFileW(backupName.c_str());
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            RefuseExistingOutput(result.File, path);
        throw EFileError("Cannot replace file " + Quoted(AbsolutePath(path)) + ". " +
                         SystemErrorText(static_cast<int>(error)));
    }
    done = true;
    TestPause("after-rename");
    if (verify)
        VerifyOnDisk(target, image, result);
    result.Sha256 = hasher.Digest();
}

std::wstring HeldTarget(const std::string& path, const TFileStream& original) {
    const std::wstring target = FinalPath(static_cast<HANDLE>(original.Handle()));
    if (target.empty()) {
        throw EFOpenError(AbsolutePath(path), SystemErrorText(static_cast<int>(GetLastError())));
    }
    return target;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(WidePath(NativePath(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TCommitResult CommitEdit(const std::string& path, const std::function<void(TMemoryStream&)>& edit,
                         const TCommitOptions& options) {
    TestPause("before-open");
    const bool elsewhere = !options.Output.empty();
    if (elsewhere && Exists(options.Output))
        RefuseExistingOutput(options.Output, path);
    TFileStream original(path, elsewhere ? TOpenMode::ReadOnly : TOpenMode::ReadWrite);
    TMemoryStream image(original);
    TestPause("after-read");
    edit(image);
    TCommitResult result;
    if (elsewhere) {
        Commit(WidePath(AbsolutePath(options.Output)), false, nullptr, image, false, options.Verify,
               path, result);
    } else {
        Commit(HeldTarget(path, original), true, &original, image, options.Backup, options.Verify,
               path, result);
    }
    return result;
}

TCommitResult CommitRestore(const std::string& path,
                            const std::function<void(TMemoryStream&)>& check,
                            const TCommitOptions& options) {
    const bool present = Exists(path);
    std::optional<TFileStream> current;
    if (present)
        current.emplace(path, TOpenMode::ReadWrite);
    const std::string backupPath = present ? BackupPathOf(path) : AbsolutePath(path) + BackupSuffix;
    TFileStream backup(backupPath, TOpenMode::ReadOnly);
    TMemoryStream image(backup);
    check(image);
    TCommitResult result;
    const std::wstring target = present ? HeldTarget(path, *current) : WidePath(AbsolutePath(path));
    Commit(target, present, present ? &*current : nullptr, image, false, options.Verify, path,
           result);
    return result;
}

void WriteNew(const std::string& path, std::span<const uint8_t> bytes) {
    const std::filesystem::path target(WidePath(path));
    std::wstring tmpName;
    HANDLE tmp = CreateTemporary(target, tmpName);
    if (tmp == INVALID_HANDLE_VALUE) {
        throw EFCreateError(path + ".tmp", SystemErrorText(static_cast<int>(GetLastError())));
    }
    bool ok = true;
    for (std::size_t written = 0; ok && written < bytes.size();) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD put = 0;
        ok = WriteFile(tmp, bytes.data() + written, chunk, &put, nullptr) && put != 0;
        written += put;
    }
    ok = ok && FlushFileBuffers(tmp);
    CloseHandle(tmp);
    // A link of that name is replaced, not followed.
    if (!ok || !MoveFileExW(tmpName.c_str(), target.wstring().c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int error = static_cast<int>(GetLastError());
        DeleteFileW(tmpName.c_str());
        if (!ok)
            throw EWriteError();
        throw EFileError("Cannot replace file \"" + AbsolutePath(path) + "\". " +
                         SystemErrorText(error));
    }
}

std::string ResolvedPath(const std::string& path) {
    HANDLE h = CreateFileW(WidePath(NativePath(path)).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return AbsolutePath(path);
    const std::wstring target = FinalPath(h);
    CloseHandle(h);
    return target.empty() ? AbsolutePath(path) : Utf8(std::filesystem::path(target));
}

#else  // POSIX

void PWriteAll(int fd, const uint8_t* data, std::size_t count, int64_t offset) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t put =
            ::pwrite(fd, data + written, count - written, static_cast<off_t>(offset) + written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError();
        written += static_cast<std::size_t>(put);
    }
}

// Copies the first `count` bytes of `from` to `to` inside the kernel. False, with nothing copied,
// where the file system cannot do that.
bool CopyInKernel(int from, int to, int64_t count) {
#ifndef __linux__
    (void)from;
    (void)to;
    (void)count;
    return false;
#else
    loff_t in = 0;
    loff_t out = 0;
    while (in < count) {
        const ssize_t n =
            ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(count - in), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && in == 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            return false;
        }
        if (n < 0)
            throw EWriteError();
        if (n == 0)
            throw EReadError();  // the original ended early: someone cut it meanwhile
    }
    return true;
#endif
}

// Ranges of changed bytes closer than this are written as one.
constexpr int64_t JoinGap = 4096;

// Fills the new file: the unchanged start of the source is copied inside the kernel and only
// what the edits wrote goes through memory; everything is written from memory where the file
// system cannot copy or the edits did not say what they changed. The image is only read: the
// hasher reads it at the same time.
void WriteContents(int fd, int sourceFd, int64_t sourceSize, const TMemoryStream& image) {
    const int64_t size = image.Size();
    const int64_t keep = std::min({image.LowestSize(), sourceSize, size});
    if (image.ChangedAll() || !CopyInKernel(sourceFd, fd, keep)) {
        PWriteAll(fd, image.Data(), static_cast<std::size_t>(size), 0);
        return;
    }
    // Bytes past `keep` that no edit wrote are zero, as a grown file is.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        throw EWriteError();
    for (const TMemoryStream::TRange& r : image.WrittenRanges(JoinGap)) {
        const int64_t end = std::min(r.End, size);
        if (r.First < end)
            PWriteAll(fd, image.Data() + r.First, static_cast<std::size_t>(end - r.First), r.First);
    }
}

// The regular file that path names, symbolic links resolved, checked to be the one held open.
std::string ResolveTarget(const std::string& path, const TFileStream& original) {
    char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
    if (resolved == nullptr)
        throw EFOpenError(AbsolutePath(path), SystemErrorText(errno));
    std::string target(resolved);
    ::free(resolved);
    struct stat held {};
    struct stat named {};
    if (::fstat(original.Handle(), &held) != 0 || ::stat(target.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        throw EFOpenError(AbsolutePath(path), "The file was replaced while it was being opened");
    }
    return target;
}

void FlushFolder(const std::string& folder) {
    // A folder that cannot be flushed (some file systems refuse) is no reason to fail.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

// A new, exclusively created file with an unpredictable hidden name beside `beside`, removed
// again unless Keep() was called.
class TTemporary {
  public:
    explicit TTemporary(const std::string& beside) {
        const std::filesystem::path besidePath(beside);
        name_ =
            (besidePath.parent_path() / ("." + besidePath.filename().string() + ".kalvoro-XXXXXX"))
                .string();
        const std::string pattern = name_;
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0)
            throw EFCreateError(pattern, SystemErrorText(errno));
    }
    ~TTemporary() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!kept_)
            ::unlink(name_.c_str());
    }
    TTemporary(const TTemporary&) = delete;
    TTemporary& operator=(const TTemporary&) = delete;

    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }

    // Gives the file the mode (and owner and group where the process may) of `like`, flushes
    // and closes it.
    void Finish(const struct stat& like) {
        if (::fchmod(fd_, like.st_mode & 07777) != 0) {
            throw EFileError("Cannot set the permissions of file " + Quoted(name_) + ". " +
                             SystemErrorText(errno));
        }
        // Keeping the owner needs privileges the process may not have; the permission bits
        // suffice.
        if (::fchown(fd_, like.st_uid, like.st_gid) != 0)
            (void)::fchown(fd_, static_cast<uid_t>(-1), like.st_gid);
        if (::fsync(fd_) != 0)
            throw EWriteError();
        const int closing = fd_;
        fd_ = -1;
        if (::close(closing) != 0)
            throw EWriteError();
    }
    void Keep() { kept_ = true; }

  private:
    std::string name_;
    int fd_ = -1;
    bool kept_ = false;
};

[[noreturn]] bool RenameNewFailed(const std::string& from, const std::string& to) {
    throw EFileError("Cannot rename file " + Quoted(from) + " to " + Quoted(to) + ". " +
                     SystemErrorText(errno));
}

// Renames `from` to `to` unless `to` exists (then false and nothing is renamed).
bool RenameNew(const std::string& from, const std::string& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return RenameNewFailed(from, to);
#endif
    // A hard link refuses an existing name as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // A file system without hard links: a check just before the rename, the best it allows.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return false;
    if (::rename(from.c_str(), to.c_str()) != 0)
        return RenameNewFailed(from, to);
    return true;
}

// The errors a file system gives for a hard link it cannot make.
bool NoHardLinks(int error) {
    return error == EPERM || error == EMLINK || error == EXDEV || error == EOPNOTSUPP ||
           error == ENOSYS || error == ENOTSUP;
}

// The original, still held, copied into a new file that becomes the backup unless one appeared
// meanwhile; flushed before it gets its name.
TBackupState CopyBackup(int originalFd, const struct stat& st, const std::string& file,
                        const std::string& backup) {
    TTemporary copy(backup);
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
        copy.Finish(st);
    } catch (const EStreamError& e) {
        FailBackup(file, backup, e.what());
    }
    if (!RenameNew(copy.Name(), backup))
        return TBackupState::Kept;
    copy.Keep();
    return TBackupState::Made;
}

// Keeps the original as `backup` unless something of that name exists: a second name for the
// original's own contents where the file system allows, else a copy.
TBackupState KeepOriginal(int originalFd, const struct stat& st, const std::string& file,
                          const std::string& backup) {
    struct stat existing {};
    if (::lstat(backup.c_str(), &existing) == 0)
        return TBackupState::Kept;
    if (errno != ENOENT)
        FailBackup(file, backup, SystemErrorText(errno));
    const int fault = TestFault("link");
    const int rc = fault != 0 ? (errno = fault, -1) : ::link(file.c_str(), backup.c_str());
    if (rc == 0) {
        struct stat linked {};
        if (::lstat(backup.c_str(), &linked) == 0 && linked.st_dev == st.st_dev &&
            linked.st_ino == st.st_ino) {
            return TBackupState::Made;
        }
        ::unlink(backup.c_str());
        FailBackup(file, backup, "The file was replaced while it was being patched");
    }
    if (errno == EEXIST)
        return TBackupState::Kept;
    if (!NoHardLinks(errno))
        FailBackup(file, backup, SystemErrorText(errno));
    return CopyBackup(originalFd, st, file, backup);
}

void VerifyOnDisk(const std::string& file, const TMemoryStream& image,
                  const TCommitResult& result) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(file, SystemErrorText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fdatasync(fd) != 0)
        throw EWriteError();
    TestPause("before-verify");
    // Flushed pages are clean and can be dropped: the reads below then come from the disk.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFOpenError(file, SystemErrorText(errno));
    const int64_t size = image.Size();
    const int64_t common = std::min<int64_t>(size, st.st_size);
    std::vector<uint8_t> block(VerifyChunk);
    for (int64_t at = 0; at < common;) {
        const ssize_t n = ::pread(fd, block.data(),
                                  static_cast<std::size_t>(std::min<int64_t>(
                                      static_cast<int64_t>(block.size()), common - at)),
                                  at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EVerifyError(VerifyFailure(file, at, result));
        const int64_t diff =
            FirstDifference(block.data(), image.Data() + at, static_cast<std::size_t>(n));
        if (diff >= 0)
            throw EVerifyError(VerifyFailure(file, at + diff, result));
        at += n;
    }
    if (st.st_size != size)
        throw EVerifyError(VerifyFailure(file, common, result));
}

// Writes the result beside target, flushes it, keeps the original as target.orig when asked
// and puts the result in target's place: over it (replace) or as a new file. `held` is the open
// original whose mode the result takes and that a backup keeps; `sourceFd` the file whose
// unchanged start the result shares.
void Commit(const std::string& target, bool replace, int held, int sourceFd, int64_t sourceSize,
            const TMemoryStream& image, bool backup, bool verify, const std::string& path,
            TCommitResult& result) {
    THasher hasher(image);
    result.File = target;
    struct stat st {};
    if (::fstat(held, &st) != 0)
        throw EFileError(SystemErrorText(errno));

    TTemporary temporary(target);
    WriteContents(temporary.Fd(), sourceFd, sourceSize, image);
    TestPause("temp-written");
    temporary.Finish(st);
    TestPause("before-rename");

    const std::string folder = std::filesystem::path(target).parent_path().string();
    if (backup) {
        result.BackupFile = target + BackupSuffix;
        result.Backup = KeepOriginal(held, st, target, result.BackupFile);
        // The backup must be on the disk before the original's name goes to the new contents.
        if (result.Backup == TBackupState::Made)
            FlushFolder(folder);
        TestPause("backup-made");
    }
    struct TUndoBackup {
        const TCommitResult& result;
        bool done = false;
        ~TUndoBackup() {
            if (!done && result.Backup == TBackupState::Made)
                ::unlink(result.BackupFile.c_str());
        }
    } undo{result};
    if (replace) {
        const int fault = TestFault("rename");
        if ((fault != 0 && (errno = fault)) ||
            ::rename(temporary.Name().c_str(), target.c_str()) != 0) {
            throw EFileError("Cannot rename file " + Quoted(temporary.Name()) + " to " +
                             Quoted(target) + ". " + SystemErrorText(errno));
        }
    } else if (!RenameNew(temporary.Name(), target)) {
        RefuseExistingOutput(target, path);
    }
    temporary.Keep();
    undo.done = true;
    TestPause("after-rename");
    // Make the rename itself durable; the file is already in place.
    FlushFolder(folder);
    if (verify)
        VerifyOnDisk(target, image, result);
    result.Sha256 = hasher.Digest();
}

TCommitResult CommitEdit(const std::string& path, const std::function<void(TMemoryStream&)>& edit,
                         const TCommitOptions& options) {
    TestPause("before-open");
    const bool elsewhere = !options.Output.empty();
    struct stat existing {};
    if (elsewhere && ::lstat(NativePath(options.Output).c_str(), &existing) == 0)
        RefuseExistingOutput(options.Output, path);
    TFileStream original(path, elsewhere ? TOpenMode::ReadOnly : TOpenMode::ReadWrite);
    TMemoryStream image(original);
    const int64_t originalSize = image.Size();
    TestPause("after-read");
    edit(image);
    TCommitResult result;
    const std::string target =
        elsewhere ? AbsolutePath(options.Output) : ResolveTarget(path, original);
    Commit(target, !elsewhere, original.Handle(), original.Handle(), originalSize, image,
           !elsewhere && options.Backup, options.Verify, path, result);
    // The original is released when this returns, after the new contents have replaced it.
    return result;
}

TCommitResult CommitRestore(const std::string& path,
                            const std::function<void(TMemoryStream&)>& check,
                            const TCommitOptions& options) {
    struct stat st {};
    const bool present = ::stat(NativePath(path).c_str(), &st) == 0;
    // The file is held as a patch holds it, so that no other instance of this tool works on it
    // meanwhile; a missing file is made anew.
    std::optional<TFileStream> current;
    if (present)
        current.emplace(path, TOpenMode::ReadWrite);
    const std::string target = present ? ResolveTarget(path, *current) : AbsolutePath(path);
    TFileStream backup(target + BackupSuffix, TOpenMode::ReadOnly);
    TMemoryStream image(backup);
    check(image);
    TCommitResult result;
    Commit(target, present, present ? current->Handle() : backup.Handle(), backup.Handle(),
           image.Size(), image, false, options.Verify, path, result);
    return result;
}

void WriteNew(const std::string& path, std::span<const uint8_t> bytes) {
    TTemporary tmp(path);
    try {
        PWriteAll(tmp.Fd(), bytes.data(), bytes.size(), 0);
    } catch (const EWriteError&) {
        // A full disk or a size limit: say which.
        throw EFileError("Cannot write file " + Quoted(tmp.Name()) + ". " + SystemErrorText(errno));
    }
    // A new file gets the permissions the user's umask gives any new file, and its user.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat like {};
    like.st_mode = 0666 & ~mask;
    like.st_uid = ::geteuid();
    like.st_gid = ::getegid();
    tmp.Finish(like);
    TestPause("before-rename");
    // A link of that name is replaced, not followed.
    if (::rename(tmp.Name().c_str(), path.c_str()) != 0) {
        throw EFileError("Cannot rename file " + Quoted(tmp.Name()) + " to " + Quoted(path) +
                         ". " + SystemErrorText(errno));
    }
    tmp.Keep();
    TestPause("after-rename");
    const std::string folder = std::filesystem::path(path).parent_path().string();
    FlushFolder(folder.empty() ? "." : folder);
}

std::string ResolvedPath(const std::string& path) {
    char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
    if (resolved == nullptr)
        return AbsolutePath(path);
    std::string target(resolved);
    ::free(resolved);
    return target;
}

#endif

}  // namespace

TCommitResult EditFileAtomically(const std::string& path,
                                 const std::function<void(TMemoryStream&)>& edit,
                                 const TCommitOptions& options) {
    return CommitEdit(path, edit, options);
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    WriteNew(NativePath(path), bytes);
}

std::string BackupPathOf(const std::string& path) {
    return ResolvedPath(path) + BackupSuffix;
}

TCommitResult RestoreBackup(const std::string& path,
                            const std::function<void(TMemoryStream&)>& check,
                            const TCommitOptions& options) {
    return CommitRestore(path, check, options);
}

}  // namespace kalvoro
