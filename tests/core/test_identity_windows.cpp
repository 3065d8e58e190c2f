// Windows: what a patch keeps of the file besides its contents, and the paths Windows users
// type. Run under wine here; what wine cannot show is skipped with its reason:
//
//   kept                         under wine
//   hidden, system               shown (wine keeps them in the user.DOSATTRIB extended attribute)
//   not content indexed          skipped: wine does not keep it on a file
//   access list (DACL)           shown as far as wine maps it onto the file's Unix mode
//   the backup's times           last write time shown; creation time as below
//   creation time                skipped: wine cannot set a creation time (ext4's birth time)
//   owner and group              skipped: wine runs every program as its one user
//   alternate data streams       skipped: wine has none ("fw.bin:s" is a file of that name)
//   compression, encryption      skipped: wine sets neither
//   a refusal naming what the    not shown: no file system under wine refuses the new copy
//     new copy could not keep    what the original has
//   a FAT file (no access list)  not shown: wine's drives all report persistent ACLs

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// These need windows.h first.
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Path.h"
#include "file/Stream.h"
#include "tests/core/OpenError.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace kalvoro;
using kalvoro::testing::FolderEntries;
using kalvoro::testing::OpenErrorOf;
using kalvoro::testing::ReadWholeFile;
using kalvoro::testing::TempDir;
using kalvoro::testing::Utf8;
using kalvoro::testing::WriteWholeFile;

namespace {

const std::vector<uint8_t> kOriginal = {1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<uint8_t> kEdited = {1, 2, 0xAA, 0xBB, 5, 6, 7, 8};

void Edit(TMemoryStream& m) {
    m.Seek(2);
    const uint8_t bytes[] = {0xAA, 0xBB};
    m.Write(bytes, sizeof bytes);
}

DWORD Attributes(const fs::path& file) {
    return GetFileAttributesW(file.c_str());
}

FILE_BASIC_INFO Basic(const fs::path& file) {
    FILE_BASIC_INFO info{};
    HANDLE h = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << file;
    EXPECT_TRUE(GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info));
    CloseHandle(h);
    return info;
}

void SetTimes(const fs::path& file, LONGLONG created, LONGLONG written) {
    HANDLE h =
        CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILE_BASIC_INFO info{};
    info.CreationTime.QuadPart = created;
    info.LastWriteTime.QuadPart = written;
    EXPECT_TRUE(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
    CloseHandle(h);
}

// The file's DACL in SDDL, with its protection.
std::string Dacl(const fs::path& file) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD error =
        GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &sd);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << file;
    if (error != ERROR_SUCCESS)
        return "";
    LPSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    std::string result = text != nullptr ? text : "";
    LocalFree(text);
    LocalFree(sd);
    return result;
}

std::string OwnerSid(const fs::path& file) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PSID owner = nullptr;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return "";
    LPSTR text = nullptr;
    ConvertSidToStringSidA(owner, &text);
    std::string result = text != nullptr ? text : "";
    LocalFree(text);
    LocalFree(sd);
    return result;
}

bool SetDacl(const fs::path& file, const std::string& sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd,
                                                              nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    std::wstring name = file.wstring();
    const DWORD error =
        SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, dacl, nullptr);
    LocalFree(sd);
    return error == ERROR_SUCCESS;
}

}  // namespace

