#include "file/Path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "file/PathPlatform.h"

namespace kalvoro {

std::string NativePath(const std::string& path) {
    return path;
}

// GetFullPathNameW, not std::filesystem::absolute: that takes "\\?\C:\..." and "\\.\..." apart
// ("C:\?\C:\..."), while the system keeps them as written and resolves "." and ".." in the rest.
std::filesystem::path Absolute(const std::filesystem::path& path, std::error_code& ec) {
    const std::wstring& in = path.native();
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(in.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
        if (n == 0) {
            ec.assign(static_cast<int>(GetLastError()), std::system_category());
            return path;
        }
        if (n < out.size()) {
            out.resize(n);
            break;
        }
        out.resize(n);
    }
    ec.clear();
    return std::filesystem::path(out);
}

// GetFullPathNameW has resolved "." and ".." already; a "\\?\" path is literal.
std::filesystem::path Normalised(const std::filesystem::path& absolute) {
    return absolute;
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
