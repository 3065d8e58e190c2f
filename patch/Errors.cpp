/*
 * Words the stream errors and converts paths to the form the platform uses. The open and create
 * errors append the reason exactly as given, so a caller supplies finished text, which
 * SystemErrorText can make from an error code. AbsolutePath goes through NativePath first, so
 * outside Windows backslashes count as folder separators before the path is resolved.
 */
#include "patch/Errors.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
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
        // Without the unsigned cast, the bytes of non-ASCII UTF-8 letters would be negative where
        // char is signed, pass the test against a space and be cut off.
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
    // Paths typed for the original platform use backslashes; they separate folders here too.
    std::string result = path;
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
#endif
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    // With an error code the call does not throw when the system fails it; the path then comes
    // back unresolved.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(NativePath(path), ec);
    if (ec)
        return NativePath(path);
    return p.lexically_normal().string();
}

#ifdef _WIN32
std::wstring WidePath(const std::string& utf8) {
    if (utf8.empty())
        return std::wstring();
    // The length is passed explicitly, so n counts no terminating zero and w holds just the text.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}
#endif

}  // namespace kalvoro
