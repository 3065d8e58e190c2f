#include "file/Path.h"

#include <sys/stat.h>

#include "file/PathPlatform.h"

namespace kalvoro {

std::string NativePath(const std::string& path) {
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
}

std::filesystem::path Absolute(const std::filesystem::path& path, std::error_code& ec) {
    return std::filesystem::absolute(path, ec);
}

// ".." is taken back lexically except after a symbolic link: the system resolves "link/.." from
// where the link leads, so from there on the path stays as written.
std::filesystem::path Normalised(const std::filesystem::path& absolute) {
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
}

}  // namespace kalvoro
