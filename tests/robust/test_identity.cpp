// A patch keeps who may read and write the file: owner, group, mode bits (set-user-ID,
// set-group-ID and sticky included), the access control list and other extended attributes.
// Where the patching user cannot give the new file all of that, the patch is refused and the file
// is left as it was.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "tests/robust/RobustSupport.h"
#include "tests/support/FixtureImage.h"

namespace kalvoro::robust {
namespace {

// An access list in the system's extended attribute layout (version 2; tag, permissions, id),
// so that no tool is needed to set one: user::rw-, user:2001:rw-, group::r--, mask::rw-,
// other::---.
std::string AccessList() {
    struct TEntry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const TEntry entries[] = {
        {0x01, 6, 0xFFFFFFFF}, {0x02, 6, 2001},       {0x04, 4, 0xFFFFFFFF},
        {0x10, 6, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF},
    };
    std::string value;
    const auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const TEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return value;
}

std::map<std::string, std::string> Attributes(const fs::path& path) {
    std::map<std::string, std::string> result;
    std::string names(4096, '\0');
    const ssize_t n = ::listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; n > 0 && at < n;) {
        const std::string name(names.data() + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        std::string value(4096, '\0');
        const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        result[name] = value;
    }
    return result;
}

struct TIdentity {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    std::map<std::string, std::string> attributes;
    bool operator==(const TIdentity&) const = default;
};

TIdentity IdentityOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("stat");
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), Attributes(path)};
}

std::string Describe(const TIdentity& id) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(id.mode));
    std::string text = std::to_string(id.uid) + ":" + std::to_string(id.gid) + " " + mode;
    for (const auto& [name, value] : id.attributes)
        text += " " + name + "(" + std::to_string(value.size()) + " bytes)";
    return text;
}

struct TCase {
    const char* name;
    mode_t mode;
    uid_t uid = 0;
    gid_t gid = 0;
    std::map<std::string, std::string> attributes{};
    std::optional<std::pair<uid_t, gid_t>> patchAs{};  // else as root
    bool refused = false;                              // the patching user cannot keep the identity
    bool folderDefaultList = false;                    // new files in the folder get an access list
};

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"Mode0600", 0600},
        {"Mode0640", 0640},
        {"Mode0644", 0644},
        {"Sticky1644", 01644},
        {"SetGroupId2755", 02755},
        {"SetUserId4755", 04755},
        {"Both6755", 06755},
        {"AnotherOwnerAsRoot", 0640, 1234, 5678},
        {"AccessListAndAttribute",
         0640,
         0,
         3000,
         {{"system.posix_acl_access", AccessList()}, {"user.comment", "kept"}}},
        {"UserAttributeOnly", 0644, 0, 0, {{"user.origin", "read out of the phone"}}},
        {"NoListInAFolderThatGivesOne", 0640, 0, 0, {}, {}, false, true},
        {"OwnersOwnPatchWithSetGroupId", 02775, 2001, 3000, {}, std::make_pair(2001, 3000)},
        {"GroupMembersPatch", 0664, 2001, 3000, {}, std::make_pair(2002, 3000), true},
        {"OwnerOutsideTheFilesGroup", 0664, 2001, 5678, {}, std::make_pair(2001, 3000), true},
    };
    return cases;
}

class Identity : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Identity, APatchKeepsWhoMayUseTheFileOrRefuses) {
    const TCase& c = Cases()[GetParam()];
    if (::geteuid() != 0 || !CanDropPrivileges())
        GTEST_SKIP() << "giving files to other users needs root";
    TempDir dir;
    // A folder every user may write, as a shared folder is.
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0777));
    const fs::path path = folder / "image.bin";
    WriteWholeFile(path, Original());
    const std::string list = AccessList();
    if (c.folderDefaultList) {
        ASSERT_EQ(
            ::setxattr(folder.c_str(), "system.posix_acl_default", list.data(), list.size(), 0), 0);
    }
    ASSERT_EQ(::chown(path.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    for (const auto& [name, value] : c.attributes) {
        ASSERT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
            << name << ": " << std::strerror(errno);
    }
    const TIdentity before = IdentityOf(path);
    SCOPED_TRACE(Describe(before));

    const TExit run = RunToEnd(Cli(), {"patch", "languages", path.string()}, {.user = c.patchAs});
    ASSERT_TRUE(run.Exited());
    const TIdentity after = IdentityOf(path);
    EXPECT_TRUE(after == before) << "now " << Describe(after);
    // A patch keeps the original beside the file as a second name of it.
    const std::set<std::string> expected =
        c.refused ? std::set<std::string>{"image.bin"}
                  : std::set<std::string>{"image.bin", "image.bin.orig"};
    EXPECT_EQ(FolderEntries(folder), expected);
    if (c.refused) {
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.rfind("Cannot patch file \"" + path.string() +
                                    "\" without changing its owner: it belongs to user " +
                                    std::to_string(c.uid) + " and group " + std::to_string(c.gid),
                                0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find("the file was not changed"), std::string::npos) << run.err;
        EXPECT_TRUE(ReadWholeFile(path) == Original()) << "a refused patch changed the file";
    } else {
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_FALSE(ReadWholeFile(path) == Original()) << "the file was not patched";
    }
}

INSTANTIATE_TEST_SUITE_P(EachFile, Identity, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(Cases()[info.param].name);
                         });

}  // namespace
}  // namespace kalvoro::robust
