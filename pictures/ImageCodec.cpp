// Loads the image module on first use; see TImageCodec.

#include <string>
#include <utility>

#include "file/Commit.h"
#include "file/Errors.h"
#include "pictures/ImageCodec.h"

#if !defined(_WIN32) && !defined(KALVORO_NO_IMAGE_CODEC)
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>
#endif

namespace kalvoro {

namespace {

#if defined(KALVORO_NO_IMAGE_CODEC)

const TImageCodec& Codec() {
    throw EImageError(Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "This build of kalvoro-cli "
                                                                    "has no picture support "
                                                                    "(built without Qt)")));
}

#elif defined(_WIN32)

// Windows builds link the module in.
const TImageCodec& Codec() {
    return *KALVORO_IMAGE_CODEC_ENTRY();
}

#else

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
        candidates.push_back((folder / KALVORO_IMAGE_MODULE_DIR / name)
                                 .lexically_normal()
                                 .string());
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
    throw EImageError(Msg("Pictures",
                          QT_TRANSLATE_NOOP("Pictures",
                                            "The picture support of Kalvoro cannot be loaded: %1"),
                          reasons));
}

const TImageCodec& Codec() {
    static const TImageCodec* codec = LoadCodec();
    return *codec;
}

// The JPEG module when it is there and of this build; without it, the Qt codec reads all.
const TFastJpegCodec* FastJpeg() {
    static const TFastJpegCodec* const codec = [] () -> const TFastJpegCodec* {
        for (const std::string& candidate : ModuleCandidates(KALVORO_JPEG_MODULE_NAME)) {
            void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr)
                continue;
            using TEntry = const TFastJpegCodec* (*)();
            if (auto entry = reinterpret_cast<TEntry>(::dlsym(module, KALVORO_FAST_JPEG_ENTRY_NAME)))
                return entry();
            ::dlclose(module);
        }
        return nullptr;
    }();
    return codec;
}

#endif

}  // namespace

std::vector<TLoadedPicture> LoadPictures(std::span<const TPictureRequest> requests, TFit fit) {
#if !defined(_WIN32) && !defined(KALVORO_NO_IMAGE_CODEC)
    if (const TFastJpegCodec* fast = FastJpeg()) {
        std::vector<TLoadedPicture> results;
        std::vector<uint8_t> taken;
        fast->Load(requests, fit, results, taken);
        std::vector<TPictureRequest> rest;
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (!taken[i])
                rest.push_back(requests[i]);
        if (rest.empty())
            return results;
        std::vector<TLoadedPicture> read = Codec().Load(rest, fit);
        for (std::size_t i = 0, k = 0; i < requests.size(); ++i)
            if (!taken[i])
                results[i] = std::move(read[k++]);
        return results;
    }
#endif
    return Codec().Load(requests, fit);
}

std::vector<TImageFormat> ReadableImageFormats() {
    return Codec().Formats();
}

TPicture LoadPicture(const std::string& path, int width, int height, TFit fit,
                     const TCropView& view) {
    const TPictureRequest request{path, width, height, view};
    std::vector<TLoadedPicture> loaded = LoadPictures({&request, 1}, fit);
    if (!loaded[0].Error.IsEmpty())
        throw EImageError(loaded[0].Error);
    return std::move(loaded[0].Picture);
}

std::vector<uint8_t> EncodePng(const TPicture& picture) {
    std::vector<uint8_t> png;
    std::string why;
    if (!Codec().EncodePng(picture, png, &why))
        throw EImageError(Msg("Pictures",
                              QT_TRANSLATE_NOOP("Pictures", "Cannot encode a picture as PNG: %1"),
                              why));
    return png;
}

void SavePicturePng(const TPicture& picture, const std::string& path) {
    const std::vector<uint8_t> png = EncodePng(picture);
    try {
        WriteFileAtomically(TPath(path), png);
    } catch (const EStreamError& e) {
        throw EImageError(Msg("Pictures",
                              QT_TRANSLATE_NOOP("Pictures", "Cannot write image \"%1\": %2"), path,
                              e.Words()));
    }
}

}  // namespace kalvoro
