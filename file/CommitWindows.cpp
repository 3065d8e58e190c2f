// The commit's platform part on Windows: the original is held without sharing; the new contents
// are given its identity (access list, owner where allowed, attributes, creation time, alternate
// data streams) and put in its place with ReplaceFileW.
#include "file/CommitPlatform.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// These need windows.h first.
#include <aclapi.h>
#include <bcrypt.h>
#include <winioctl.h>

#include "file/Errors.h"
#include "file/Messages.h"
#include "file/Path.h"
#include "file/TestPause.h"

namespace kalvoro::commit {

namespace {

HANDLE Handle(const TFileStream& file) {
    return reinterpret_cast<HANDLE>(file.Handle());
}

std::string LastErrorText() {
    return SystemErrorText(static_cast<int>(GetLastError()));
}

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

// What a file is besides its contents, read from the held original before anything is written.
class TIdentity {
  public:
    TIdentity(HANDLE held, const std::string& shown) {
        if (!GetFileInformationByHandleEx(held, FileBasicInfo, &basic_, sizeof basic_))
            Refuse(shown, AttributesName(), LastErrorText());
        DWORD flags = 0;
        // Where the volume cannot tell, the file is asked itself.
        if (!GetVolumeInformationByHandleW(held, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
            flags = FILE_PERSISTENT_ACLS | FILE_NAMED_STREAMS;
        // A FAT or exFAT file has no access list, and no streams, to lose.
        if (flags & FILE_PERSISTENT_ACLS) {
            const DWORD error = GetSecurityInfo(
                held, SE_FILE_OBJECT,
                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                &owner_, &group_, &dacl_, nullptr, &security_);
            if (error != ERROR_SUCCESS)
                Refuse(shown, AccessListName(), SystemErrorText(static_cast<int>(error)));
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            if (GetSecurityDescriptorControl(security_, &control, &revision))
                protected_ = (control & SE_DACL_PROTECTED) != 0;
        }
        if (flags & FILE_NAMED_STREAMS)
            ReadStreams(held, shown);
    }
    ~TIdentity() {
        if (security_ != nullptr)
            LocalFree(security_);
    }
    TIdentity(const TIdentity&) = delete;
    TIdentity& operator=(const TIdentity&) = delete;

    // Gives all this to `to` (named `toName`, open with read, write and WRITE_DAC access), whose
    // named streams are copied from `fromName`. A backup (`exact`) also takes the original's
    // last write time and archive attribute; a new copy is marked as changed, as Windows marks
    // every file written. Refuses, naming what could not be kept.
    void GiveTo(HANDLE to, const std::wstring& toName, const std::wstring& fromName, bool exact,
                const std::string& shown) const {
        for (const std::wstring& stream : streams_)
            CopyStream(fromName + stream, toName + stream, stream, shown);
        if (dacl_ != nullptr) {
            const SECURITY_INFORMATION which =
                DACL_SECURITY_INFORMATION | (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION
                                                        : UNPROTECTED_DACL_SECURITY_INFORMATION);
            const DWORD error =
                SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, dacl_, nullptr);
            if (error != ERROR_SUCCESS)
                Refuse(shown, AccessListName(), SystemErrorText(static_cast<int>(error)));
        }
        GiveOwner(toName);
        if ((basic_.FileAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0) {
            USHORT format = COMPRESSION_FORMAT_DEFAULT;
            DWORD returned = 0;
            if (!DeviceIoControl(to, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0,
                                 &returned, nullptr))
                Refuse(shown, CompressionName(), LastErrorText());
        }
        FILE_BASIC_INFO basic{};
        basic.CreationTime = basic_.CreationTime;
        if (exact)
            basic.LastWriteTime = basic_.LastWriteTime;
        basic.FileAttributes = Settable(basic_.FileAttributes, exact);
        if (!SetFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic))
            Refuse(shown, CreationTimeName(), LastErrorText());
        FILE_BASIC_INFO got{};
        if (!GetFileInformationByHandleEx(to, FileBasicInfo, &got, sizeof got))
            Refuse(shown, AttributeName(Named(basic.FileAttributes)), LastErrorText());
        const DWORD lost = Settable(basic_.FileAttributes, true) & ~got.FileAttributes;
        if (lost != 0)
            Refuse(shown, AttributeName(Named(lost)), CameOutWithoutText());
        if ((basic_.FileAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0 &&
            (got.FileAttributes & FILE_ATTRIBUTE_ENCRYPTED) == 0)
            Refuse(shown, EncryptionName(), CameOutWithoutText());
    }

  private:
    // The attributes SetFileInformationByHandle gives (never read-only: such a file is refused
    // before); 0 would mean "leave as they are".
    static DWORD Settable(DWORD attributes, bool exact) {
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;
        DWORD result = attributes & kept;
        if (!exact || (attributes & FILE_ATTRIBUTE_ARCHIVE) != 0)
            result |= FILE_ATTRIBUTE_ARCHIVE;
        return result != 0 ? result : FILE_ATTRIBUTE_NORMAL;
    }
    // The first of `attributes` as attrib and Properties name it.
    static std::string Named(DWORD attributes) {
        if (attributes & FILE_ATTRIBUTE_HIDDEN)
            return "hidden";
        if (attributes & FILE_ATTRIBUTE_SYSTEM)
            return "system";
        if (attributes & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
            return "not content indexed";
        if (attributes & FILE_ATTRIBUTE_OFFLINE)
            return "offline";
        return "archive";
    }
    [[noreturn]] static void Refuse(const std::string& shown, const std::string& what,
                                    const std::string& reason) {
        throw EFileError(IdentityRefusedText(shown, what, reason));
    }

    // The named streams, as ":name:$DATA"; the file's own contents ("::$DATA") are not one.
    void ReadStreams(HANDLE held, const std::string& shown) {
        std::vector<uint8_t> buffer(64 * 1024);
        for (;;) {
            if (GetFileInformationByHandleEx(held, FileStreamInfo, buffer.data(),
                                             static_cast<DWORD>(buffer.size())))
                break;
            const DWORD error = GetLastError();
            // No stream at all, or a file system without them.
            if (error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER ||
                error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
                return;
            if (error != ERROR_MORE_DATA || buffer.size() > (64u << 20))
                Refuse(shown, StreamsName(), SystemErrorText(static_cast<int>(error)));
            buffer.resize(buffer.size() * 2);
        }
        for (std::size_t at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
            std::wstring name(info->StreamName, info->StreamNameLength / sizeof(WCHAR));
            if (name != L"::$DATA" && !name.empty())
                streams_.push_back(name);
            if (info->NextEntryOffset == 0)
                break;
            at += info->NextEntryOffset;
        }
    }

    // Streams have their own sharing: the original's can be read while the commit holds its
    // contents without sharing.
    static void CopyStream(const std::wstring& from, const std::wstring& to,
                           const std::wstring& stream, const std::string& shown) {
        std::wstring bare = stream.substr(1);
        if (const std::size_t colon = bare.find(L':'); colon != std::wstring::npos)
            bare.resize(colon);
        const std::u8string u8 = std::filesystem::path(bare).u8string();
        const std::string name(u8.begin(), u8.end());
        HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (in == INVALID_HANDLE_VALUE)
            Refuse(shown, StreamName(name), LastErrorText());
        HANDLE out =
            CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            const std::string why = LastErrorText();
            CloseHandle(in);
            Refuse(shown, StreamName(name), why);
        }
        std::vector<uint8_t> buffer(VerifyChunk);
        bool ok = true;
        for (;;) {
            DWORD got = 0, put = 0;
            if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) {
                ok = false;
                break;
            }
        }
        const std::string why = ok ? "" : LastErrorText();
        CloseHandle(in);
        CloseHandle(out);
        if (!ok)
            Refuse(shown, StreamName(name), why);
    }

    // The owner and group, where this user may give them (as ReplaceFileW, which keeps neither
    // otherwise); the new copy stays this user's where not. WRITE_OWNER is no data access: this
    // open shares with the commit's own.
    void GiveOwner(const std::wstring& toName) const {
        if (owner_ == nullptr)
            return;
        HANDLE h = CreateFileW(toName.c_str(), WRITE_OWNER | READ_CONTROL,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        PSID owner = nullptr, group = nullptr;
        PSECURITY_DESCRIPTOR now = nullptr;
        if (GetSecurityInfo(h, SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &owner,
                            &group, nullptr, nullptr, &now) == ERROR_SUCCESS) {
            if (!EqualSid(owner, owner_))
                SetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner_, nullptr,
                                nullptr, nullptr);
            if (group_ != nullptr && !EqualSid(group, group_))
                SetSecurityInfo(h, SE_FILE_OBJECT, GROUP_SECURITY_INFORMATION, nullptr, group_,
                                nullptr, nullptr);
            LocalFree(now);
        }
        CloseHandle(h);
    }

    FILE_BASIC_INFO basic_{};
    PSECURITY_DESCRIPTOR security_ = nullptr;
    PSID owner_ = nullptr;
    PSID group_ = nullptr;
    PACL dacl_ = nullptr;
    bool protected_ = false;
    std::vector<std::wstring> streams_;
};

class TWindowsEntry final : public TFolderEntry {
  public:
    explicit TWindowsEntry(std::wstring target) : target_(std::move(target)) {}
    std::string Shown() const override { return Utf8(std::filesystem::path(target_)); }
    // MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the rename is on the disk; after
    // ReplaceFileW the temporary flushes the result (Replace).
    void Flush() const override {}
    void RemoveBackup(const char* suffix) const override {
        DeleteFileW(Backup(suffix).c_str());
    }
    const std::wstring& Target() const { return target_; }
    std::wstring Backup(const char* suffix) const {
        return target_ + std::wstring(suffix, suffix + std::char_traits<char>::length(suffix));
    }

  private:
    std::wstring target_;
};

const TWindowsEntry& EntryOf(const TFolderEntry& entry) {
    return static_cast<const TWindowsEntry&>(entry);
}

// An existing backup opened as the backup rule asks: not a link or other reparse point, not a
// folder, no other name. Windows keeps no owner the rule could compare. The reason it cannot be
// the original, or empty with `opened` set.
std::string OpenCandidate(const std::wstring& name, HANDLE& opened) {
    opened = INVALID_HANDLE_VALUE;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return UnreadableText(LastErrorText());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return SymbolicLinkText();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FolderText();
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
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return ChangedWhileLookedAtText();
    }
    if (info.nNumberOfLinks > 1) {
        CloseHandle(h);
        return OtherNamesText(info.nNumberOfLinks);
    }
    opened = h;
    return "";
}

// An existing backup is kept when it passes the rule and the engine's look at its contents.
TBackupState KeepExisting(const std::wstring& name, const std::string& file,
                          const std::string& shown, const TKeep& keep) {
    if (keep.RefuseExisting)
        throw ERefusedError(KeptExistsText(file, shown));
    HANDLE h = INVALID_HANDLE_VALUE;
    std::string why = OpenCandidate(name, h);
    if (why.empty()) {
        TFileStream existing(reinterpret_cast<TNativeHandle>(h), shown);
        if (keep.Check != nullptr)
            why = (*keep.Check)(existing);
    }
    if (!why.empty())
        throw ERefusedError(BackupNotOriginalText(file, shown, why));
    return TBackupState::Kept;
}

// The original copied to its backup (which must not exist), given the original's identity and
// flushed. While the commit holds the original without sharing, no one else may open it, this
// copy included: it is read through the held handle instead.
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
        throw EBackupError(BackupFailureText(file, shown, SystemErrorText(static_cast<int>(error))));
    }
    return TBackupState::Made;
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
        return CopyBackup(Handle(file_), name, entry.Shown(), backup, keep,
                          Identity(entry.Shown()), EntryOf(entry).Target());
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
            name_ = (target.parent_path() /
                     (L"." + target.filename().wstring() + L"." + std::to_wstring(random) + L".tmp"))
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
        HANDLE h = CreateFileW(entry_.Target().c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        FlushFileBuffers(h);
        CloseHandle(h);
    }
    bool Move(DWORD flags) {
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
        uint8_t* aligned =
            buffer_.data() + (4096 - reinterpret_cast<uintptr_t>(buffer_.data()) % 4096);
        DWORD n = 0;
        if (!ReadFile(h_, aligned, static_cast<DWORD>(VerifyChunk), &n, nullptr) || n == 0)
            Fail();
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
    const std::wstring target = FinalPath(Handle(held));
    if (target.empty())
        throw EFOpenError(path.String(), LastErrorText());
    return std::make_unique<TWindowsEntry>(target);
}

std::unique_ptr<THeldFile> Inspect(TFileStream& file, const TInspect&) {
    return std::make_unique<TWindowsHeld>(file);
}

std::unique_ptr<TTemporary> NewTemporary(const TFolderEntry& entry, const TPath& path,
                                         int64_t, TTemporaryFor use) {
    return std::make_unique<TWindowsTemporary>(EntryOf(entry), path.String(), use);
}

std::unique_ptr<TFileStream> OpenBackup(const TFolderEntry& entry, const THeldFile*) {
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
    return std::jthread(std::move(work));
}

bool Exists(const TPath& path) {
    return GetFileAttributesW(WidePath(path.String()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ResolvedPath(const TPath& path) {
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
