#pragma once
// HEIC files made in the test through libheif's encoder (x265): a primary image with the
// rotation (irot/imir), EXIF orientation, ICC profile and thumbnail a test asks for.

#include <QByteArray>
#include <QImage>
#include <string>
#include <vector>

namespace kalvoro::testing {

struct THeifSource {
    QImage Image;             // as stored, before the rotation; alpha kept when it has one
    int Orientation = 1;      // as EXIF numbers them, written as irot/imir
    int ExifOrientation = 0;  // an EXIF block with this orientation; 0 for none
    QByteArray Icc;           // an ICC profile, or none
    // Encoded as the image's thumbnails, each scaled into its side; none, one or several.
    struct TThumbnail {
        QImage Image;
        int Side = 0;
    };
    std::vector<TThumbnail> Thumbnails;
};

// Writes the file; a failure raises std::runtime_error.
void WriteHeic(const std::string& path, const THeifSource& source);

}  // namespace kalvoro::testing
