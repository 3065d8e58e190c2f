#include "file/CopyPosix.h"

#include <cerrno>

#include <unistd.h>

#include "file/Errors.h"
#include "file/FolderPosix.h"

namespace kalvoro::commit {

void PWriteAll(int fd, const uint8_t* data, std::size_t count, int64_t offset) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t put =
            ::pwrite(fd, data + written, count - written, static_cast<off_t>(offset) + written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            FailWith(errno);
        if (put == 0)
            FailWith(EIO);
        written += static_cast<std::size_t>(put);
    }
}

bool CopyInKernel(int from, int to, int64_t count) {
#ifndef __linux__
    (void)from;
    (void)to;
    (void)count;
    return false;
#else
    loff_t in = 0;
    loff_t out = 0;
    while (in < count) {
        const ssize_t n =
            ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(count - in), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && in == 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            return false;
        }
        if (n < 0)
            FailWith(errno);
        if (n == 0)
            throw EReadError();  // the original ended early: someone cut it meanwhile
    }
    return true;
#endif
}

}  // namespace kalvoro::commit
