#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/Message.h"
#include "file/Errors.h"
#include "pictures/ImageModules.h"

namespace kalvoro {

namespace {

// Beside the executable first, then in the library folder relative to it (bin/../lib/...), the
// same layout in an installed copy and in the build tree. No absolute path: a copy moved or
// unpacked anywhere finds its own module and never one of the build.
std::vector<std::string> ModuleCandidates(const char* name) {
    std::vector<std::string> candidates;
#ifdef __linux__
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path folder = self.parent_path();
        candidates.push_back((folder / name).string());
        candidates.push_back(
            (folder / KALVORO_IMAGE_MODULE_DIR / name).lexically_normal().string());
    }
#endif
    if (candidates.empty())
        candidates.push_back(name);  // the loader's own search path
    return candidates;
}

const TImageCodec* LoadCodec() {
    std::string reasons;
    for (const std::string& candidate : ModuleCandidates(KALVORO_IMAGE_MODULE_NAME)) {
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            reasons +=
                std::string(reasons.empty() ? "" : "; ") + (why != nullptr ? why : candidate);
            continue;
        }
        using TEntry = const TImageCodec* (*)();
        auto entry = reinterpret_cast<TEntry>(::dlsym(module, KALVORO_IMAGE_CODEC_ENTRY_NAME));
        if (entry != nullptr)
            return entry();
        reasons += std::string(reasons.empty() ? "" : "; ") + candidate +
                   ": another version of the picture support (left from an older build?)";
        ::dlclose(module);
    }
    // The reasons are the system loader's own words.
    throw EImageError(
        Msg("Pictures",
            QT_TRANSLATE_NOOP("Pictures", "The picture support of Kalvoro cannot be loaded: %1"),
            reasons));
}

}  // namespace

const TImageCodec& Codec() {
    static const TImageCodec* codec = LoadCodec();
    return *codec;
}

// The JPEG module when it is there and of this build; without it, the Qt codec reads all.
const TFastJpegCodec* FastJpeg() {
    static const TFastJpegCodec* const codec = []() -> const TFastJpegCodec* {
        for (const std::string& candidate : ModuleCandidates(KALVORO_JPEG_MODULE_NAME)) {
            void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr)
                continue;
            using TEntry = const TFastJpegCodec* (*)();
            if (auto entry =
                    reinterpret_cast<TEntry>(::dlsym(module, KALVORO_FAST_JPEG_ENTRY_NAME)))
                return entry();
            ::dlclose(module);
        }
        return nullptr;
    }();
    return codec;
}

}  // namespace kalvoro
