#include "file/Errors.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kalvoro {

EReadError::EReadError() : EStreamError("Stream read error") {}

EWriteError::EWriteError() : EStreamError("Stream write error") {}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EStreamError("Cannot open file \"" + path + "\". " + reason) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EStreamError("Cannot create file \"" + path + "\". " + reason) {}

EFileChangedError::EFileChangedError(const std::string& path)
    : EStreamError("The file \"" + path +
                   "\" was changed by another program after it was identified; nothing was "
                   "written") {}

std::string TrimSystemText(std::string text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        if (c <= ' ' || c == '.' || c == 0x7F) {
            text.pop_back();
        } else {
            break;
        }
    }
    return text;
}

std::string SystemErrorText(int errorCode) {
    return TrimSystemText(std::system_category().message(errorCode));
}

std::string NativePath(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    // Paths typed for the original platform use backslashes; they separate folders here too,
    // unless a file of that very name exists (a backslash is an ordinary character here).
    if (path.find('\\') == std::string::npos)
        return path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return path;
    std::string result = path;
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
#endif
}

namespace {

// "." and empty parts dropped, and ".." taken back lexically, except after a symbolic link: the
// system resolves "link/.." from where the link leads, so from there on the path stays as
// written (Windows resolves ".." lexically itself).
std::filesystem::path Normalised(const std::filesystem::path& absolute) {
#ifdef _WIN32
    return absolute.lexically_normal();
#else
    std::filesystem::path result;
    bool asWritten = false;
    for (const std::filesystem::path& part : absolute) {
        if (!asWritten && (part.empty() || part == ".")) {
            continue;
        }
        if (!asWritten && part == "..") {
            std::error_code ec;
            if (!std::filesystem::is_symlink(result, ec)) {
                result = result.parent_path();
                continue;
            }
            asWritten = true;
        }
        result /= part;
    }
    return result;
#endif
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    // Paths are UTF-8 throughout; going through u8 strings keeps them so on every platform.
    const std::string native = NativePath(path);
    const std::u8string u8(native.begin(), native.end());
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(u8), ec);
    if (ec)
        return native;
    const std::u8string result = Normalised(p).u8string();
    return std::string(result.begin(), result.end());
}

#ifdef _WIN32
std::wstring WidePath(const std::string& utf8) {
    if (utf8.empty())
        return std::wstring();
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}
#endif

}  // namespace kalvoro
