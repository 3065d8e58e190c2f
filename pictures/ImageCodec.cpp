// The picture calls over the codec; where it comes from is ImageModules*.cpp's business.

#include <algorithm>
#include <string>
#include <utility>

#include "file/Commit.h"
#include "file/Errors.h"
#include "pictures/Geometry.h"
#include "pictures/ImageCodec.h"
#include "pictures/ImageModules.h"

namespace kalvoro {

std::vector<TLoadedPicture> LoadPictures(std::span<const TPictureRequest> requests, TFit fit) {
    return LoadPictures(requests, fit, TLoadWatch{});
}

std::vector<TLoadedPicture> LoadPictures(std::span<const TPictureRequest> requests, TFit fit,
                                         const TLoadWatch& watch) {
    if (const TFastJpegCodec* fast = FastJpeg()) {
        std::vector<TLoadedPicture> results;
        std::vector<uint8_t> taken;
        fast->Load(requests, fit, results, taken, watch);
        std::vector<TPictureRequest> rest;
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (!taken[i])
                rest.push_back(requests[i]);
        if (rest.empty())
            return results;
        std::vector<TLoadedPicture> read = Codec().Load(rest, fit, watch);
        for (std::size_t i = 0, k = 0; i < requests.size(); ++i)
            if (!taken[i])
                results[i] = std::move(read[k++]);
        return results;
    }
    return Codec().Load(requests, fit, watch);
}

std::vector<TImageFormat> ReadableImageFormats() {
    return Codec().Formats();
}

TPicture LoadPicture(const std::string& path, int width, int height, TFit fit,
                     const TCropView& view) {
    const TPictureRequest request{path, width, height, view};
    std::vector<TLoadedPicture> loaded = LoadPictures({&request, 1}, fit);
    // Only the error is passed on; a caller that wants the Warning has to use LoadPictures.
    if (!loaded[0].Error.IsEmpty())
        throw EImageError(loaded[0].Error);
    return std::move(loaded[0].Picture);
}

TPhotoView LoadPhotoView(const std::string& path, int side) {
    const TPictureRequest request{path, side, side, {}};
    std::vector<TLoadedPicture> loaded = LoadPictures({&request, 1}, TFit::Pad);
    if (!loaded[0].Error.IsEmpty())
        throw EImageError(loaded[0].Error);
    TPhotoView view{loaded[0].Width, loaded[0].Height, {}};
    const TPlacement place = Place(view.Width, view.Height, side, side, TFit::Pad, {});
    // The bars split unevenly on an odd remainder, to one side or the other as the image was
    // stored and turned: the pixels inside either split are the ones kept.
    const auto inner = [side](int length, int& begin, int& count) {
        begin = (side - length + 1) / 2;
        count = length - (side - length) % 2;
    };
    int x = 0, w = 0, y = 0, h = 0;
    inner(place.Width, x, w);
    inner(place.Height, y, h);
    const TPicture& padded = loaded[0].Picture;
    view.Whole.Width = w;
    view.Whole.Height = h;
    view.Whole.Rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    for (int row = 0; row < h; ++row)
        std::copy_n(padded.Rgb.data() + (std::size_t(y + row) * padded.Width + x) * 3,
                    std::size_t(w) * 3, view.Whole.Rgb.data() + std::size_t(row) * w * 3);
    return view;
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
