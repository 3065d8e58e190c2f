/*
 * Carries file paths between the system's raw bytes and QString without losing a byte, and asks
 * the file system about them. Outside Windows a path's text goes back to bytes before the system
 * calls, so a name that is not UTF-8 still reaches its file. A typed path is walked folder by
 * folder, and a part that names nothing is looked up by how the entries show.
 */
#include "ui/LocalPath.h"

#include <QByteArray>
#include <QFileInfo>
#include <QUrl>
#include <vector>

#include "base/ShownName.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace kalvoro {

namespace {

// The length of the valid UTF-8 sequence at bytes[i] and its code point, or 0.
std::size_t Utf8At(std::string_view bytes, std::size_t i, char32_t* code) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    // C0 and C1 could only start overlong forms, so they are no leads. D0 96 has length 2: 0x10
    // from the lead, then (0x10 << 6) | 0x16 = 0x416.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are not UTF-8.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    *code = value;
    return length;
}

// The inverse of Utf8At: 0x416 becomes D0 96. It does not check for surrogates, so PathBytes
// replaces a lone one before calling.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

#ifndef _WIN32
// lstat does not follow a link, so one that leads nowhere still counts. A failure for another
// reason, such as a folder that may not be searched, also reads as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of folder that shows as typed, or empty.
std::string EntryShownAs(const std::string& folder, const std::string& typed) {
    // ResolvedPath passes an empty folder for the first part of a relative path.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return {};
    const QString decoded = QString::fromUtf8(QByteArray::fromStdString(typed));
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (ShownName(name) == typed ||
            QString::fromUtf8(QByteArray::fromStdString(name)) == decoded)
            found.push_back(name);
    }
    ::closedir(dir);
    // Names that show alike cannot be told apart, so several matches give an empty string, as none
    // does.
    return found.size() == 1 ? found.front() : std::string();
}
#endif

}  // namespace

QString PathText(std::string_view bytes) {
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        if (const std::size_t length = Utf8At(bytes, i, &code); length > 0) {
            text += QString::fromUcs4(&code, 1);
            i += length;
        } else {
            // ASCII is valid, so the byte is 0x80 or more: CF gives U+DCCF. Only one byte is
            // passed over, since the next may start a valid sequence.
            text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return text;
}

std::string PathBytes(const QString& path) {
    std::string bytes;
    bytes.reserve(std::size_t(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // Pairs are tested first, because a low half can itself lie in U+DC80-U+DCFF: U+1F480 is
        // D83D DC80 and must not end as the raw byte 80.
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(c, path[i + 1].unicode()));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            bytes += char(c - 0xDC00);
        } else if (QChar::isSurrogate(c)) {
            AppendUtf8(bytes, 0xFFFD);  // as Qt writes a lone one
        } else {
            AppendUtf8(bytes, c);
        }
    }
    return bytes;
}

QString PathOfUrl(const QUrl& url) {
#ifdef _WIN32
    // Names there are UTF-16, which QUrl keeps whole.
    return url.toLocalFile();
#else
    if (!url.isLocalFile())
        return url.toLocalFile();
    // The fully encoded path is ASCII, so toLatin1 loses nothing, and %CF becomes the byte CF
    // before anything is read as UTF-8.
    return PathText(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
#endif
}

bool PathExists(const QString& path) {
#ifdef _WIN32
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
#else
    return Exists(PathBytes(path));
#endif
}

bool IsFolder(const QString& path) {
#ifdef _WIN32
    return QFileInfo(path).isDir();
#else
    struct stat st {};
    // stat follows a link, unlike the lstat in Exists, so a link to a folder counts.
    return ::stat(PathBytes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

QString ShownPath(const QString& path) {
    return QString::fromStdString(ShownName(PathBytes(path)));
}

QString ShownFile(const std::string& bytes) {
    return QString::fromStdString(ShownName(bytes));
}

QString ResolvedPath(const QString& path) {
#ifdef _WIN32
    return path;
#else
    const std::string bytes = PathBytes(path);
    if (bytes.empty() || Exists(bytes))
        return path;
    std::string done = bytes.front() == '/' ? "/" : "";
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('/', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string part = bytes.substr(start, end - start);
        start = end + 1;
        // Doubled and trailing slashes give empty parts, which are dropped: "a//b/" is rebuilt as
        // "a/b".
        if (part.empty())
            continue;
        const std::string folder = done;
        if (!done.empty() && done.back() != '/')
            done += '/';
        if (!Exists(done + part)) {
            part = EntryShownAs(folder, part);
            // One part without a single match gives up the whole walk, so a half-resolved path is
            // not returned.
            if (part.empty())
                return path;
        }
        done += part;
    }
    return PathText(done);
#endif
}

}  // namespace kalvoro
