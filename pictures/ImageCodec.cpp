// The picture calls over the codec; where it comes from is ImageModules*.cpp's business.

#include <string>
#include <utility>

#include "file/Commit.h"
#include "file/Errors.h"
#include "pictures/ImageCodec.h"
#include "pictures/ImageModules.h"

namespace kalvoro {

std::vector<TLoadedPicture> LoadPictures(std::span<const TPictureRequest> requests, TFit fit) {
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
        throw EImageError(Msg(
            "Pictures", QT_TRANSLATE_NOOP("Pictures", "Cannot encode a picture as PNG: %1"), why));
    return png;
}

void SavePicturePng(const TPicture& picture, const std::string& path) {
    const std::vector<uint8_t> png = EncodePng(picture);
    try {
        WriteFileAtomically(TPath(path), png);
    } catch (const EKalvoroError& e) {
        throw EImageError(Msg("Pictures",
                              QT_TRANSLATE_NOOP("Pictures", "Cannot write image \"%1\": %2"), path,
                              e.Words()));
    }
}

}  // namespace kalvoro
