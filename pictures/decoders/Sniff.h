#pragma once
// What a file is, judged by its bytes, and the one list of formats the codec reads; checks of
// a file's own structure that the decoders skip (a GIF's blocks) and what it costs to decode
// (a lossless WebP, a progressive JPEG's scans).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pictures/ImageCodec.h"
#include "pictures/ReadFormats.h"

namespace kalvoro {

// A format recognised by its first bytes.
struct TSniffed {
    std::string Name;     // as the user knows it: "PNG", "SVG", ...; empty when unknown
    const char* Qt = "";  // Qt's format to decode it with; empty when it is not read
    bool Heif = false;    // through libheif
};

// The first bytes (64 or more when the file has them) name the format.
TSniffed Sniff(std::span<const uint8_t> head);

// The one list of formats read (ReadFormats.h): the name shown, the usual extensions, and
// whether libheif reads it (so a build without libheif does not).
struct TReadFormat {
    TImageFormat Format;
    bool Heif = false;
};
const std::vector<TReadFormat>& ReadFormatList();

// The formats read, as a refusal names them: "Kalvoro reads PNG, JPEG, … and AVIF".
TMessage ReadFormats();

// A GIF's blocks walked to its trailer: false when a block runs past the end of the file or
// an image's compressed data ends before its pixels are complete.
bool GifWhole(std::span<const uint8_t> file);

// The screen a GIF declares (every frame is decoded at its size); 0 x 0 for a short file.
std::pair<int, int> GifScreen(std::span<const uint8_t> file);

// Where a GIF's first frame lies on its screen; all 0 when the file has none.
struct TGifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
TGifFrame GifFirstFrame(std::span<const uint8_t> file);

// How many decoded frames a format's decoder holds at once (Qt's GIF reader keeps the
// previous frame; libwebp's lossless decoder its own ARGB copy beside the output).
int FramesHeld(const std::string& format, std::span<const uint8_t> head);

}  // namespace kalvoro
