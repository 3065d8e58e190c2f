#pragma once
// HEIC/HEIF and AVIF files through libheif, for the Qt codec: the image's size, the choice
// between its embedded thumbnails and the image itself, and the decoding into a QImage with
// the file's colour space. libheif applies the file's rotation and mirroring (irot, imir)
// itself: sizes here are upright, and the EXIF orientation is never applied on top.

#include <QFile>
#include <QImage>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/Message.h"

struct heif_context;
struct heif_image_handle;

namespace kalvoro {

// Why the file cannot be read, without its name.
struct EHeifError : std::runtime_error {
    enum TKind {
        Unsupported,  // no decoder here: the message is complete
        Truncated,    // shorter than its boxes say, or the boxes broken
        Undecodable,  // the coded image itself failed
        Limit,        // past one of libheif's own limits (later versions have more of them)
        WrongSize,    // decoded, but not at the size its header gives
    };
    EHeifError(const TMessage& why, TKind kind)
        : std::runtime_error(why.Format()), Kind(kind), words_(why) {}
    const TMessage& Words() const { return words_; }
    TKind Kind;

  private:
    TMessage words_;
};

// "HEIC" or "AVIF" when the file type box names a brand of either, else empty.
std::string HeifFormat(const QByteArray& head);

class THeifFile {
  public:
    // Reads the file's boxes (not its pixels) through the open file. Raises EHeifError.
    THeifFile(QFile& file, const std::string& format);
    ~THeifFile();
    THeifFile(const THeifFile&) = delete;
    THeifFile& operator=(const THeifFile&) = delete;

    // The primary image, upright.
    int Width() const { return width_; }
    int Height() const { return height_; }

    // What will be decoded: the smallest of the image's own thumbnails (by libheif's thumbnail
    // references of the primary image) with its proportions and at most half its sides, in
    // which a part w x h of the image (in its pixels) has at least minWidth x minHeight pixels;
    // else the image itself. Where the part lies does not matter.
    struct TChoice {
        int Width = 0, Height = 0;  // upright
        bool Thumbnail = false;
        unsigned Id = 0;        // the thumbnail's item
        std::size_t Bytes = 0;  // at the peak of decoding: the planes and the RGBA copy
    };
    TChoice Choose(double w, double h, int minWidth, int minHeight) const;

    // The chosen image as 8-bit RGB(A), in its colour space (ICC or nclx; none for sRGB).
    // libheif itself may use up to `threads` threads. Raises EHeifError.
    QImage Decode(const TChoice& choice, int threads) const;

  private:
    static std::size_t PeakBytes(const heif_image_handle* handle);

    std::string format_;
    heif_context* context_ = nullptr;
    heif_image_handle* primary_ = nullptr;
    int width_ = 0, height_ = 0;
};

// The calls above as the Qt codec makes them. Elsewhere than on Windows, libheif and its
// decoders (x265, de265, dav1d, aom, gomp: a third of the codec's start) are in a module of
// their own (libkalvoro-heif), opened by the codec on the first HEIC, HEIF or AVIF file only;
// the codec then reaches THeifFile through this table alone. Each call may raise EHeifError.
struct THeifCalls {
    std::string (*Format)(const QByteArray& head);
    THeifFile* (*Open)(QFile& file, const std::string& format);
    void (*Close)(THeifFile* heif);
    THeifFile::TChoice (*Choose)(const THeifFile& heif, double w, double h, int minWidth,
                                 int minHeight);
    QImage (*Decode)(const THeifFile& heif, const THeifFile::TChoice& choice, int threads);
};

// The table of the code linked with it.
const THeifCalls& LinkedHeifCalls();

}  // namespace kalvoro
