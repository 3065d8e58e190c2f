/*
 * Turns typed text into an absolute, normalised UTF-8 path through NativePath, Absolute and
 * Normalised, in that order; TPath keeps the result beside the text as typed.
 */
#include "file/Path.h"

#include <filesystem>
#include <system_error>

#include "file/PathPlatform.h"

namespace kalvoro {

namespace {

// Paths are UTF-8 throughout; going through u8 strings keeps them so on every platform.
std::string Join(const std::string& folder, const std::string& name) {
    // Joining with an absolute name drops the folder, as operator/ of std::filesystem does.
    const std::u8string f(folder.begin(), folder.end()), n(name.begin(), name.end());
    const std::u8string joined = (std::filesystem::path(f) / std::filesystem::path(n)).u8string();
    return std::string(joined.begin(), joined.end());
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    const std::string native = NativePath(path);
    const std::u8string u8(native.begin(), native.end());
    std::error_code ec;
    const std::filesystem::path p = Absolute(std::filesystem::path(u8), ec);
    // A failure is not reported: the caller gets the native path, which may still be relative.
    if (ec)
        return native;
    const std::u8string result = Normalised(p).u8string();
    return std::string(result.begin(), result.end());
}

TPath::TPath(const std::string& typed) : path_(AbsolutePath(typed)), shown_(typed) {}

TPath TPath::Child(const std::string& name) const {
    TPath child;
    child.path_ = Join(path_, name);
    // The shown text stays relative if it was typed so.
    child.shown_ = Join(NativePath(shown_), name);
    return child;
}

}  // namespace kalvoro
