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

#include <memory>
#include <random>
#include <system_error>

#include "file/Folders.h"
#include "file/SignalGuard.h"
#ifdef __linux__
#include <sys/xattr.h>
#endif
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
    throw EBackupError("Cannot keep the original of " + Quoted(file) + " as " + Quoted(backup) +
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

// A path as the user knows it: GetFinalPathNameByHandleW gives "\\?\C:\..." or
// "\\?\UNC\server\...", a form only for the system's own calls.
std::string Utf8(const std::filesystem::path& path) {
    std::wstring text = path.wstring();
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        text = L"\\\\" + text.substr(8);
    else if (text.rfind(L"\\\\?\\", 0) == 0)
        text = text.substr(4);
    const std::u8string u8 = std::filesystem::path(text).u8string();
    return std::string(u8.begin(), u8.end());
}

[[noreturn]] void FailWindows(const std::string& what) {
    throw EFileError(what + ". " + SystemErrorText(static_cast<int>(GetLastError())));
}

// The original copied to its backup (which must not exist) and flushed. While the commit holds
// the original without sharing, no one else may open it, this copy included: it is read through
// the held handle instead.
TBackupState CopyBackup(HANDLE held, const std::wstring& original, const std::wstring& backup,
                        const std::string& file, const std::string& shown) {
    if (held == nullptr) {
        if (!CopyFileW(original.c_str(), backup.c_str(), TRUE)) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                return TBackupState::Kept;
            FailBackup(file, shown, SystemErrorText(static_cast<int>(GetLastError())));
        }
    }
    HANDLE out =
        CreateFileW(backup.c_str(), GENERIC_WRITE, 0, nullptr,
                    held == nullptr ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        if (held != nullptr && GetLastError() == ERROR_FILE_EXISTS)
            return TBackupState::Kept;
        if (held == nullptr)
            DeleteFileW(backup.c_str());
        FailBackup(file, shown, SystemErrorText(static_cast<int>(GetLastError())));
    }
    bool ok = true;
    if (held != nullptr) {
        std::vector<uint8_t> buffer(VerifyChunk);
        for (int64_t at = 0;;) {
            OVERLAPPED o{};
            o.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
            o.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD got = 0;
            if (!ReadFile(held, buffer.data(), static_cast<DWORD>(buffer.size()), &got, &o)) {
                ok = GetLastError() == ERROR_HANDLE_EOF;
                break;
            }
            if (got == 0)
                break;
            DWORD put = 0;
            if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) {
                ok = false;
                break;
            }
            at += got;
        }
    }
    ok = ok && FlushFileBuffers(out);
    const DWORD error = GetLastError();
    CloseHandle(out);
    if (!ok) {
        DeleteFileW(backup.c_str());
        FailBackup(file, shown, SystemErrorText(static_cast<int>(error)));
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
        result.Backup =
            CopyBackup(original != nullptr ? static_cast<HANDLE>(original->Handle()) : nullptr,
                       target, backupName, result.File, result.BackupFile);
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

// The system's error of a call inside the commit; the commit turns it into a message that names
// the file.
[[noreturn]] void FailWith(int error) {
    throw std::system_error(error, std::generic_category());
}

void PWriteAll(int fd, const uint8_t* data, std::size_t count, int64_t offset) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t put =
            ::pwrite(fd, data + written, count - written, static_cast<off_t>(offset) + written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            FailWith(errno);
        if (put == 0)
            FailWith(EIO);
        written += static_cast<std::size_t>(put);
    }
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    PWriteAll(fd, bytes.data(), bytes.size(), 0);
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
            FailWith(errno);
        if (n == 0)
            throw EReadError();  // the original ended early: someone cut it meanwhile
    }
    return true;
#endif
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

const char* const NotChanged = "; the file was not changed";

// The new contents could not be written beside the file.
std::string WriteFailure(const std::string& file, int error, int64_t size) {
    std::string text =
        "Cannot write the patched copy of file " + Quoted(file) + ". " + SystemErrorText(error);
    if (error == ENOSPC || error == EDQUOT) {
        text += ". A patch writes a complete new copy of the file (" + std::to_string(size) +
                " bytes) beside it before it replaces it: free that much room on its disk and "
                "patch again";
    }
    return text + NotChanged;
}

