// The commit's platform part on Windows: the original is held without sharing; the new contents
// are given its identity (access list, owner where allowed, attributes, creation time, alternate
// data streams) and put in its place with ReplaceFileW.
#include "file/CommitPlatform.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// This needs windows.h first.
#include <bcrypt.h>

#include "file/BackupWindows.h"
#include "file/Errors.h"
#include "file/FileIdentityWindows.h"
#include "file/FileMessages.h"
#include "file/Path.h"
#include "file/TestPause.h"

namespace kalvoro::commit {

namespace {

// The stream keeps ownership: code here borrows the handle for system calls and never closes it
// directly.
HANDLE Handle(const TFileStream& file) {
    return reinterpret_cast<HANDLE>(file.Handle());
}

// The file the handle refers to, with links resolved.
std::wstring FinalPath(HANDLE h) {
    // 32,768 wide characters hold the longest path Windows allows with its terminator, so one call
    // is enough. On success n leaves the terminator out; a value at or above the buffer's size
    // would mean that nothing usable was written.
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED);
    if (n == 0 || n >= buffer.size())
        return std::wstring();
    buffer.resize(n);
    return buffer;
}

// A path as the user knows it: GetFinalPathNameByHandleW gives "\\?\C:\..." or
// "\\?\UNC\server\...", a form only for the system's own calls.
std::string Utf8(const std::filesystem::path& path) {
    std::wstring text = path.wstring();
    // The UNC form is tested first because it also begins with the shorter prefix.
    // "\\?\UNC\server\share\a" loses 8 characters and gets "\\" back, giving "\\server\share\a";
    // "\\?\C:\a" loses 4 and becomes "C:\a".
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        text = L"\\\\" + text.substr(8);
    else if (text.rfind(L"\\\\?\\", 0) == 0)
        text = text.substr(4);
    const std::u8string u8 = std::filesystem::path(text).u8string();
    return std::string(u8.begin(), u8.end());
}

class TWindowsEntry final : public TFolderEntry {
  public:
    explicit TWindowsEntry(std::wstring target) : target_(std::move(target)) {}
    std::string Shown() const override { return Utf8(std::filesystem::path(target_)); }
    // MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the rename is on the disk; after
    // ReplaceFileW the temporary flushes the result (Replace).
    void Flush() const override {}
    void RemoveBackup(const char* suffix) const override { DeleteFileW(Backup(suffix).c_str()); }
    // The temporaries are ".NAME.<digits>.tmp" (TWindowsTemporary). One that a live commit
    // still writes is open without sharing, so it cannot be deleted here by mistake.
    void RemoveLeftovers() const override {
        const std::filesystem::path target(target_);
        const std::wstring prefix = L"." + target.filename().wstring() + L".";
        const std::wstring pattern = (target.parent_path() / (prefix + L"*.tmp")).wstring();
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        std::vector<std::wstring> leftovers;
        do {
            const std::wstring name = found.cFileName;
            if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::wstring digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
            if (std::all_of(digits.begin(), digits.end(),
                            [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
                leftovers.push_back((target.parent_path() / name).wstring());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        for (const std::wstring& leftover : leftovers)
            DeleteFileW(leftover.c_str());
    }
    const std::wstring& Target() const { return target_; }
    std::wstring Backup(const char* suffix) const {
        return target_ + std::wstring(suffix, suffix + std::char_traits<char>::length(suffix));
    }

  private:
    std::wstring target_;
};

// The cast is unchecked: it relies on the entry coming from NamedEntry or HeldEntry below.
const TWindowsEntry& EntryOf(const TFolderEntry& entry) {
    return static_cast<const TWindowsEntry&>(entry);
}

// The held file cannot change; what the replace must keep of it is read once, when first asked.
class TWindowsHeld final : public THeldFile {
  public:
    explicit TWindowsHeld(TFileStream& file) : file_(file) {}
    const TIdentity& Identity(const std::string& shown) const {
        if (!identity_)
            identity_ = std::make_unique<TIdentity>(Handle(file_), shown);
        return *identity_;
    }
    void CheckUnchanged(const TFolderEntry&, const TMemoryStream&) const override {}
    void RefuseSplittingLinks(const TFolderEntry&, TCommitFor) const override {}
    int64_t Size() const override { return file_.Size(); }
    TBackupState KeepOriginal(const TFolderEntry& entry, const std::string& backup,
                              const TKeep& keep) override {
        const std::wstring name = EntryOf(entry).Backup(keep.Suffix);
        if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
            return KeepExisting(name, entry.Shown(), backup, keep);
        if (keep.MakeNone)
            return TBackupState::NotOriginal;
        return CopyBackup(Handle(file_), name, entry.Shown(), backup, keep, Identity(entry.Shown()),
                          EntryOf(entry).Target());
    }
    // Held without sharing, the original would refuse the replacement.
    void Release() override { file_.Close(); }

  private:
    TFileStream& file_;
    mutable std::unique_ptr<TIdentity> identity_;
};

class TWindowsTemporary final : public TTemporary {
  public:
    TWindowsTemporary(const TWindowsEntry& entry, const std::string& path, TTemporaryFor use)
        : entry_(entry), path_(path), use_(use) {
        const std::filesystem::path target(entry.Target());
        for (int attempt = 0; attempt < 16 && h_ == INVALID_HANDLE_VALUE; ++attempt) {
            uint64_t random = 0;
            BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random,
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
            name_ = (target.parent_path() / (L"." + target.filename().wstring() + L"." +
                                             std::to_wstring(random) + L".tmp"))
                        .wstring();
            // Read and WRITE_DAC for the original's identity (KeepIdentity).
            h_ = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h_ == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (h_ == INVALID_HANDLE_VALUE) {
            const std::string shown =
                use == TTemporaryFor::Commit ? Utf8(std::filesystem::path(name_)) : path + ".tmp";
            throw EFCreateError(shown, LastErrorText());
        }
    }
    ~TWindowsTemporary() override {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        if (!placed_)
            DeleteFileW(name_.c_str());
    }
    void Write(const TMemoryStream& image, const TFileStream&, int64_t) override {
        WriteBytes({image.Data(), static_cast<std::size_t>(image.Size())});
    }
    void WriteBytes(std::span<const uint8_t> bytes) override {
        for (std::size_t written = 0; written < bytes.size();) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
            DWORD put = 0;
            if (!WriteFile(h_, bytes.data() + written, chunk, &put, nullptr) || put == 0)
                throw EWriteError();
            written += put;
        }
    }
    void KeepIdentity(const THeldFile& original) override {
        static_cast<const TWindowsHeld&>(original)
            .Identity(entry_.Shown())
            .GiveTo(h_, name_, entry_.Target(), false, entry_.Shown());
    }
    void GiveModeOf(const THeldFile&) override {}
    void GiveNewFileMode() override {}
    void Flush() override {
        if (!FlushFileBuffers(h_))
            throw EWriteError();
        CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    void Replace() override {
        if (use_ == TTemporaryFor::NewFile) {
            if (!Move(MOVEFILE_REPLACE_EXISTING))
                Fail(GetLastError());
            return;
        }
        // ReplaceFileW keeps what this process may not give (the short name, the object id)
        // and merges the rest again. The replaced file goes to a side name of its own, never to
        // NAME.orig, whose rules are the commit's: on ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 it
        // lies there and the file's name is free, and the side name says where it lies.
        const std::wstring old = name_.substr(0, name_.size() - 4) + L".old";
        if (ReplaceFileW(entry_.Target().c_str(), name_.c_str(), old.c_str(), 0, nullptr,
                         nullptr)) {
            placed_ = true;
            DeleteFileW(old.c_str());
            FlushResult();
            return;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            if (Move(0)) {
                DeleteFileW(old.c_str());
                return;
            }
            MoveFileExW(old.c_str(), entry_.Target().c_str(), MOVEFILE_WRITE_THROUGH);
        }
        Fail(error);
    }
    bool PublishAsNew() override {
        if (Move(0))
            return true;
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return false;
        Fail(error);
    }

  private:
    // ReplaceFileW has no write-through: the result's metadata, its new name with it, flushed.
    void FlushResult() const {
        // FlushFileBuffers needs write access. Sharing everything lets this open succeed beside
        // other programs that share in turn.
        HANDLE h = CreateFileW(entry_.Target().c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        // The new contents already have their name, so a failure here is not raised as a failed
        // replacement.
        if (h == INVALID_HANDLE_VALUE)
            return;
        FlushFileBuffers(h);
        CloseHandle(h);
    }
    bool Move(DWORD flags) {
        // Success also tells the destructor to leave the file alone. MOVEFILE_COPY_ALLOWED is not
        // given, so a move to another volume fails instead of turning into a copy.
        placed_ = MoveFileExW(name_.c_str(), entry_.Target().c_str(),
                              flags | MOVEFILE_WRITE_THROUGH) != 0;
        return placed_;
    }
    [[noreturn]] void Fail(DWORD error) const {
        throw EFileError(ReplaceFailureText(AbsolutePath(path_),
                                            SystemErrorText(static_cast<int>(error)), false));
    }

    const TWindowsEntry& entry_;
    std::string path_;
    TTemporaryFor use_;
    std::wstring name_;
    HANDLE h_ = INVALID_HANDLE_VALUE;
    bool placed_ = false;
};

// Without the cache: every read goes to the disk, in whole sectors into an aligned buffer.
class TWindowsReadBack final : public TReadBack {
  public:
    TWindowsReadBack(const std::wstring& target, const std::string& shown)
        : shown_(shown), buffer_(VerifyChunk + 4096) {
        // Sharing only reads keeps others from writing, renaming or deleting the result while it
        // is compared.
        h_ = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_NO_BUFFERING, nullptr);
        if (h_ == INVALID_HANDLE_VALUE)
            Fail();
        TestPause(TPhase::BeforeVerify);
        LARGE_INTEGER got{};
        if (!GetFileSizeEx(h_, &got))
            Fail();
        size_ = got.QuadPart;
    }
    ~TWindowsReadBack() override {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    int64_t Size() const override { return size_; }
    // Sequential: the flow reads the file from its start in blocks of VerifyChunk.
    std::span<const uint8_t> Read(int64_t, std::size_t count) override {
        // Unbuffered reads need an aligned address. The shift is 1 to 4096 bytes: an address 16
        // past a boundary moves by 4080, an aligned one by a full 4096, which the extra 4096 bytes
        // of the buffer cover.
        uint8_t* aligned =
            buffer_.data() + (4096 - reinterpret_cast<uintptr_t>(buffer_.data()) % 4096);
        DWORD n = 0;
        // Asks for a full VerifyChunk whatever `count` is, because unbuffered reads need whole
        // sectors. A file of 2,500,000 bytes comes as 1,048,576 twice and then 402,848.
        if (!ReadFile(h_, aligned, static_cast<DWORD>(VerifyChunk), &n, nullptr) || n == 0)
            Fail();
        // The span points into the buffer and holds only until the next Read. `count` trims what
        // is returned, but the file position has moved by n.
        return {aligned, std::min<std::size_t>(n, count)};
    }

  private:
    [[noreturn]] void Fail() const {
        throw EFileError(ReadBackFailureText(shown_, LastErrorText()));
    }

    std::string shown_;
    std::vector<uint8_t> buffer_;
    HANDLE h_ = INVALID_HANDLE_VALUE;
    int64_t size_ = 0;
};

}  // namespace

std::unique_ptr<TFolderEntry> NamedEntry(const TPath& path) {
    return std::make_unique<TWindowsEntry>(WidePath(path.String()));
}

std::unique_ptr<TFolderEntry> HeldEntry(const TPath& path, const TFileStream& held) {
    // The path comes from the open handle, so when `path` is a link, the later steps work on the
    // file it leads to and the link stays.
    const std::wstring target = FinalPath(Handle(held));
    if (target.empty())
        throw EFOpenError(path.String(), LastErrorText());
    return std::make_unique<TWindowsEntry>(target);
}

std::unique_ptr<THeldFile> Inspect(TFileStream& file, const TInspect&) {
    // Makes no system call, so it has no failure to name `Opened` in; the identity is read later,
    // on demand.
    return std::make_unique<TWindowsHeld>(file);
}

std::unique_ptr<TTemporary> NewTemporary(const TFolderEntry& entry, const TPath& path, int64_t,
                                         TTemporaryFor use) {
    return std::make_unique<TWindowsTemporary>(EntryOf(entry), path.String(), use);
}

// A backup there is a copy, never a second name of the file.
std::unique_ptr<TFileStream> OpenBackup(const TFolderEntry& entry, const THeldFile*, bool& isFile) {
    isFile = false;
    const std::wstring name = EntryOf(entry).Backup(BackupSuffix);
    const std::string shown = entry.Shown() + BackupSuffix;
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw EFOpenError(shown, LastErrorText());
    HANDLE h = INVALID_HANDLE_VALUE;
    const std::string why = OpenCandidate(name, h);
    if (!why.empty())
        throw ERefusedError(BackupRefusedText(entry.Shown(), shown, why));
    return std::make_unique<TFileStream>(reinterpret_cast<TNativeHandle>(h), shown);
}

std::unique_ptr<TReadBack> OpenReadBack(const TFolderEntry& entry, const std::string& shown) {
    return std::make_unique<TWindowsReadBack>(EntryOf(entry).Target(), shown);
}

std::jthread StartQuietThread(std::function<void()> work) {
    // Windows runs console control handlers in a thread of their own, so there are no signals to
    // hold back here. The jthread waits for the work when destroyed.
    return std::jthread(std::move(work));
}

bool Exists(const TPath& path) {
    // Looks at a link itself, so one whose target is gone still counts as existing.
    return GetFileAttributesW(WidePath(path.String()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ResolvedPath(const TPath& path) {
    // Asking for no access lets this open succeed even while another program holds the file
    // without sharing. FILE_FLAG_BACKUP_SEMANTICS is needed for folders.
    HANDLE h = CreateFileW(WidePath(path.String()).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return path.String();
    const std::wstring target = FinalPath(h);
    CloseHandle(h);
    return target.empty() ? path.String() : Utf8(std::filesystem::path(target));
}

}  // namespace kalvoro::commit