// Each attribute stays on the patched file, goes to its backup, and stays through a restore.
TEST(WindowsIdentity, AttributesAreKeptByThePatchTheBackupAndTheRestore) {
    struct TCase {
        const char* name;
        DWORD attributes;
    };
    const TCase cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"not content indexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
    };
    constexpr DWORD mask =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    int shown = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "fw.bin";
        WriteWholeFile(file, kOriginal);
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), c.attributes | FILE_ATTRIBUTE_ARCHIVE));
        if ((Attributes(file) & mask) != c.attributes) {
            std::printf("not shown here: the attribute %s does not stay on a file\n", c.name);
            continue;
        }
        ++shown;
        const TCommitResult result = EditFileAtomically(TPath(Utf8(file)), Edit);
        EXPECT_EQ(ReadWholeFile(file), kEdited);
        EXPECT_EQ(Attributes(file) & mask, c.attributes);
        // Its contents changed: Windows marks such a file for the next backup.
        EXPECT_NE(Attributes(file) & FILE_ATTRIBUTE_ARCHIVE, 0u);
        EXPECT_EQ(Attributes(dir / "fw.bin.orig") & (mask | FILE_ATTRIBUTE_ARCHIVE),
                  c.attributes | FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(ReadWholeFile(dir / "fw.bin.orig"), kOriginal);
        EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"fw.bin", "fw.bin.orig"}));

        RestoreBackup(TPath(Utf8(file)), [](TMemoryStream&, TStream*) {});
        EXPECT_EQ(ReadWholeFile(file), kOriginal);
        EXPECT_EQ(Attributes(file) & mask, c.attributes);
    }
    if (shown == 0)
        GTEST_SKIP() << "no attribute stays on a file here";
}

// The backup is the original: it keeps the original's last write time (and creation time,
// where the system keeps one).
TEST(WindowsIdentity, TheBackupKeepsTheOriginalsTimes) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, kOriginal);
    const LONGLONG created = 126227808000000000LL;  // 2001-01-01
    const LONGLONG written = 126543168000000000LL;  // 2002-01-01
    SetTimes(file, created, written);
    ASSERT_EQ(Basic(file).LastWriteTime.QuadPart, written);
    const bool keepsCreation = Basic(file).CreationTime.QuadPart == created;

    EditFileAtomically(TPath(Utf8(file)), Edit);
    const FILE_BASIC_INFO backup = Basic(dir / "fw.bin.orig");
    EXPECT_EQ(backup.LastWriteTime.QuadPart, written);
    EXPECT_GT(Basic(file).LastWriteTime.QuadPart, written);
    if (!keepsCreation)
        GTEST_SKIP() << "the system here sets no creation time (wine: ext4's birth time cannot "
                        "be set), so its keeping cannot be shown";
    EXPECT_EQ(backup.CreationTime.QuadPart, created);
    EXPECT_EQ(Basic(file).CreationTime.QuadPart, created);
}

// A DACL of the file's own (here: everyone may change it) stays on the patched file, its backup
// and a restored file, instead of the folder's inherited one.
TEST(WindowsIdentity, TheAccessListIsKept) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, kOriginal);
    const std::string user = OwnerSid(file);
    ASSERT_FALSE(user.empty());
    const std::string before = Dacl(file);
    ASSERT_TRUE(SetDacl(file, "D:P(A;;FA;;;SY)(A;;FA;;;" + user + ")(A;;0x1301ff;;;WD)"));
    const std::string own = Dacl(file);
    if (own == before)
        GTEST_SKIP() << "the system here keeps no access list of the file's own";
    WriteWholeFile(dir / "plain.bin", kOriginal);
    ASSERT_NE(Dacl(dir / "plain.bin"), own) << "a new file must not get it anyway";

    EditFileAtomically(TPath(Utf8(file)), Edit);
    EXPECT_EQ(ReadWholeFile(file), kEdited);
    EXPECT_EQ(Dacl(file), own);
    EXPECT_EQ(Dacl(dir / "fw.bin.orig"), own);
    RestoreBackup(TPath(Utf8(file)), [](TMemoryStream&, TStream*) {});
    EXPECT_EQ(Dacl(file), own);
}

TEST(WindowsIdentity, TheOwnerIsKeptWhereAllowed) {
    GTEST_SKIP() << "wine runs every program as its one user: no file has another owner";
}

