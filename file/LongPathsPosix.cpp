/*
 * Opens files and folders whose paths exceed what one system call takes. Such a path is cut at a
 * slash, the front is opened as a folder, and the rest is opened relative to that descriptor.
 */
#include "file/LongPathsPosix.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace kalvoro {

namespace {

#ifdef O_PATH
constexpr int FolderAccess = O_PATH;  // no read permission needed to work in a folder
#else
constexpr int FolderAccess = O_RDONLY;
#endif

}  // namespace

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
        return;
    }
    // "/x" gives "/" and "x"; "a/b/c" gives "a/b" and "c".
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}

int OpenFolder(int at, const std::string& folder) {
    const int flags = FolderAccess | O_DIRECTORY | O_CLOEXEC;
    if (folder.size() < PATH_MAX)
        return ::openat(at, folder.c_str(), flags);
    // Too long for one call: the part up to a slash within the limit first, then the rest.
    const auto cut = folder.rfind('/', PATH_MAX - 1);
    // No slash within the limit, or only the leading one, leaves no front part to open.
    if (cut == std::string::npos || cut == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // The front fits one call, so only the shorter rest can need cutting again.
    const int head = OpenFolder(at, folder.substr(0, cut));
    if (head < 0)
        return -1;
    const int fd = OpenFolder(head, folder.substr(cut + 1));
    // The close may change errno, which the caller reads on failure.
    const int error = errno;
    ::close(head);
    errno = error;
    return fd;
}

int OpenLongPath(const std::string& path, int flags) {
    if (path.size() < PATH_MAX)
        return ::open(path.c_str(), flags);
    std::string folder, name;
    SplitPath(path, folder, name);
    const int at = OpenFolder(AT_FDCWD, folder);
    if (at < 0)
        return -1;
    const int fd = ::openat(at, name.c_str(), flags);
    const int error = errno;
    ::close(at);
    errno = error;
    return fd;
}

}  // namespace kalvoro
