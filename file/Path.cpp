#include "file/Path.h"

#include <filesystem>

#include "file/Errors.h"

namespace kalvoro {

namespace {

// Paths are UTF-8 throughout; going through u8 strings keeps them so on every platform.
std::string Join(const std::string& folder, const std::string& name) {
    const std::u8string f(folder.begin(), folder.end()), n(name.begin(), name.end());
    const std::u8string joined = (std::filesystem::path(f) / std::filesystem::path(n)).u8string();
    return std::string(joined.begin(), joined.end());
}

}  // namespace

TPath::TPath(const std::string& typed) : path_(AbsolutePath(typed)), shown_(typed) {}

TPath TPath::Child(const std::string& name) const {
    TPath child;
    child.path_ = Join(path_, name);
    child.shown_ = Join(NativePath(shown_), name);
    return child;
}

}  // namespace kalvoro
