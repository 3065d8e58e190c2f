#include "file/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "file/Errors.h"
#include "file/Folders.h"
#include "file/SignalGuard.h"
#include "file/TestPause.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalvoro {

namespace {

// Room to grow without moving the buffer: a patch may extend an image by a few megabytes, and a
// reallocation would hold the old and the new buffer at once. Unused capacity costs no memory.
constexpr std::size_t GrowthRoom = 16u << 20;

void CheckPosition(int64_t position) {
    if (position < 0)
        throw EFileError("Invalid stream position");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::Seek(int64_t position) {
    CheckPosition(position);
    position_ = position;
    return position_;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (Read(buffer, count) != count)
        throw EReadError();
}

void TStream::CopyFrom(TStream& source, std::size_t count) {
    // The whole block is read before anything is written, so a short source writes nothing and
    // overlapping ranges of one file are safe.
    std::vector<uint8_t> block(count);
    source.ReadBuffer(block.data(), count);
    Write(block.data(), count);
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::TMemoryStream(std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)), lowestSize_(static_cast<int64_t>(bytes_.size())) {}

TMemoryStream::TMemoryStream(TFileStream& file) {
    const auto size = static_cast<std::size_t>(file.Size());
    lowestSize_ = static_cast<int64_t>(size);
#ifndef _WIN32
    if (size > 0) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.Handle(), 0);
        // Only a watched mapping survives another program cutting the file.
        if (p != MAP_FAILED && WatchMapping(p, size)) {
            map_ = static_cast<uint8_t*>(p);
            mapLength_ = size;
            mapSize_ = size;
            return;
        }
        if (p != MAP_FAILED)
            ::munmap(p, size);
    }
#endif
    bytes_.reserve(size + GrowthRoom);
    bytes_.resize(size);
    file.Seek(0);
    file.ReadBuffer(bytes_.data(), size);
}

TMemoryStream::~TMemoryStream() {
    Unmap();
}

void TMemoryStream::Unmap() const {
#ifndef _WIN32
    if (map_ == nullptr)
        return;
    ::munmap(map_, mapLength_);
    lostPages_ = lostPages_ || MappingFaulted();
    UnwatchMapping();
#endif
    map_ = nullptr;
}

bool TMemoryStream::LostPages() const {
#ifndef _WIN32
    if (map_ != nullptr)
        return lostPages_ || MappingFaulted();
#endif
    return lostPages_;
}

void TMemoryStream::Materialize() const {
    if (map_ == nullptr)
        return;
    std::vector<uint8_t> bytes;
    try {
        bytes.reserve(mapSize_ + GrowthRoom);
    } catch (const std::bad_alloc&) {
        bytes.reserve(mapSize_);
    }
    bytes.assign(map_, map_ + mapSize_);
    bytes_ = std::move(bytes);
    Unmap();
}

int64_t TMemoryStream::Size() const {
    return static_cast<int64_t>(map_ != nullptr ? mapSize_ : bytes_.size());
}

const uint8_t* TMemoryStream::Data() const {
    return map_ != nullptr ? map_ : bytes_.data();
}

const std::vector<uint8_t>& TMemoryStream::Bytes() const {
    Materialize();
    return bytes_;
}

std::vector<uint8_t>& TMemoryStream::Bytes() {
    Materialize();
    changedAll_ = true;
    return bytes_;
}

std::vector<TMemoryStream::TRange> TMemoryStream::WrittenRanges(int64_t gap) const {
    std::vector<TRange> sorted = written_;
    std::sort(sorted.begin(), sorted.end(),
              [](const TRange& a, const TRange& b) { return a.First < b.First; });
    std::vector<TRange> merged;
    for (const TRange& r : sorted) {
        if (!merged.empty() && r.First - merged.back().End < gap) {
            merged.back().End = std::max(merged.back().End, r.End);
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    const int64_t size = Size();
    if (position_ >= size || count == 0)
        return 0;
    const std::size_t n = std::min(count, static_cast<std::size_t>(size - position_));
    std::memcpy(buffer, Data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return;
    const auto end = static_cast<std::size_t>(position_) + count;
    uint8_t* target = map_;
    if (target == nullptr || end > mapSize_) {
        Materialize();
        try {
            if (end > bytes_.size())
                bytes_.resize(end);
        } catch (const std::bad_alloc&) {
            throw EWriteError();
        } catch (const std::length_error&) {
            throw EWriteError();
        }
        target = bytes_.data();
    }
    std::memcpy(target + position_, buffer, count);
    const int64_t first = position_;
    position_ += static_cast<int64_t>(count);
    // Runs of adjacent writes (a table written entry by entry) make one range.
    if (!written_.empty() && written_.back().End == first) {
        written_.back().End = position_;
    } else {
        written_.push_back({first, position_});
    }
}

void TMemoryStream::SetSize(int64_t newSize) {
    CheckPosition(newSize);
    lowestSize_ = std::min(lowestSize_, newSize);
    if (map_ != nullptr && static_cast<std::size_t>(newSize) <= mapSize_) {
        mapSize_ = static_cast<std::size_t>(newSize);
        return;
    }
    Materialize();
    try {
        bytes_.resize(static_cast<std::size_t>(newSize));
    } catch (const std::bad_alloc&) {
        throw EWriteError();
    } catch (const std::length_error&) {
        throw EWriteError();
    }
}

// ---------------------------------------------------------------------------------------------
// TFileStream

#ifdef _WIN32

namespace {

OVERLAPPED At(int64_t position) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
    o.OffsetHigh = static_cast<DWORD>(position >> 32);
    return o;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TOpenMode mode) : path_(path) {
    const DWORD access = GENERIC_READ | (mode == TOpenMode::ReadWrite ? GENERIC_WRITE : 0);
    // Windows refuses to write a file with the read-only attribute; asked here as well, because
    // an administrator (or wine as root) would be let through, and the replacement with it.
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (mode == TOpenMode::ReadWrite && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw EFOpenError(AbsolutePath(path), SystemErrorText(ERROR_ACCESS_DENIED));
    }
    // Share mode 0: no other open of the file succeeds while this one holds it.
    HANDLE h = CreateFileW(WidePath(path).c_str(), access, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw EFOpenError(AbsolutePath(path), SystemErrorText(static_cast<int>(GetLastError())));
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        throw EFOpenError(AbsolutePath(path), "Not a regular file");
    }
    handle_ = h;
}

TFileStream::~TFileStream() {
    Close();
}

void TFileStream::Close() {
    if (handle_ != nullptr)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        OVERLAPPED o = At(position_);
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), out + done, chunk, &got, &o) || got == 0) {
            break;
        }
        done += got;
        position_ += got;
    }
    return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        OVERLAPPED o = At(position_);
        DWORD put = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), in + done, chunk, &put, &o) || put == 0) {
            throw EWriteError();
        }
        done += put;
        position_ += put;
    }
}

