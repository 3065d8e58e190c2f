#include "file/Path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "file/PathPlatform.h"

namespace kalvoro {

std::string NativePath(const std::string& path) {
    return path;
}

// Windows resolves ".." lexically itself.
std::filesystem::path Normalised(const std::filesystem::path& absolute) {
    return absolute.lexically_normal();
}

std::wstring WidePath(const std::string& utf8) {
    if (utf8.empty())
        return std::wstring();
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

}  // namespace kalvoro
