#include "tests/support/HostilePhotos.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace kalvoro::testing {

namespace {

using TBytes = QByteArray;

void Save(const std::string& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

TBytes Encoded(const QImage& image, const char* format, bool progressive = false) {
    TBytes bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        throw std::runtime_error(writer.errorString().toStdString());
    return bytes;
}

void Le16(TBytes& b, int v) {
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void Le32(TBytes& b, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
}
void Be32(TBytes& b, uint32_t v) {
    for (int k = 3; k >= 0; --k)
        b.append(char((v >> (8 * k)) & 0xFF));
}

uint32_t Crc32(const TBytes& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TBytes PngChunk(const char* kind, const TBytes& data) {
    TBytes chunk;
    Be32(chunk, uint32_t(data.size()));
    const TBytes body = TBytes(kind, 4) + data;
    chunk += body;
    Be32(chunk, Crc32(body));
    return chunk;
}

// A zlib stream (qCompress puts the length in front of one).
TBytes Zlib(const TBytes& data) {
    return qCompress(data, 9).mid(4);
}

QImage Flat(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// A GIF of two colours, left and right halves, its LZW codes kept 2 + 1 bits wide by a clear
// code every second pixel, as a plain encoder without compression writes it.
TBytes TwoColourGif(int w, int h) {
    TBytes b("GIF89a");
    Le16(b, w);
    Le16(b, h);
    b.append(char(0x80)).append('\0').append('\0');  // a global table of 2 colours
    b.append("\xC8\x28\x5A\x0A\x1E\x78", 6);
    b.append(',');
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, w);
    Le16(b, h);
    b.append('\0').append('\2');  // min code size 2: clear 4, end 5
    TBytes data;
    uint32_t bits = 0;
    int count = 0;
    const auto code = [&](uint32_t c) {
        bits |= c << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            data.append(char(bits & 0xFF));
    };
    for (int p = 0; p < w * h; ++p) {
        if (p % 2 == 0)
            code(4);
        code(p % w < w / 2 ? 0 : 1);
    }
    code(5);
    if (count > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, data.size() - at);
        b.append(char(n)).append(data.mid(at, n));
    }
    b.append('\0').append(';');
    return b;
}

// ---- the files ----

// A progressive JPEG whose last scan is repeated 3000 times: libjpeg decodes every copy over
// the whole image (about a minute), warning only once.
void RepeatedScans(const std::string& path) {
    const TBytes jpeg = Encoded(Flat(4000, 3000, qRgb(150, 150, 150)), "jpeg", true);
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    const TBytes scan = jpeg.mid(last, jpeg.size() - 2 - last);
    TBytes out = jpeg.left(jpeg.size() - 2);
    for (int k = 0; k < 3000; ++k)
        out += scan;
    Save(path, out + "\xFF\xD9");
}

// A grey progressive JPEG whose frame says 40000 x 40000: libjpeg would keep 3 GB of
// coefficients for it, whatever its scans hold.
void HugeProgressive(const std::string& path) {
    TBytes jpeg = Encoded(Flat(64, 64, qRgb(90, 90, 90), QImage::Format_Grayscale8), "jpeg", true);
    const qsizetype sof = jpeg.indexOf("\xFF\xC2");
    const char size[] = {char(0x9C), char(0x40)};  // 40000
    jpeg.replace(sof + 5, 2, TBytes(size, 2));
    jpeg.replace(sof + 7, 2, TBytes(size, 2));
    Save(path, jpeg);
}

// 7000 x 6800 declared by a GIF of a single pixel: Qt's reader keeps two frames of the screen.
void TinyGifHugeScreen(const std::string& path) {
    TBytes b = TwoColourGif(1, 1);
    b[6] = char(7000 & 0xFF);
    b[7] = char(7000 >> 8);
    b[8] = char(6800 & 0xFF);
    b[9] = char(6800 >> 8);
    Save(path, b);
}

// A lossless WebP header of 6900 x 6900 (libwebp keeps its own ARGB copy besides the output).
void LosslessWebpHuge(const std::string& path) {
    TBytes vp8l;
    vp8l.append(char(0x2F));
    const uint32_t fields = uint32_t(6900 - 1) | uint32_t(6900 - 1) << 14;
    Le32(vp8l, fields);
    vp8l.append(TBytes(64, '\0'));
    TBytes b("RIFF");
    Le32(b, uint32_t(4 + 8 + vp8l.size()));
    b += "WEBPVP8L";
    Le32(b, uint32_t(vp8l.size()));
    Save(path, b + vp8l);
}

// A 24-bit BMP stored top row first (a negative height), rose above and blue below.
void TopDownBmp(const std::string& path) {
    const int w = 30, h = 20, row = (w * 3 + 3) / 4 * 4;
    TBytes b("BM");
    Le32(b, uint32_t(54 + row * h));
    Le32(b, 0);
    Le32(b, 54);
    Le32(b, 40);
    Le32(b, uint32_t(w));
    Le32(b, uint32_t(-h));
    Le16(b, 1);
    Le16(b, 24);
    Le32(b, 0);
    Le32(b, uint32_t(row * h));
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, 0);
    Le32(b, 0);
    for (int y = 0; y < h; ++y) {
        TBytes line;
        for (int x = 0; x < w; ++x)
            line.append(y < h / 2 ? TBytes("\x5A\x28\xC8", 3) : TBytes("\xC8\x28\x0A", 3));
        line.resize(row, '\0');
        b += line;
    }
    Save(path, b);
}

// An uncompressed 24-bit TGA, top row first, rose above and blue below.
void Tga(const std::string& path) {
    const int w = 30, h = 20;
    TBytes b(18, '\0');
    b[2] = 2;
    b[12] = char(w);
    b[14] = char(h);
    b[16] = 24;
    b[17] = 0x20;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.append(y < h / 2 ? TBytes("\x5A\x28\xC8", 3) : TBytes("\xC8\x28\x0A", 3));
    Save(path, b);
}

void Svg(const std::string& path) {
    Save(path,
         "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" "
         "height=\"60\"><rect width=\"60\" height=\"60\" fill=\"#c8285a\"/></svg>\n");
}

void Xpm(const std::string& path) {
    Save(path,
         "/* XPM */\nstatic const char* x[] = {\"2 2 1 1\", \"a c #C8285A\", \"aa\", \"aa\"};\n");
}

void Pgm(const std::string& path) {
    Save(path, TBytes("P5\n4 4\n255\n") + TBytes(16, char(100)));
}

void Ico(const std::string& path) {
    // The icon as the PNG an .ico may hold.
    const TBytes png = Encoded(Flat(16, 16, qRgb(200, 40, 90)), "png");
    TBytes b(TBytes("\0\0\1\0\1\0", 6));
    b.append(char(16)).append(char(16)).append('\0').append('\0');
    Le16(b, 1);
    Le16(b, 32);
    Le32(b, uint32_t(png.size()));
    Le32(b, 22);
    Save(path, b + png);
}

// A PNG whose iCCP chunk holds no ICC profile: rose pixels, the profile unusable.
void PngBadProfile(const std::string& path) {
    const TBytes png = Encoded(Flat(16, 16, qRgb(200, 40, 90)), "png");
    const TBytes junk = Zlib(TBytes(300, 'x'));
    const TBytes chunk = PngChunk("iCCP", TBytes("broken", 7) + TBytes(1, '\0') + junk);
    Save(path, png.left(33) + chunk + png.mid(33));
}

// A JPEG whose APP2 ICC profile is junk: rose pixels, the profile unusable.
void JpegBadProfile(const std::string& path) {
    const TBytes jpeg = Encoded(Flat(16, 16, qRgb(200, 40, 90)), "jpeg");
    TBytes app2("\xFF\xE2", 2);
    const TBytes body = TBytes("ICC_PROFILE\0\1\1", 14) + TBytes(300, 'x');
    app2.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    Save(path, jpeg.left(2) + app2 + body + jpeg.mid(2));
}

// A palette PNG of two colours whose pixels use index 200 too.
void PngIndexPastPalette(const std::string& path) {
    const int w = 16, h = 16;
    TBytes header;
    Be32(header, w);
    Be32(header, h);
    header.append(char(8)).append(char(3)).append('\0').append('\0').append('\0');
    TBytes raw;
    for (int y = 0; y < h; ++y) {
        raw.append('\0');
        for (int x = 0; x < w; ++x)
            raw.append(char(x < w / 2 ? 0 : 200));
    }
    Save(path, TBytes("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) +
                   PngChunk("PLTE", TBytes("\xC8\x28\x5A\x0A\x1E\x78", 6)) +
                   PngChunk("IDAT", Zlib(raw)) + PngChunk("IEND", {}));
}

// A GIF cut at 60 % with its trailer put back: the end of the picture missing.
void CutGifWithTrailer(const std::string& path) {
    const TBytes gif = TwoColourGif(200, 150);
    Save(path, gif.left(gif.size() * 6 / 10) + ";");
}

}  // namespace

const std::vector<THostilePhoto>& HostilePhotos() {
    static const std::vector<THostilePhoto> all = {
        {"a progressive JPEG whose last scan is repeated 3000 times", "repeated-scans.jpg",
         RepeatedScans},
        {"a grey progressive JPEG declaring 40000 x 40000", "huge-progressive.jpg",
         HugeProgressive},
        {"a one-pixel GIF declaring a 7000 x 6800 screen", "huge-screen.gif", TinyGifHugeScreen},
        {"a lossless WebP declaring 6900 x 6900", "huge-lossless.webp", LosslessWebpHuge},
        {"a top-down BMP (negative height)", "top-down.bmp", TopDownBmp},
        {"a TGA", "photo.tga", Tga},
        {"an SVG", "drawing.svg", Svg},
        {"an XPM", "icon.xpm", Xpm},
        {"a PGM", "grey.pgm", Pgm},
        {"an ICO", "icon.ico", Ico},
        {"a PNG with a broken ICC profile", "bad-profile.png", PngBadProfile},
        {"a JPEG with a broken ICC profile", "bad-profile.jpg", JpegBadProfile},
        {"a palette PNG with indices past its palette", "past-palette.png", PngIndexPastPalette},
        {"a GIF cut at 60 % with its trailer appended", "cut-trailer.gif", CutGifWithTrailer},
    };
    return all;
}

const THostilePhoto& HostilePhoto(const std::string& file) {
    for (const THostilePhoto& p : HostilePhotos())
        if (file == p.File)
            return p;
    throw std::out_of_range("no hostile photo " + file);
}

}  // namespace kalvoro::testing
