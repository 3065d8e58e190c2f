// The file stream on Windows: a handle opened without sharing holds the file exclusively.
#include "file/Stream.h"

#include <algorithm>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "file/Errors.h"
#include "file/FileMessages.h"
#include "file/Path.h"
#include "file/StreamPlatform.h"

namespace kalvoro {

// Windows has no private mapping that survives another program cutting the file: the memory
// stream reads the file instead.
uint8_t* MapPrivately(TNativeHandle, std::size_t) {
    return nullptr;
}

bool UnmapPrivately(uint8_t*, std::size_t) {
    return false;
}

bool MappingLostPages() {
    return false;
}

namespace {

HANDLE Win(TNativeHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED At(int64_t position) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
    o.OffsetHigh = static_cast<DWORD>(position >> 32);
    return o;
}

bool IsDevicePath(const std::string& path) {
    if (path.size() < 4)
        return false;
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    return slash(path[0]) && slash(path[1]) && path[2] == '.' && slash(path[3]);
}

// At most 1 GiB a call, within what a DWORD counts.
DWORD Chunk(std::size_t left) {
    return static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TOpenMode mode) : path_(path) {
    // "\\.\" names devices (a drive, a disk, a port); a file through it would be read as one.
    if (IsDevicePath(path))
        throw EFOpenError(AbsolutePath(path), NotRegularFileText());
    const DWORD access = GENERIC_READ | (mode == TOpenMode::ReadWrite ? GENERIC_WRITE : 0);
    // Windows refuses to write a file with the read-only attribute; asked here as well, because
    // an administrator (or wine as root) would be let through, and the replacement with it.
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (mode == TOpenMode::ReadWrite && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw EFOpenError(
            AbsolutePath(path),
            ReadOnlyReasonText(AbsolutePath(path), SystemErrorText(ERROR_ACCESS_DENIED)));
    }
    // Share mode 0: no other open of the file succeeds while this one holds it. A shared read
    // lets other reading opens through and keeps out every writer.
    const DWORD share = mode == TOpenMode::ReadShared ? FILE_SHARE_READ : 0;
    HANDLE h = CreateFileW(WidePath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw EFOpenError(AbsolutePath(path), SystemErrorText(static_cast<int>(GetLastError())));
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        throw EFOpenError(AbsolutePath(path), NotRegularFileText());
    }
    handle_ = reinterpret_cast<TNativeHandle>(h);
}

void TFileStream::Close() {
    if (handle_ != NoHandle)
        CloseHandle(Win(handle_));
    handle_ = NoHandle;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    return MoveInSteps(count, position_, [&](std::size_t done) -> std::size_t {
        OVERLAPPED o = At(position_);
        DWORD got = 0;
        return ReadFile(Win(handle_), out + done, Chunk(count - done), &got, &o) ? got : 0;
    });
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    const std::size_t written = MoveInSteps(count, position_, [&](std::size_t done) -> std::size_t {
        OVERLAPPED o = At(position_);
        DWORD put = 0;
        return WriteFile(Win(handle_), in + done, Chunk(count - done), &put, &o) ? put : 0;
    });
    if (written < count)
        throw EWriteError();
}

int64_t TFileStream::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(Win(handle_), &size)) {
        throw EFileError(SystemErrorText(static_cast<int>(GetLastError())));
    }
    return size.QuadPart;
}

void TFileStream::SetSize(int64_t newSize) {
    CheckPosition(newSize);
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = newSize;
    if (!SetFileInformationByHandle(Win(handle_), FileEndOfFileInfo, &info, sizeof info)) {
        throw EFileError(SetSizeFailureText(AbsolutePath(path_),
                                            SystemErrorText(static_cast<int>(GetLastError()))));
    }
}

}  // namespace kalvoro
