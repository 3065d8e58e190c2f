// The file stream on POSIX: flock and a record lock hold the file exclusively.
#include "file/Stream.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/Errors.h"
#include "file/FileMessages.h"
#include "file/LongPathsPosix.h"
#include "file/Path.h"
#include "file/SignalGuardPosix.h"
#include "file/StreamPlatform.h"
#include "file/TestPause.h"

namespace kalvoro {

uint8_t* MapPrivately(TNativeHandle file, std::size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, static_cast<int>(file), 0);
    if (p == MAP_FAILED)
        return nullptr;
    // Only a watched mapping survives another program cutting the file.
    if (WatchMapping(p, size))
        return static_cast<uint8_t*>(p);
    ::munmap(p, size);
    return nullptr;
}

bool UnmapPrivately(uint8_t* map, std::size_t length) {
    ::munmap(map, length);
    const bool lost = MappingFaulted();
    UnwatchMapping();
    return lost;
}

bool MappingLostPages() {
    return MappingFaulted();
}

namespace {

int Fd(TNativeHandle handle) {
    return static_cast<int>(handle);
}

// How many bytes one pread or pwrite moved, called again when a signal interrupts it; 0 at the
// end or on an error.
template <class TCall>
std::size_t Moved(TCall call) {
    for (;;) {
        const ssize_t n = call();
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

// Lock errors of file systems that have no such lock (NFS without locking, some FUSE and CIFS
// mounts): there the plain open serves.
bool LockUnsupported(int error) {
    return error == ENOLCK || error == EBADF || error == EOPNOTSUPP || error == ENOTSUP ||
           error == ENOSYS || error == EINVAL;
}

// 0, or the error of the whole-file lock that keeps out other instances of this tool.
int TakeFlock(int fd, bool shared) {
    if (const int simulated = TestFault(TFaultCall::Flock))
        return simulated;
    return ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 ? 0 : errno;
}

// 0, or the error of the record lock over the whole file that programs using lockf or fcntl
// take: an open file description lock where the system has it, else a process-wide one.
int TakeRecordLock(int fd, bool write) {
    if (const int simulated = TestFault(TFaultCall::RecordLock))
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
    const bool reading = mode != TOpenMode::ReadWrite;
    // Non-blocking, so that a FIFO or a device cannot hang the open; regular files are checked
    // right after.
    const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
#ifdef O_NOATIME
    // Reading leaves even the access time as it was, where the process owns the file.
    if (reading)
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
        fail(NotRegularFileText());
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        fail(SystemErrorText(errno));
    // Exclusive for the whole time the stream lives: a second open by this tool fails, and so
    // does a record lock of another program (and this open while another program holds one).
    // A shared open takes the shared flock: only the exclusive ones are kept out.
    int error = TakeFlock(fd, mode == TOpenMode::ReadShared);
    if (error == 0 || LockUnsupported(error))
        error = TakeRecordLock(fd, !reading);
    if (error == EWOULDBLOCK || error == EAGAIN || error == EACCES)
        fail(InUseText());
    if (error != 0 && !LockUnsupported(error))
        fail(SystemErrorText(error));
    handle_ = fd;
}

void TFileStream::Close() {
    if (handle_ != NoHandle)
        ::close(Fd(handle_));
    handle_ = NoHandle;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    return MoveInSteps(count, position_, [&](std::size_t done) {
        return Moved([&] {
            return ::pread(Fd(handle_), out + done, count - done, static_cast<off_t>(position_));
        });
    });
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    const std::size_t written = MoveInSteps(count, position_, [&](std::size_t done) {
        return Moved([&] {
            return ::pwrite(Fd(handle_), in + done, count - done, static_cast<off_t>(position_));
        });
    });
    if (written < count)
        throw EWriteError();
}

int64_t TFileStream::Size() const {
    struct stat st {};
    if (::fstat(Fd(handle_), &st) != 0)
        throw EFileError(SystemErrorText(errno));
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
    CheckPosition(newSize);
    int rc;
    do {
        rc = ::ftruncate(Fd(handle_), static_cast<off_t>(newSize));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        throw EFileError(SetSizeFailureText(AbsolutePath(path_), SystemErrorText(errno)));
    }
}

}  // namespace kalvoro