TEST(WindowsIdentity, AlternateDataStreamsAreKept) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, kOriginal);
    DWORD flags = 0;
    const std::wstring root = file.root_path().wstring();
    GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
    if ((flags & FILE_NAMED_STREAMS) == 0)
        GTEST_SKIP() << "the volume has no alternate data streams (wine: \"fw.bin:s\" is a file "
                        "of that name beside it)";
    const std::vector<uint8_t> zone = {'[', 'Z', 'o', 'n', 'e', ']'};
    WriteWholeFile(dir / "fw.bin:Zone.Identifier", zone);
    EditFileAtomically(TPath(Utf8(file)), Edit);
    EXPECT_EQ(ReadWholeFile(file), kEdited);
    EXPECT_EQ(ReadWholeFile(dir / "fw.bin:Zone.Identifier"), zone);
    EXPECT_EQ(ReadWholeFile(dir / "fw.bin.orig:Zone.Identifier"), zone);
}

TEST(WindowsIdentity, CompressionIsKept) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, kOriginal);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    USHORT format = COMPRESSION_FORMAT_DEFAULT;
    DWORD returned = 0;
    const bool set = DeviceIoControl(h, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0,
                                     &returned, nullptr);
    CloseHandle(h);
    if (!set || (Attributes(file) & FILE_ATTRIBUTE_COMPRESSED) == 0)
        GTEST_SKIP() << "the system here compresses no file (wine)";
    EditFileAtomically(TPath(Utf8(file)), Edit);
    EXPECT_NE(Attributes(file) & FILE_ATTRIBUTE_COMPRESSED, 0u);
}

// --- paths -----------------------------------------------------------------------------------

// "\\?\" paths are the system's own long form: taken as written, and patched through.
TEST(WindowsPaths, LongFormPathsAreAccepted) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, kOriginal);
    const std::string longForm = "\\\\?\\" + Utf8(file);
    EXPECT_EQ(TPath(longForm).String(), longForm);
    EXPECT_EQ(AbsolutePath(longForm), longForm);
    {
        TFileStream f(longForm, TOpenMode::ReadOnly);
        EXPECT_EQ(f.Size(), static_cast<int64_t>(kOriginal.size()));
    }
    const TCommitResult result = EditFileAtomically(TPath(longForm), Edit);
    EXPECT_EQ(ReadWholeFile(file), kEdited);
    EXPECT_EQ(result.File, Utf8(file));
    EXPECT_EQ(ReadWholeFile(dir / "fw.bin.orig"), kOriginal);

    const std::string missing = "\\\\?\\" + Utf8(dir / "missing.bin");
    EXPECT_EQ(OpenErrorOf(TPath(missing).String()),
              "Cannot open file \"" + missing + "\". " + SystemErrorText(ERROR_FILE_NOT_FOUND));
}

// "\\.\" names devices; a file reached through it is refused as one.
TEST(WindowsPaths, DevicePathsAreNotRegularFiles) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, kOriginal);
    for (const std::string& device :
         {"\\\\.\\" + Utf8(file), std::string("\\\\.\\NUL"), "//./" + Utf8(file)}) {
        SCOPED_TRACE(device);
        const TPath path(device);
        for (TOpenMode mode : {TOpenMode::ReadOnly, TOpenMode::ReadWrite}) {
            EXPECT_EQ(OpenErrorOf(path.String(), mode),
                      "Cannot open file \"" + path.String() + "\". Not a regular file");
        }
        EXPECT_NE(path.String().find(".\\"), std::string::npos) << "kept as a device path";
    }
    EXPECT_EQ(ReadWholeFile(file), kOriginal);
}

// A read-only file: the system's refusal, and how to clear the attribute.
TEST(WindowsPaths, AReadOnlyFileIsRefusedWithTheWayOut) {
    TempDir dir;
    const fs::path file = dir / "fw.bin";
    WriteWholeFile(file, kOriginal);
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string message = OpenErrorOf(Utf8(file), TOpenMode::ReadWrite);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string start =
        "Cannot open file \"" + Utf8(file) + "\". " + SystemErrorText(ERROR_ACCESS_DENIED);
    EXPECT_EQ(message.substr(0, start.size()), start) << message;
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_NE(message.find("Properties"), std::string::npos) << message;
    EXPECT_NE(message.find("attrib -r \"" + Utf8(file) + "\""), std::string::npos) << message;
    EXPECT_EQ(OpenErrorOf(Utf8(file), TOpenMode::ReadOnly), "(opened)");
}