// The folder of the file (links followed), held as a descriptor, and the file's name in it:
// every later step works relative to it, so that no path has to be whole and short.
class TPlace {
  public:
    // The name path gives, in its folder: a link of that name is replaced, not followed.
    explicit TPlace(const std::string& path) { OpenFolderOf(path); }

    // The file held open as heldFd, which path names: links are followed to it.
    TPlace(const std::string& path, int heldFd) {
        const auto fail = [&](int error) {
            throw EFOpenError(AbsolutePath(path), SystemErrorText(error));
        };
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
            shownFolder_ = absolute ? std::filesystem::path(targetFolder)
                                    : (shownFolder_ / targetFolder).lexically_normal();
        }
        struct stat held {};
        if (::fstat(heldFd, &held) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            throw EFOpenError(AbsolutePath(path),
                              "The file was replaced while it was being opened");
        }
    }
    ~TPlace() {
        if (folder_ >= 0)
            ::close(folder_);
    }
    TPlace(const TPlace&) = delete;
    TPlace& operator=(const TPlace&) = delete;

    int Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    std::string ShownFolder() const { return shownFolder_.string(); }

    // Makes a rename in the folder durable. The file is already replaced by then, so a folder
    // that cannot be flushed (some file systems refuse) is no reason to report a failure.
    void Flush() const {
        const int fd = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
    }

  private:
    void OpenFolderOf(const std::string& path) {
        std::string folder;
        SplitPath(NativePath(path), folder, name_);
        shownFolder_ = std::filesystem::path(AbsolutePath(path)).parent_path();
        folder_ = OpenFolder(AT_FDCWD, folder);
        if (folder_ < 0)
            throw EFOpenError(AbsolutePath(path), SystemErrorText(errno));
    }

    std::string ReadLink() const {
        std::string target(256, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(folder_, name_.c_str(), target.data(), target.size());
            if (n < 0)
                throw EFOpenError(shownFolder_ / name_, SystemErrorText(errno));
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                return target;
            }
            target.resize(target.size() * 2);
        }
    }

    int folder_ = -1;
    std::string name_;
    std::filesystem::path shownFolder_;
};

// A name for the new contents in the file's folder: hidden, unpredictable, and never longer
// than the longest name the folder takes.
std::string TemporaryName(const std::string& name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix = ".kalvoro-";
    for (int i = 0; i < 6; ++i)
        suffix += letters[random() % (sizeof letters - 1)];
    constexpr std::size_t NameMax = 255;
    if (1 + name.size() + suffix.size() <= NameMax)
        return "." + name + suffix;
    return suffix;
}

