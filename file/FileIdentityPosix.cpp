#include "file/FileIdentityPosix.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "file/Errors.h"
#include "file/FileMessages.h"

namespace kalvoro {

namespace {

[[noreturn]] void RefuseOwner(const std::string& file, const struct stat& st, int error) {
    throw EFileError(
        OwnerRefusedText(file, st.st_uid, st.st_gid, ::geteuid(), SystemErrorText(error)));
}

[[noreturn]] void RefuseMode(const std::string& file, mode_t wanted, const std::string& got) {
    throw EFileError(ModeRefusedText(file, static_cast<unsigned>(wanted), got));
}

[[noreturn]] void RefuseAttribute(const std::string& file, const std::string& name, int error) {
    throw EFileError(AttributeRefusedText(file, name, SystemErrorText(error)));
}

}  // namespace

#ifdef __linux__

namespace {

// The names of a file's extended attributes; none where the file system has none.
std::vector<std::string> AttributeNames(int fd, const std::string& file) {
    std::vector<char> list;
    for (;;) {
        const ssize_t n = ::flistxattr(fd, nullptr, 0);
        if (n < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return {};
        if (n >= 0) {
            list.resize(static_cast<std::size_t>(n));
            const ssize_t got = n == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                break;
            }
        }
        if (errno != ERANGE)
            RefuseAttribute(file, "*", errno);
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// An attribute's value; nothing when the file has no such attribute.
std::optional<std::vector<char> > AttributeValue(int fd, const std::string& name) {
    std::vector<char> value;
    for (;;) {
        const ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (n < 0)
            return std::nullopt;
        value.resize(static_cast<std::size_t>(n));
        const ssize_t got = n == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

bool IsAccessList(const std::string& name) {
    return name.rfind("system.posix_acl", 0) == 0;
}

}  // namespace

// The new file's attributes made the original's: those the folder gave it (an inherited access
// list) removed, the original's copied, the access list included.
void KeepAttributes(int to, int from, const std::string& file, bool afterMode) {
    const std::vector<std::string> wanted = AttributeNames(from, file);
    if (!afterMode) {
        for (const std::string& name : AttributeNames(to, file)) {
            if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                continue;
            // Labels the system gives every new file may not be removable; they are not the
            // original's to keep.
            if (::fremovexattr(to, name.c_str()) != 0 && IsAccessList(name))
                RefuseAttribute(file, name, errno);
        }
        return;
    }
    for (const std::string& name : wanted) {
        const auto value = AttributeValue(from, name);
        if (!value)
            RefuseAttribute(file, name, errno);
        if (AttributeValue(to, name) == value)
            continue;
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0)
            RefuseAttribute(file, name, errno);
    }
}

#else

// No extended attributes to keep.
void KeepAttributes(int, int, const std::string&, bool) {}

#endif

// A new file that replaces nothing (a result written elsewhere, a backup copy): the mode of
// `like`, and its owner and group where the process may; the permission bits suffice.
void GiveModeOf(int fd, const struct stat& like) {
    if (::fchmod(fd, like.st_mode & 07777) != 0)
        throw std::system_error(errno, std::generic_category());
    if (::fchown(fd, like.st_uid, like.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
}

void KeepOwner(int fd, const struct stat& st, const std::string& file) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0)
        RefuseOwner(file, st, errno);
}

void KeepMode(int fd, const struct stat& st, const std::string& file) {
    if (::fchmod(fd, st.st_mode & 07777) != 0)
        RefuseMode(file, st.st_mode, SystemErrorText(errno));
}

void KeepIdentity(int to, int from, const struct stat& st, const std::string& file) {
    KeepOwner(to, st, file);
    KeepAttributes(to, from, file, false);
    KeepMode(to, st, file);
    KeepAttributes(to, from, file, true);
    struct stat now {};
    if (::fstat(to, &now) != 0)
        throw std::system_error(errno, std::generic_category());
    if (now.st_uid != st.st_uid || now.st_gid != st.st_gid)
        RefuseOwner(file, st, EPERM);
    if ((now.st_mode & 07777) != (st.st_mode & 07777))
        RefuseMode(file, st.st_mode, ModeCameOutText(static_cast<unsigned>(now.st_mode)));
}

}  // namespace kalvoro
