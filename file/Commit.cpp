#include "file/Commit.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <span>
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
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalvoro {

namespace {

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

void Replace(const std::string& path, TFileStream& original, const TMemoryStream& image) {
    const std::vector<uint8_t>& bytes = image.Bytes();
    const std::wstring target = FinalPath(static_cast<HANDLE>(original.Handle()));
    if (target.empty()) {
        throw EFOpenError(AbsolutePath(path), SystemErrorText(static_cast<int>(GetLastError())));
    }
    const std::filesystem::path targetPath(target);
    std::wstring tmpName;
    HANDLE tmp = CreateTemporary(targetPath, tmpName);
    if (tmp == INVALID_HANDLE_VALUE) {
        throw EFCreateError(std::filesystem::path(tmpName).string(),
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

    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(tmp, bytes.data() + written, chunk, &put, nullptr) || put == 0) {
            throw EWriteError();
        }
        written += put;
    }
    if (!FlushFileBuffers(tmp))
        throw EWriteError();
    CloseHandle(tmp);
    tmp = INVALID_HANDLE_VALUE;
    // The original is held without sharing, which would refuse the replacement: it is released
    // only now, when the complete new contents are safely on disk.
    original.Close();
    if (!MoveFileExW(tmpName.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw EFileError("Cannot replace file \"" + AbsolutePath(path) + "\". " +
                         SystemErrorText(static_cast<int>(GetLastError())));
    }
    done = true;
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
            throw EWriteError();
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

// A new file beside target, created exclusively under a random name and removed again unless
// it was renamed over target.
class TTemporary {
  public:
    explicit TTemporary(const std::filesystem::path& target) {
        Name = (target.parent_path() / ("." + target.filename().string() + ".kalvoro-XXXXXX"))
                   .string();
        const std::string pattern = Name;
        // mkostemp creates the file exclusively under a random name.
        Fd = ::mkostemp(Name.data(), O_CLOEXEC);
        if (Fd < 0)
            throw EFCreateError(pattern, SystemErrorText(errno));
    }
    TTemporary(const TTemporary&) = delete;
    TTemporary& operator=(const TTemporary&) = delete;
    ~TTemporary() {
        if (Fd >= 0)
            ::close(Fd);
        if (!Renamed)
            ::unlink(Name.c_str());
    }

    // Flushes and closes the file and renames it over target, which may be a link: the link
    // is replaced, not followed. Then the folder is flushed.
    void RenameOver(const std::string& target) {
        if (::fsync(Fd) != 0)
            throw EWriteError();
        const int closing = Fd;
        Fd = -1;
        if (::close(closing) != 0)
            throw EWriteError();
        TestPause("before-rename");
        if (::rename(Name.c_str(), target.c_str()) != 0) {
            throw EFileError("Cannot rename file \"" + Name + "\" to \"" + target + "\". " +
                             SystemErrorText(errno));
        }
        Renamed = true;
        TestPause("after-rename");
        // Make the rename itself durable. The file is already replaced, so a folder that cannot
        // be flushed (some file systems refuse) is no reason to report a failure.
        const std::string folder = std::filesystem::path(target).parent_path().string();
        const int dirFd =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            (void)::fsync(dirFd);
            ::close(dirFd);
        }
    }

    std::string Name;
    int Fd = -1;

  private:
    bool Renamed = false;
};

void Replace(const std::string& path, TFileStream& original, int64_t originalSize,
             const TMemoryStream& image) {
    const std::string target = ResolveTarget(path, original);
    TTemporary tmp{std::filesystem::path(target)};
    WriteContents(tmp.Fd, original.Handle(), originalSize, image);
    TestPause("temp-written");
    struct stat st {};
    if (::fstat(original.Handle(), &st) != 0)
        throw EFileError(SystemErrorText(errno));
    if (::fchmod(tmp.Fd, st.st_mode & 07777) != 0) {
        throw EFileError("Cannot set the permissions of file \"" + tmp.Name + "\". " +
                         SystemErrorText(errno));
    }
    // Keeping the owner needs privileges the process may not have; the permission bits suffice.
    if (::fchown(tmp.Fd, st.st_uid, st.st_gid) != 0) {
        (void)::fchown(tmp.Fd, static_cast<uid_t>(-1), st.st_gid);
    }
    tmp.RenameOver(target);
}

void WriteNew(const std::string& path, std::span<const uint8_t> bytes) {
    TTemporary tmp{std::filesystem::path(path)};
    try {
        PWriteAll(tmp.Fd, bytes.data(), bytes.size(), 0);
    } catch (const EWriteError&) {
        // A full disk or a size limit: say which.
        throw EFileError("Cannot write file \"" + tmp.Name + "\". " + SystemErrorText(errno));
    }
    // A new file gets the permissions the user's umask gives any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(tmp.Fd, 0666 & ~mask) != 0) {
        throw EFileError("Cannot set the permissions of file \"" + tmp.Name + "\". " +
                         SystemErrorText(errno));
    }
    tmp.RenameOver(path);
}

#endif

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    WriteNew(NativePath(path), bytes);
}

void EditFileAtomically(const std::string& path, const std::function<void(TMemoryStream&)>& edit) {
    TestPause("before-open");
    TFileStream original(path, TOpenMode::ReadWrite);
    TMemoryStream image(original);
    const int64_t originalSize = image.Size();
    TestPause("after-read");
    edit(image);
#ifdef _WIN32
    (void)originalSize;
    Replace(path, original, image);
#else
    Replace(path, original, originalSize, image);
#endif
    // The original is released here, after the new contents have replaced it.
}

}  // namespace kalvoro