// The file that receives the new contents. Where the file system allows, it has no name until it
// replaces the file, so that nothing of it can be left behind; elsewhere it has a hidden name
// that a signal's handler removes.
class TTemporary {
  public:
    TTemporary(const TPlace& place, const std::string& shownFile, int64_t size)
        : place_(place), shownFile_(shownFile), size_(size) {
#ifdef O_TMPFILE
        const int simulated = TestFault("tmpfile");
        fd_ = simulated != 0 ? (errno = simulated, -1)
                             : ::openat(place.Folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                                        S_IRUSR | S_IWUSR);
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
    ~TTemporary() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.empty())
            ::unlinkat(place_.Folder(), name_.c_str(), 0);
        guard_.reset();
    }
    TTemporary(const TTemporary&) = delete;
    TTemporary& operator=(const TTemporary&) = delete;

    int Fd() const {
        return fd_;
    }

    // Flushes the new contents (and closes a named file); the system's error on failure.
    void Finish() {
        if (::fsync(fd_) != 0)
            FailWith(errno);
        if (!name_.empty())
            Close();
    }

    // Puts the new contents in the file's place in one rename.
    void Replace() {
        // No signal may come between giving the contents a name and the rename (or the removal
        // of that name when the rename fails).
        const TSignalBlock block;
        const bool linked = name_.empty();
        if (linked) {
            LinkIn();
            try {
                Close();
            } catch (...) {
                ::unlinkat(place_.Folder(), name_.c_str(), 0);
                name_.clear();
                throw;
            }
        }
        const int fault = TestFault("rename");
        if ((fault != 0 && (errno = fault) != 0) ||
            ::renameat(place_.Folder(), name_.c_str(), place_.Folder(), place_.Name().c_str()) !=
                0) {
            const int error = errno;
            const std::string shownName =
                (std::filesystem::path(place_.ShownFolder()) / name_).string();
            if (linked) {
                ::unlinkat(place_.Folder(), name_.c_str(), 0);
                name_.clear();
            }
            throw EFileError("Cannot rename file " + Quoted(shownName) + " to " +
                             Quoted(shownFile_) + ". " + SystemErrorText(error) + NotChanged);
        }
        name_.clear();
    }

    // Gives the contents the name `name` in the folder unless something of that name exists
    // (then false, and nothing is named).
    bool PlaceAsNew(const std::string& name) {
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
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            FailPlacing(name, errno);
#endif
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

  private:
    void Placed() {
        name_.clear();
        guard_.reset();
    }

    [[noreturn]] void FailPlacing(const std::string& name, int error) const {
        throw EFileError("Cannot rename file " + Quoted(shownFile_) + " to " +
                         Quoted((std::filesystem::path(place_.ShownFolder()) / name).string()) +
                         ". " + SystemErrorText(error) + NotChanged);
    }

    // Links the unnamed contents in as `name`: 0, or the error.
    int Link(const std::string& name) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        int rc = ::linkat(AT_FDCWD, self.c_str(), place_.Folder(), name.c_str(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
        if (rc != 0 && errno == ENOENT)  // no /proc
            rc = ::linkat(fd_, "", place_.Folder(), name.c_str(), AT_EMPTY_PATH);
#endif
        return rc == 0 ? 0 : errno;
    }

    void Close() {
        const int closing = fd_;
        fd_ = -1;
        if (::close(closing) != 0) {
            throw EWriteError(WriteFailure(shownFile_, errno, size_));
        }
    }

    void Named(const std::string& name) {
        name_ = name;
        guard_ = std::make_unique<TTemporaryGuard>(place_.Folder(), name_);
    }

    // Gives the unnamed file a hidden name, to be renamed over the file.
    void LinkIn() {
        int error = EEXIST;
        for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
            const std::string name = TemporaryName(place_.Name());
            error = Link(name);
            if (error == 0) {
                name_ = name;  // signals are held back until it is renamed or removed
                return;
            }
        }
        throw EFileError("Cannot replace file " + Quoted(shownFile_) + ". " +
                         SystemErrorText(error) + NotChanged);
    }

    std::string CreateFailure(int error) const {
        if (error == ENOSPC || error == EDQUOT)
            return WriteFailure(shownFile_, error, size_);
        if (error == EACCES || error == EPERM || error == EROFS) {
            return "Cannot patch file " + Quoted(shownFile_) + ": its folder " +
                   Quoted(place_.ShownFolder()) + " cannot be written (" + SystemErrorText(error) +
                   "). A patch writes the new contents beside the file and then puts them in its "
                   "place: make the folder writable, or copy the file into a folder you can "
                   "write and patch the copy" +
                   NotChanged;
        }
        return "Cannot create a new file in folder " + Quoted(place_.ShownFolder()) +
               " for the patched contents of " + Quoted(shownFile_) + ". " +
               SystemErrorText(error) + NotChanged;
    }

    const TPlace& place_;
    const std::string& shownFile_;
    int64_t size_;
    int fd_ = -1;
    std::string name_;  // while the contents have a name in the folder
    std::unique_ptr<TTemporaryGuard> guard_;
};

// ---- What the new file must keep of the old: owner, group, mode, extended attributes --------

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

[[noreturn]] void RefuseOwner(const std::string& file, const struct stat& st, int error) {
    throw EFileError("Cannot patch file " + Quoted(file) + " without changing its owner: it " +
                     "belongs to user " + std::to_string(st.st_uid) + " and group " +
                     std::to_string(st.st_gid) + ", and this user (" + std::to_string(::geteuid()) +
                     ") cannot give the patched copy that owner (" + SystemErrorText(error) +
                     "). Patch it as its owner or as root" + NotChanged);
}