int64_t TFileStream::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) {
        throw EFileError(SystemErrorText(static_cast<int>(GetLastError())));
    }
    return size.QuadPart;
}

void TFileStream::SetSize(int64_t newSize) {
    CheckPosition(newSize);
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = newSize;
    if (!SetFileInformationByHandle(static_cast<HANDLE>(handle_), FileEndOfFileInfo, &info,
                                    sizeof info)) {
        throw EFileError("Cannot set the size of file \"" + AbsolutePath(path_) + "\". " +
                         SystemErrorText(static_cast<int>(GetLastError())));
    }
}

#else  // POSIX

namespace {

// Lock errors of file systems that have no such lock (NFS without locking, some FUSE and CIFS
// mounts): there the plain open serves.
bool LockUnsupported(int error) {
    return error == ENOLCK || error == EBADF || error == EOPNOTSUPP || error == ENOTSUP ||
           error == ENOSYS || error == EINVAL;
}

// 0, or the error of the whole-file lock that keeps out other instances of this tool.
int TakeFlock(int fd) {
    if (const int simulated = TestFault("flock"))
        return simulated;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

// 0, or the error of the record lock over the whole file that programs using lockf or fcntl
// take: an open file description lock where the system has it, else a process-wide one.
int TakeRecordLock(int fd, bool write) {
    if (const int simulated = TestFault("record-lock"))
        return simulated;
    struct flock lock {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
#endif
    return ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TOpenMode mode) : path_(path) {
    const std::string native = NativePath(path);
    const int access = mode == TOpenMode::ReadWrite ? O_RDWR : O_RDONLY;
    // Non-blocking, so that a FIFO or a device cannot hang the open; regular files are checked
    // right after.
    const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
#ifdef O_NOATIME
    // Reading leaves even the access time as it was, where the process owns the file.
    if (mode == TOpenMode::ReadOnly)
        fd = OpenLongPath(native, flags | O_NOATIME);
    if (fd < 0)
#endif
        fd = OpenLongPath(native, flags);
    if (fd < 0)
        throw EFOpenError(AbsolutePath(path), SystemErrorText(errno));

    auto fail = [&](const std::string& reason) {
        ::close(fd);
        throw EFOpenError(AbsolutePath(path), reason);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(SystemErrorText(errno));
    if (S_ISDIR(st.st_mode))
        fail(SystemErrorText(EISDIR));
    if (!S_ISREG(st.st_mode))
        fail("Not a regular file");
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        fail(SystemErrorText(errno));
    // Exclusive for the whole time the stream lives: a second open by this tool fails, and so
    // does a record lock of another program (and this open while another program holds one).
    int error = TakeFlock(fd);
    if (error == 0 || LockUnsupported(error))
        error = TakeRecordLock(fd, mode == TOpenMode::ReadWrite);
    if (error == EWOULDBLOCK || error == EAGAIN || error == EACCES)
        fail("The process cannot access the file because it is being used by another process");
    if (error != 0 && !LockUnsupported(error))
        fail(SystemErrorText(error));
    fd_ = fd;
}

TFileStream::~TFileStream() {
    Close();
}

void TFileStream::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(position_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
        position_ += got;
    }
    return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t put = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(position_));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError();
        done += static_cast<std::size_t>(put);
        position_ += put;
    }
}

int64_t TFileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw EFileError(SystemErrorText(errno));
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
    CheckPosition(newSize);
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(newSize));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        throw EFileError("Cannot set the size of file \"" + AbsolutePath(path_) + "\". " +
                         SystemErrorText(errno));
    }
}

#endif

}  // namespace kalvoro
