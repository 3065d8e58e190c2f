#include "ui/SettingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>

#include <QTemporaryFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace kalvoro {

#ifdef _WIN32

std::optional<QByteArray> ReadSettingFile(const QString& path, qint64 limit) {
    // Windows has no FIFOs among files; a link or a folder is not read.
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(limit);
}

bool WriteSettingFile(const QString& path, const QByteArray& contents) {
    QString written;
    {
        QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.kalvoro-XXXXXX"));
        if (!file.open() || file.write(contents) != contents.size() || !file.flush())
            return false;
        // Its close() keeps the handle (Qt 6.4.2), and an open file cannot be moved: the
        // handle goes with the object, the file stays for the move.
        file.setAutoRemove(false);
        written = file.fileName();
    }
    // MoveFileExW replaces a link at the name, not its target.
    const std::wstring from = QDir::toNativeSeparators(written).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(path).toStdWString();
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
        0) {
        DeleteFileW(from.c_str());
        return false;
    }
    return true;
}

#else

std::optional<QByteArray> ReadSettingFile(const QString& path, qint64 limit) {
    // Not through a link; O_NONBLOCK so that a FIFO opens at once, to be refused as no file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> contents;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        QByteArray bytes(limit, '\0');
        const ssize_t count = ::read(fd, bytes.data(), static_cast<size_t>(limit));
        if (count >= 0) {
            bytes.truncate(count);
            contents = bytes;
        }
    }
    ::close(fd);
    return contents;
}

bool WriteSettingFile(const QString& path, const QByteArray& contents) {
    QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath() + "/.kalvoro-XXXXXX");
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = true;
    for (qsizetype done = 0; written && done < contents.size();) {
        const ssize_t count =
            ::write(fd, contents.constData() + done, static_cast<size_t>(contents.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += count > 0 ? count : 0;
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    // rename() replaces whatever has the name, a link or a FIFO included, and fails on a folder.
    if (written && ::rename(name.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(name.constData());
    return false;
}

#endif

}  // namespace kalvoro
