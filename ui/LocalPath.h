#pragma once
// A file's path as the window carries it: the system's bytes, whatever they are.
//
// Qt decodes local names as UTF-8 (QFile::decodeName) and turns every byte that is not UTF-8 into
// U+FFFD, which QFile::encodeName cannot give back, and QDir leaves such entries out (seen on Qt
// 6.4.2; tests/ui/test_local_path.cpp fails once either changes, and then this could go). A name
// from a Windows archive in CP1251 would then name no file at all. So a path is carried in a
// QString as its UTF-8 characters, and each byte that is not part of valid UTF-8 as the lone
// surrogate U+DC80-U+DCFF, which no valid UTF-8 decodes to: PathBytes gives the bytes back.

#include <QString>
#include <string>
#include <string_view>

class QUrl;

namespace kalvoro {

QString PathText(std::string_view bytes);
std::string PathBytes(const QString& path);

// What a local file's URL names, its percent escapes taken as the name's bytes (a drop's and a
// file chooser's URLs carry them so; QUrl keeps escapes that are not UTF-8 as they are, seen on
// Qt 6.4.2, where toLocalFile gives U+FFFD: test_local_path.cpp's urlGivesTheBytes tells).
QString PathOfUrl(const QUrl& url);

// Whether the path names an entry of any kind (a link that leads nowhere too).
bool PathExists(const QString& path);
// Whether the path names a folder (or a link to one).
bool IsFolder(const QString& path);

// The path as a person reads it in a box or a message: as ShownName escapes its bytes.
QString ShownPath(const QString& path);
// The same for the file layer's path (its bytes).
QString ShownFile(const std::string& bytes);

// A typed path (or one from Qt's own dialog) that names nothing as it is: each part that names
// no entry is taken as the one entry of its folder that shows so (as ShownPath shows it, or as
// Qt decodes it, with U+FFFD), when there is exactly one. Otherwise the path as it was.
QString ResolvedPath(const QString& path);

}  // namespace kalvoro