[[noreturn]] void RefuseMode(const std::string& file, mode_t wanted, const std::string& got) {
    throw EFileError("Cannot patch file " + Quoted(file) +
                     " without changing its permissions: the patched copy cannot be given its "
                     "mode " +
                     Octal(wanted) + " (" + got + "). Patch it as its owner or as root" +
                     NotChanged);
}

[[noreturn]] void RefuseAttribute(const std::string& file, const std::string& name, int error) {
    throw EFileError("Cannot patch file " + Quoted(file) + " without losing its extended " +
                     "attribute " + Quoted(name) + ": it cannot be given to the patched copy (" +
                     SystemErrorText(error) +
                     "). Patch it as root, or copy the file without that attribute and patch the "
                     "copy" +
                     NotChanged);
}

#ifdef __linux__

// The names of a file's extended attributes; none where the file system has none.
std::vector<std::string> AttributeNames(int fd, const std::string& file) {
    std::vector<char> list;
    for (;;) {
        const ssize_t n = ::flistxattr(fd, nullptr, 0);
        if (n < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return {};
        if (n >= 0) {
            list.resize(static_cast<std::size_t>(n));
            const ssize_t got = n == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                break;
            }
        }
        if (errno != ERANGE)
            RefuseAttribute(file, "*", errno);
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// An attribute's value; nothing when the file has no such attribute.
std::optional<std::vector<char> > AttributeValue(int fd, const std::string& name) {
    std::vector<char> value;
    for (;;) {
        const ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (n < 0)
            return std::nullopt;
        value.resize(static_cast<std::size_t>(n));
        const ssize_t got = n == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

bool IsAccessList(const std::string& name) {
    return name.rfind("system.posix_acl", 0) == 0;
}

// The new file's attributes made the original's: those the folder gave it (an inherited access
// list) removed, the original's copied, the access list included.
void CopyAttributes(int to, int from, const std::string& file, bool afterMode) {
    const std::vector<std::string> wanted = AttributeNames(from, file);
    if (!afterMode) {
        for (const std::string& name : AttributeNames(to, file)) {
            if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                continue;
            // Labels the system gives every new file may not be removable; they are not the
            // original's to keep.
            if (::fremovexattr(to, name.c_str()) != 0 && IsAccessList(name))
                RefuseAttribute(file, name, errno);
        }
        return;
    }
    for (const std::string& name : wanted) {
        const auto value = AttributeValue(from, name);
        if (!value)
            RefuseAttribute(file, name, errno);
        if (AttributeValue(to, name) == value)
            continue;
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0)
            RefuseAttribute(file, name, errno);
    }
}

#else

void CopyAttributes(int, int, const std::string&, bool) {}

#endif

// A new file that replaces nothing (a result written elsewhere, a backup copy): the mode of
// `like`, and its owner and group where the process may; the permission bits suffice.
void GiveModeOf(int fd, const struct stat& like) {
    if (::fchmod(fd, like.st_mode & 07777) != 0)
        FailWith(errno);
    if (::fchown(fd, like.st_uid, like.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
}

// Gives the new file the original's owner, group, mode and attributes, or refuses. The owner
// comes first: changing it clears the set-user-ID and set-group-ID bits.
void KeepIdentity(int to, int from, const struct stat& st, const std::string& file) {
    if (::fchown(to, st.st_uid, st.st_gid) != 0)
        RefuseOwner(file, st, errno);
    CopyAttributes(to, from, file, false);
    if (::fchmod(to, st.st_mode & 07777) != 0)
        RefuseMode(file, st.st_mode, SystemErrorText(errno));
    CopyAttributes(to, from, file, true);
    struct stat now {};
    if (::fstat(to, &now) != 0)
        FailWith(errno);
    if (now.st_uid != st.st_uid || now.st_gid != st.st_gid)
        RefuseOwner(file, st, EPERM);
    if ((now.st_mode & 07777) != (st.st_mode & 07777))
        RefuseMode(file, st.st_mode, "it came out " + Octal(now.st_mode));
}

// ---- The original must still be what was read ---------------------------------------------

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

struct stat Status(const TFileStream& original, const std::string& path) {
    struct stat st {};
    if (::fstat(original.Handle(), &st) != 0)
        throw EFOpenError(AbsolutePath(path), SystemErrorText(errno));
    return st;
}


// The errors a file system gives for a hard link it cannot make.
bool NoHardLinks(int error) {
    return error == EPERM || error == EMLINK || error == EXDEV || error == EOPNOTSUPP ||
           error == ENOSYS || error == ENOTSUP;
}

// The original, still held, copied into a new file that becomes the backup unless one appeared
// meanwhile; flushed before it gets its name.
TBackupState CopyBackup(int originalFd, const struct stat& st, const TPlace& place,
                        const std::string& file, const std::string& backup) {
    TTemporary copy(place, backup, st.st_size);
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
    } catch (const EStreamError& e) {
        FailBackup(file, backup, e.what());
    } catch (const std::system_error& e) {
        FailBackup(file, backup, SystemErrorText(e.code().value()));
    }
    return copy.PlaceAsNew(place.Name() + BackupSuffix) ? TBackupState::Made : TBackupState::Kept;
}

// Keeps the original as NAME.orig unless something of that name exists: a second name for the
// original's own contents where the file system allows, else a copy.
TBackupState KeepOriginal(int originalFd, const struct stat& st, const TPlace& place,
                          const std::string& file, const std::string& backup) {
    const std::string backupName = place.Name() + BackupSuffix;
    struct stat existing {};
    if (::fstatat(place.Folder(), backupName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return TBackupState::Kept;
    if (errno != ENOENT)
        FailBackup(file, backup, SystemErrorText(errno));
    const int fault = TestFault("link");
    const int rc = fault != 0 ? (errno = fault, -1)
                              : ::linkat(place.Folder(), place.Name().c_str(), place.Folder(),
                                         backupName.c_str(), 0);
    if (rc == 0) {
        struct stat linked {};
        if (::fstatat(place.Folder(), backupName.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
            linked.st_dev == st.st_dev && linked.st_ino == st.st_ino) {
            return TBackupState::Made;
        }
        ::unlinkat(place.Folder(), backupName.c_str(), 0);
        FailBackup(file, backup, "The file was replaced while it was being patched");
    }
    if (errno == EEXIST)
        return TBackupState::Kept;
    if (!NoHardLinks(errno))
        FailBackup(file, backup, SystemErrorText(errno));
    return CopyBackup(originalFd, st, place, file, backup);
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


// A file with several names would leave the others with the old contents when it is replaced;
// a second name that is the file's own backup (left by a patch killed between the backup and
// the replacement) is what a backup is for.
void RefuseSplittingLinks(const TPlace& place, const struct stat& st, const std::string& file) {
    if (st.st_nlink <= 1)
        return;
    struct stat backup {};
    const std::string backupName = place.Name() + BackupSuffix;
    if (st.st_nlink == 2 &&
        ::fstatat(place.Folder(), backupName.c_str(), &backup, AT_SYMLINK_NOFOLLOW) == 0 &&
        backup.st_dev == st.st_dev && backup.st_ino == st.st_ino) {
        return;
    }
    throw EFileError("Cannot patch file " + Quoted(file) + ": it has " +
                     std::to_string(st.st_nlink) +
                     " hard links, and a patch would split them (the other names would keep the "
                     "old contents). Copy the file and patch the copy" +
                     NotChanged);
}

// Writes the result beside the file `place` names, flushes it, keeps the original as NAME.orig
// when asked and puts the result in its place: over it (replace) or as a new file. `held` is the
// open file the result replaces, whose owner, mode and attributes it takes and that a backup
// keeps (with `before`, what it was when it was read: it must still be that); `sourceFd` the file
// whose unchanged start the result shares.
void Commit(const TPlace& place, bool replace, int held, const struct stat* before, int sourceFd,
            int64_t sourceSize, const TMemoryStream& image, bool backup, bool verify,
            const std::string& path, TCommitResult& result) {
    THasher hasher(image);
    const std::string target = (std::filesystem::path(place.ShownFolder()) / place.Name()).string();
    result.File = target;
    struct stat st {};
    if (::fstat(held, &st) != 0)
        throw EFileError(SystemErrorText(errno));
    if (replace)
        RefuseSplittingLinks(place, st, target);
    const auto unchanged = [&] {
        if (before != nullptr)
            CheckUnchanged(held, *before, place, image, target);
    };

    TTemporary temporary(place, target, image.Size());
    const auto writeFailed = [&](int error) {
        unchanged();
        throw EWriteError(WriteFailure(target, error, image.Size()));
    };
    try {
        WriteContents(temporary.Fd(), sourceFd, sourceSize, image);
    } catch (const std::system_error& e) {
        writeFailed(e.code().value());
    } catch (const EReadError&) {
        unchanged();
        throw;
    }
    TestPause("temp-written");
    if (replace) {
        KeepIdentity(temporary.Fd(), held, st, target);
    } else {
        GiveModeOf(temporary.Fd(), st);
    }
    try {
        temporary.Finish();
    } catch (const std::system_error& e) {
        writeFailed(e.code().value());
    }
    TestPause("before-rename");
    // Before the backup, whose second name changes the original's change time.
    unchanged();

    if (backup) {
        result.BackupFile = target + BackupSuffix;
        result.Backup = KeepOriginal(held, st, place, target, result.BackupFile);
        // The backup must be on the disk before the original's name goes to the new contents.
        if (result.Backup == TBackupState::Made)
            place.Flush();
        TestPause("backup-made");
    }
    struct TUndoBackup {
        const TPlace& place;
        const TCommitResult& result;
        bool done = false;
        ~TUndoBackup() {
            if (!done && result.Backup == TBackupState::Made) {
                const std::string name = place.Name() + BackupSuffix;
                ::unlinkat(place.Folder(), name.c_str(), 0);
            }
        }
    } undo{place, result};
    if (replace) {
        temporary.Replace();
    } else if (!temporary.PlaceAsNew(place.Name())) {
        RefuseExistingOutput(target, path);
    }
    undo.done = true;
    TestPause("after-rename");
    // Make the rename itself durable; the file is already in place.
    place.Flush();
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
    const struct stat before = Status(original, path);
    TMemoryStream image(original);
    TestPause("after-read");
    edit(image);
    TCommitResult result;
    if (elsewhere) {
        const TPlace place(options.Output);
        Commit(place, false, original.Handle(), nullptr, original.Handle(), before.st_size, image,
               false, options.Verify, path, result);
    } else {
        const TPlace place(path, original.Handle());
        Commit(place, true, original.Handle(), &before, original.Handle(), before.st_size, image,
               options.Backup, options.Verify, path, result);
    }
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
    const TPlace place = present ? TPlace(path, current->Handle()) : TPlace(path);
    const std::string target = (std::filesystem::path(place.ShownFolder()) / place.Name()).string();
    TFileStream backup(target + BackupSuffix, TOpenMode::ReadOnly);
    TMemoryStream image(backup);
    check(image);
    TCommitResult result;
    Commit(place, present, present ? current->Handle() : backup.Handle(), nullptr,
           backup.Handle(), image.Size(), image, false, options.Verify, path, result);
    return result;
}

void WriteNew(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string file = AbsolutePath(path);
    const TPlace place(path);
    const auto size = static_cast<int64_t>(bytes.size());
    TTemporary temporary(place, file, size);
    try {
        PWriteAll(temporary.Fd(), bytes.data(), bytes.size(), 0);
        // A new file gets the permissions the user's umask gives any new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(temporary.Fd(), 0666 & ~mask) != 0)
            FailWith(errno);
        temporary.Finish();
    } catch (const std::system_error& e) {
        throw EWriteError(WriteFailure(file, e.code().value(), size));
    }
    TestPause("before-rename");
    // A link of that name is replaced, not followed.
    temporary.Replace();
    TestPause("after-rename");
    place.Flush();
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
