#include "file/FileIdentityWindows.h"

#include <filesystem>

// These need windows.h first.
#include <aclapi.h>
#include <winioctl.h>

#include "file/CommitPlatform.h"
#include "file/Errors.h"
#include "file/FileMessages.h"

namespace kalvoro::commit {

// Call this directly after the failed call: another system call in between, even CloseHandle, may
// replace the error it reads.
std::string LastErrorText() {
    return SystemErrorText(static_cast<int>(GetLastError()));
}

namespace {

// The attributes SetFileInformationByHandle gives (never read-only: such a file is refused
// before); 0 would mean "leave as they are".
DWORD Settable(DWORD attributes, bool exact) {
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;
    DWORD result = attributes & kept;
    // A new copy gets the archive bit whatever the original had: hidden alone (0x2) becomes hidden
    // and archive (0x22). With `exact` the bit is only carried over.
    if (!exact || (attributes & FILE_ATTRIBUTE_ARCHIVE) != 0)
        result |= FILE_ATTRIBUTE_ARCHIVE;
    // Zero is left only with `exact`, when the original has none of the bits above.
    return result != 0 ? result : FILE_ATTRIBUTE_NORMAL;
}
// The first of `attributes` as attrib and Properties name it.
std::string Named(DWORD attributes) {
    // The first match wins, so a file both hidden and system is reported as hidden only.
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
[[noreturn]] void Refuse(const std::string& shown, const std::string& what,
                         const std::string& reason) {
    throw EFileError(IdentityRefusedText(shown, what, reason));
}

// Streams have their own sharing: the original's can be read while the commit holds its
// contents without sharing.
void CopyStream(const std::wstring& from, const std::wstring& to, const std::wstring& stream,
                const std::string& shown) {
    std::wstring bare = stream.substr(1);
    if (const std::size_t colon = bare.find(L':'); colon != std::wstring::npos)
        bare.resize(colon);
    const std::u8string u8 = std::filesystem::path(bare).u8string();
    const std::string name(u8.begin(), u8.end());
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        Refuse(shown, StreamName(name), LastErrorText());
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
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

}  // namespace

TIdentity::TIdentity(HANDLE held, const std::string& shown) {
    if (!GetFileInformationByHandleEx(held, FileBasicInfo, &basic_, sizeof basic_))
        Refuse(shown, AttributesName(), LastErrorText());
    DWORD flags = 0;
    // Where the volume cannot tell, the file is asked itself.
    if (!GetVolumeInformationByHandleW(held, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        flags = FILE_PERSISTENT_ACLS | FILE_NAMED_STREAMS;
    // A FAT or exFAT file has no access list, and no streams, to lose.
    if (flags & FILE_PERSISTENT_ACLS) {
        // owner_, group_ and dacl_ point into the block returned as security_, so they are valid
        // just as long as it is. Without persistent access lists on the volume all four stay null,
        // which GiveTo and GiveOwner test for.
        const DWORD error = GetSecurityInfo(
            held, SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &owner_, &group_, &dacl_, nullptr, &security_);
        // GetSecurityInfo returns its error instead of setting the last error, so LastErrorText
        // would not do here.
        if (error != ERROR_SUCCESS)
            Refuse(shown, AccessListName(), SystemErrorText(static_cast<int>(error)));
        // Remembers whether the access list is closed to entries inherited from the folder; GiveTo
        // has to say so again when it sets the list.
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (GetSecurityDescriptorControl(security_, &control, &revision))
            protected_ = (control & SE_DACL_PROTECTED) != 0;
    }
    if (flags & FILE_NAMED_STREAMS)
        ReadStreams(held, shown);
}

// Frees the one block; the owner, group and list inside it must not be freed on their own. Copying
// is deleted because two objects would free it twice.
TIdentity::~TIdentity() {
    if (security_ != nullptr)
        LocalFree(security_);
}

void TIdentity::GiveTo(HANDLE to, const std::wstring& toName, const std::wstring& fromName,
                       bool exact, const std::string& shown) const {
    // Streams come before the access list: they are opened by name, and the original's list might
    // deny this user the write access that needs.
    for (const std::wstring& stream : streams_)
        CopyStream(fromName + stream, toName + stream, stream, shown);
    if (dacl_ != nullptr) {
        // Without the protected flag, the system would merge the target folder's inheritable
        // entries into a list that was shut off from them.
        const SECURITY_INFORMATION which =
            DACL_SECURITY_INFORMATION | (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION);
        const DWORD error =
            SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, dacl_, nullptr);
        if (error != ERROR_SUCCESS)
            Refuse(shown, AccessListName(), SystemErrorText(static_cast<int>(error)));
    }
    // Works through the name, because `to` is not opened with the WRITE_OWNER access that a change
    // of owner needs.
    GiveOwner(toName);
    // Compression cannot be set as an attribute bit; it takes this control code on the open file.
    if ((basic_.FileAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0) {
        USHORT format = COMPRESSION_FORMAT_DEFAULT;
        DWORD returned = 0;
        if (!DeviceIoControl(to, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0,
                             &returned, nullptr))
            Refuse(shown, CompressionName(), LastErrorText());
    }
    // A time left at zero is not changed by the call, so a new copy keeps its own last write time.
    // This comes after the steps above, which could otherwise move the times again.
    FILE_BASIC_INFO basic{};
    basic.CreationTime = basic_.CreationTime;
    if (exact)
        basic.LastWriteTime = basic_.LastWriteTime;
    basic.FileAttributes = Settable(basic_.FileAttributes, exact);
    if (!SetFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic))
        Refuse(shown, CreationTimeName(), LastErrorText());
    // Success of the call above does not prove that the file system kept every bit, so the
    // attributes are read back.
    FILE_BASIC_INFO got{};
    if (!GetFileInformationByHandleEx(to, FileBasicInfo, &got, sizeof got))
        Refuse(shown, AttributeName(Named(basic.FileAttributes)), LastErrorText());
    const DWORD lost = Settable(basic_.FileAttributes, true) & ~got.FileAttributes;
    if (lost != 0)
        Refuse(shown, AttributeName(Named(lost)), CameOutWithoutText());
    // Encryption is checked but not set here: an encrypted original refuses a target that is not
    // encrypted, rather than leave its contents readable on the disk.
    if ((basic_.FileAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0 &&
        (got.FileAttributes & FILE_ATTRIBUTE_ENCRYPTED) == 0)
        Refuse(shown, EncryptionName(), CameOutWithoutText());
}

void TIdentity::ReadStreams(HANDLE held, const std::string& shown) {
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
        // The buffer starts at 64 KiB and doubles while the list does not fit. The size is tested
        // before doubling, so the last attempt is made with 128 MiB.
        if (error != ERROR_MORE_DATA || buffer.size() > (64u << 20))
            Refuse(shown, StreamsName(), SystemErrorText(static_cast<int>(error)));
        buffer.resize(buffer.size() * 2);
    }
    for (std::size_t at = 0;;) {
        const auto* info = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
        // The name has no terminating null and its length is in bytes: 14 bytes are the 7
        // characters of "::$DATA".
        std::wstring name(info->StreamName, info->StreamNameLength / sizeof(WCHAR));
        if (name != L"::$DATA" && !name.empty())
            streams_.push_back(name);
        if (info->NextEntryOffset == 0)
            break;
        // The offset counts from the current record, not from the start of the buffer; zero marks
        // the last one.
        at += info->NextEntryOffset;
    }
}

void TIdentity::GiveOwner(const std::wstring& toName) const {
    if (owner_ == nullptr)
        return;
    HANDLE h = CreateFileW(toName.c_str(), WRITE_OWNER | READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    PSID owner = nullptr, group = nullptr;
    PSECURITY_DESCRIPTOR now = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                        &owner, &group, nullptr, nullptr, &now) == ERROR_SUCCESS) {
        if (!EqualSid(owner, owner_))
            SetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner_, nullptr, nullptr,
                            nullptr);
        if (group_ != nullptr && !EqualSid(group, group_))
            SetSecurityInfo(h, SE_FILE_OBJECT, GROUP_SECURITY_INFORMATION, nullptr, group_, nullptr,
                            nullptr);
        LocalFree(now);
    }
    CloseHandle(h);
}

}  // namespace kalvoro::commit
