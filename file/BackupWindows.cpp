#include "file/BackupWindows.h"

#include <vector>

#include "file/Errors.h"
#include "file/FileMessages.h"

namespace kalvoro::commit {

std::string OpenCandidate(const std::wstring& name, HANDLE& opened) {
    opened = INVALID_HANDLE_VALUE;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return UnreadableText(LastErrorText());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return SymbolicLinkText();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FolderText();
    // Sharing for reading only keeps others from opening the backup to write or delete it while it
    // is looked at.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return UnreadableText(LastErrorText());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        const std::string why = UnreadableText(LastErrorText());
        CloseHandle(h);
        return why;
    }
    // The name may have come to mean something else between the attribute query and the open, so
    // the attributes are tested again on the handle itself.
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return ChangedWhileLookedAtText();
    }
    // A count of 1 is the backup's own name; with 2, a write through the other name would change
    // the backup too.
    if (info.nNumberOfLinks > 1) {
        CloseHandle(h);
        return OtherNamesText(info.nNumberOfLinks);
    }
    opened = h;
    return "";
}

TBackupState KeepExisting(const std::wstring& name, const std::string& file,
                          const std::string& shown, const TKeep& keep) {
    if (keep.RefuseExisting)
        throw EBackupInTheWayError(KeptExistsText(file, shown));
    HANDLE h = INVALID_HANDLE_VALUE;
    std::string why = OpenCandidate(name, h);
    if (why.empty()) {
        TFileStream existing(reinterpret_cast<TNativeHandle>(h), shown);
        if (keep.Check != nullptr)
            why = (*keep.Check)(existing);
    }
    if (!why.empty())
        throw EBackupInTheWayError(BackupNotOriginalText(file, shown, why));
    return TBackupState::Kept;
}

TBackupState CopyBackup(HANDLE held, const std::wstring& backup, const std::string& file,
                        const std::string& shown, const TKeep& keep, const TIdentity& identity,
                        const std::wstring& original) {
    HANDLE out = CreateFileW(backup.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS)
            return KeepExisting(backup, file, shown, keep);
        throw EBackupError(BackupFailureText(file, shown, LastErrorText()));
    }
    bool ok = true;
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
    if (ok) {
        try {
            identity.GiveTo(out, backup, original, true, file);
        } catch (...) {
            CloseHandle(out);
            DeleteFileW(backup.c_str());
            throw;
        }
    }
    ok = ok && FlushFileBuffers(out);
    const DWORD error = GetLastError();
    CloseHandle(out);
    if (!ok) {
        DeleteFileW(backup.c_str());
        throw EBackupError(
            BackupFailureText(file, shown, SystemErrorText(static_cast<int>(error))));
    }
    return TBackupState::Made;
}

}  // namespace kalvoro::commit
