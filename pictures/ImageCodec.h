#pragma once
// Image files for the picture commands: loading, scaling to a slot and saving, behind one small
// interface so that the engine stays free of the image library (Qt's and the format libraries', in
// pictures/decoders).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Message.h"
#include "pictures/Pictures.h"

namespace kalvoro {

// How an image is brought to the slot's size.
enum class TFit {
    Crop,     // fill the slot, cutting the overflow evenly on both sides
    Pad,      // fit inside the slot, centred on black
    Stretch,  // scale each axis on its own
};

// An image file that cannot be read or written; the message names the file. Its words are a
// template, so that the window can say them in its language.
class EImageError : public EKalvoroError {
  public:
    explicit EImageError(const TMessage& words) : EKalvoroError(words) {}
};

// The most memory the decoding of one image may take; an image that needs more, even decoded
// at a reduced size, is refused. The images decoded at the same time share this much too.
constexpr std::size_t kMaxDecodeBytes = std::size_t{192} << 20;

// Which part of the image a crop keeps, as the image is shown (upright). Zoom 1 fills the slot
// with the whole width or height; zoom z keeps 1/z of that. PanX and PanY run from -1 (the left
// or top edge) over 0 (centred) to 1 (the right or bottom edge). Pad and stretch keep the whole
// image and ignore the view.
struct TCropView {
    double Zoom = 1;
    double PanX = 0;
    double PanY = 0;

    bool operator==(const TCropView&) const = default;
};

// One image file to bring to a slot of Width x Height pixels.
struct TPictureRequest {
    std::string Path;
    int Width = 0;
    int Height = 0;
    TCropView View;
};

// What became of one request: the picture, or why not (naming the file) in Error. Warning,
// naming the file too, says what of it was ignored (a broken colour profile). Both are
// templates with their arguments (empty when there is none), whose texts are the module's
// own: it stays loaded while the program runs.
struct TLoadedPicture {
    TPicture Picture;
    int Width = 0, Height = 0;  // the image's own size as shown (upright), with Picture
    TMessage Error;
    TMessage Warning;
};

// Reads image files (PNG, JPEG, BMP, GIF, WebP, TIFF, TGA, HEIC, HEIF and AVIF, known by their
// bytes; any other format is refused by its name), turns each as its EXIF orientation says,
// converts it from its embedded colour profile to sRGB, lays transparent parts on black and scales
// it to its request's size in linear light, decoding only the part the fit needs and at the
// smallest size the format offers. The images are read on all cores; the results, in request order,
// do not depend on the number of threads. Refused: anything but a regular file, a format that
// cannot be read here (named), a truncated or corrupt image (whatever its decoder reports about the
// pixels), an image that needs more than kMaxDecodeBytes (a decoder's own copies counted), a JPEG
// whose scans would take too long to decode. A colour profile that cannot be used is ignored, with
// a Warning.
std::vector<TLoadedPicture> LoadPictures(std::span<const TPictureRequest> requests, TFit fit);

// What a caller of LoadPictures hears while it runs and what it may say, both on the loading
// threads: Finished once an image is read or refused (not for one left unread), Stopped before
// each image starts; once it says true, that image and every one not started are left unread
// (no picture, no error), the ones decoding finish.
struct TLoadWatch {
    std::function<void()> Finished;
    std::function<bool()> Stopped;
};

std::vector<TLoadedPicture> LoadPictures(std::span<const TPictureRequest> requests, TFit fit,
                                         const TLoadWatch& watch);

// An image format LoadPictures reads: its name and its files' usual extensions (lower case,
// no dot). The codec reads by content; the extensions are for file choosers.
struct TImageFormat {
    std::string Name;
    std::vector<std::string> Extensions;
};

// The formats LoadPictures reads on this system, as the codec reports them (the one list: a
// front end's file filter is made from it). Raises EImageError when there is no codec.
std::vector<TImageFormat> ReadableImageFormats();

// One image as above; a refusal raises EImageError.
TPicture LoadPicture(const std::string& path, int width, int height, TFit fit,
                     const TCropView& view = {});

// A photo whole, for showing which part of it a crop keeps: its own size as shown (upright) and
// all of it reduced to fit within side x side at its own proportions (a row or column of the
// edge may be missing). A refusal raises EImageError.
struct TPhotoView {
    int Width = 0, Height = 0;
    TPicture Whole;
};
TPhotoView LoadPhotoView(const std::string& path, int side);

// The picture as the bytes of a PNG file.
std::vector<uint8_t> EncodePng(const TPicture& picture);

// Writes the picture as a PNG file, completely or not at all (WriteFileAtomically): whatever
// had the name, a link included, is replaced. A failure raises EImageError naming the file.
void SavePicturePng(const TPicture& picture, const std::string& path);

// Elsewhere than on Windows, the codec lives in a module of its own (libkalvoro-images), the
// only code that links Qt; it is loaded when a picture command first needs it, so that every
// other command starts without loading Qt. A module that cannot be loaded raises EImageError.
// Windows builds link it in.
struct TImageCodec {
    std::vector<TLoadedPicture> (*Load)(std::span<const TPictureRequest> requests, TFit fit,
                                        const TLoadWatch& watch);
    // False, with *why set (the image library's words), when the picture cannot be encoded.
    bool (*EncodePng)(const TPicture& picture, std::vector<uint8_t>& png, std::string* why);
    std::vector<TImageFormat> (*Formats)();
};

// Elsewhere than on Windows, plain JPEGs are first tried by a small module of their own
// (libkalvoro-jpeg: libjpeg, no Qt), so that a JPEG import does not load Qt; it takes a
// request (taken[i] = 1, results[i] its picture) only when it gives the very pixels the Qt
// codec would, and leaves every other one, and every refusal, to the Qt codec. The watch is
// told of the ones it takes, and asked before each starts.
struct TFastJpegCodec {
    void (*Load)(std::span<const TPictureRequest> requests, TFit fit,
                 std::vector<TLoadedPicture>& results, std::vector<uint8_t>& taken,
                 const TLoadWatch& watch);
};

}  // namespace kalvoro

// The module's one entry point. Its name carries the version of TImageCodec, raised with every
// change to it, so that a module left from another build is refused instead of called.
#define KALVORO_IMAGE_CODEC_ENTRY KalvoroImageCodec7
#define KALVORO_IMAGE_CODEC_ENTRY_NAME "KalvoroImageCodec7"
extern "C" const kalvoro::TImageCodec* KALVORO_IMAGE_CODEC_ENTRY();

// The JPEG module's, versioned alike.
#define KALVORO_FAST_JPEG_ENTRY KalvoroFastJpeg3
#define KALVORO_FAST_JPEG_ENTRY_NAME "KalvoroFastJpeg3"
extern "C" const kalvoro::TFastJpegCodec* KALVORO_FAST_JPEG_ENTRY();
