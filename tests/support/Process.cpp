// The parts of the process helpers that are the same on every system.
#include "tests/support/Process.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace kalvoro::testing {

namespace fs = std::filesystem;

std::string ReadChildOutput(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    // A file that could not be opened adds nothing to the buffer, so its text comes back empty.
    buffer << in.rdbuf();
    std::string text = buffer.str();
#ifdef _WIN32
    std::string lf;
    // A CR is dropped only when an LF follows directly, so "a\r\r\n" becomes "a\r\n" and a lone CR
    // stays.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    }
    text = std::move(lf);
#endif
    return text;
}

bool ReplacedInChild(const std::string& entry, const TRunOptions& options) {
    // Windows keeps entries such as "=C:=C:\\" whose name starts with '='.
    const std::string name = entry.substr(0, entry.find('=', 1));
    // The names must match over their whole length, so PATH does not match PATHEXT. The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    const auto same = [&](const std::string& other) {
        if (other.size() != name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto fold = [](char c) {
                return kEnvironmentCaseSensitive
                           ? c
                           : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            };
            if (fold(other[i]) != fold(name[i]))
                return false;
        }
        return true;
    };
    // An entry PATH=/x in env hides the inherited PATH, which keeps the name from appearing twice
    // in the child's environment.
    for (const std::string& e : options.env) {
        if (same(e.substr(0, e.find('=', 1))))
            return true;
    }
    for (const std::string& u : options.unset) {
        if (same(u))
            return true;
    }
    return false;
}

const fs::path& ChildFilesFolder() {
    // The static object ties the folder's life to the program, not to one child.
    static const TempDir folder;
    return folder.Path();
}

std::string ReachableCopy(const std::string& built) {
    const fs::path copy = ChildFilesFolder() / fs::path(built).filename();
    // Programs with the same file name share one copy, and the last one built over it wins.
    fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    return copy.string();
}

TExit RunToEnd(const std::string& program, const std::vector<std::string>& args,
               const TRunOptions& options) {
    // A non-zero exit code is returned like any other; only a timeout throws, after Wait has
    // killed the child.
    TChild child(program, args, options);
    auto result = child.Wait(std::chrono::seconds(60));
    if (!result)
        throw std::runtime_error(program + " did not end within 60 s");
    return *result;
}

}  // namespace kalvoro::testing
