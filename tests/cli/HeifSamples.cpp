#include "tests/cli/HeifSamples.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include "tests/cli/HeifDerived.h"
#include "tests/cli/HeifWriter.h"
#include "tests/cli/TestImages.h"

namespace kalvoro::testing {

namespace {

THeifSource Source(const QImage& image) {
    THeifSource source;
    source.Image = image;
    return source;
}

// A green 400 x 300 image with the thumbnail made of `thumbnail`, scaled into `side`.
THeifSource Thumbnailed(const QImage& thumbnail, int side) {
    THeifSource source = Source(Solid(400, 300, qRgb(40, 160, 60)));
    source.Thumbnails.push_back({thumbnail, side});
    return source;
}

// ---- Boxes edited after an encoder wrote them ----

using TBytes = std::vector<std::uint8_t>;

TBytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Store(const std::string& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::uint32_t Be(const TBytes& b, std::size_t at, int size) {
    if (at + std::size_t(size) > b.size())
        throw std::runtime_error("HEIF box past the end of the file");
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | b[at + std::size_t(i)];
    return v;
}

void PutBe(TBytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + std::size_t(i)) = std::uint8_t(v >> (24 - 8 * i));
}

struct TSpan {
    std::string Type;
    std::size_t Start = 0, Body = 0, End = 0;
};

// The boxes in [from, to), 32-bit sizes only (as the encoders here write them).
std::vector<TSpan> Children(const TBytes& b, std::size_t from, std::size_t to) {
    std::vector<TSpan> boxes;
    while (from + 8 <= to) {
        const std::size_t size = Be(b, from, 4);
        if (size < 8 || from + size > to)
            throw std::runtime_error("HEIF box of a size not written here");
        boxes.push_back({std::string(b.begin() + std::ptrdiff_t(from + 4),
                                     b.begin() + std::ptrdiff_t(from + 8)),
                         from, from + 8, from + size});
        from += size;
    }
    return boxes;
}

const TSpan& Child(const std::vector<TSpan>& boxes, const std::string& type) {
    for (const TSpan& box : boxes)
        if (box.Type == type)
            return box;
    throw std::runtime_error("no " + type + " box");
}

// The meta box's item properties (ipco's children) and ipma.
struct TProperties {
    std::vector<TSpan> Ipco;
    TSpan Ipma;
};

TProperties Properties(const TBytes& b) {
    const TSpan meta = Child(Children(b, 0, b.size()), "meta");
    const TSpan iprp = Child(Children(b, meta.Body + 4, meta.End), "iprp");
    const std::vector<TSpan> inIprp = Children(b, iprp.Body, iprp.End);
    const TSpan ipco = Child(inIprp, "ipco");
    return {Children(b, ipco.Body, ipco.End), Child(inIprp, "ipma")};
}

// Clears the essential flag of every association with a property of one of `types`.
void MarkNotEssential(const std::string& path, const std::vector<std::string>& types) {
    TBytes b = Load(path);
    const TProperties p = Properties(b);
    const int version = b[p.Ipma.Body];
    const bool wide = (b[p.Ipma.Body + 3] & 1) != 0;
    std::size_t at = p.Ipma.Body + 8;
    for (std::uint32_t e = 0, entries = Be(b, p.Ipma.Body + 4, 4); e < entries; ++e) {
        at += version >= 1 ? 4 : 2;
        const std::uint32_t count = Be(b, at++, 1);
        for (std::uint32_t a = 0; a < count; ++a, at += wide ? 2 : 1) {
            const std::uint32_t index = Be(b, at, wide ? 2 : 1) & (wide ? 0x7FFF : 0x7F);
            if (index == 0 || index > p.Ipco.size())
                continue;
            for (const std::string& type : types)
                if (p.Ipco[index - 1].Type == type)
                    b[at] &= 0x7F;
        }
    }
    Store(path, b);
}

// Rewrites every ispe of w x h as newW x newH.
void Redeclare(const std::string& path, std::uint32_t w, std::uint32_t h, std::uint32_t newW,
               std::uint32_t newH) {
    TBytes b = Load(path);
    int found = 0;
    for (const TSpan& p : Properties(b).Ipco)
        if (p.Type == "ispe" && Be(b, p.Body + 4, 4) == w && Be(b, p.Body + 8, 4) == h) {
            PutBe(b, p.Body + 4, newW);
            PutBe(b, p.Body + 8, newH);
            ++found;
        }
    if (found == 0)
        throw std::runtime_error("no ispe of the size asked for in " + path);
    Store(path, b);
}

// A box: its size, type and body.
TBytes Box(const std::string& type, const TBytes& body) {
    TBytes box(4, 0);
    PutBe(box, 0, std::uint32_t(body.size() + 8));
    box.insert(box.end(), type.begin(), type.end());
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TBytes Text(const std::string& s) {
    return TBytes(s.begin(), s.end());
}

TBytes U32(std::uint32_t v) {
    TBytes b(4, 0);
    PutBe(b, 0, v);
    return b;
}

TBytes U16(std::uint32_t v) {
    return {std::uint8_t(v >> 8), std::uint8_t(v)};
}

// A HEIF whose one image is a JPEG (item type 'jpeg'), as the standard's JPEG brand has it:
// rose 64 x 48.
void WriteJpegHeif(const std::string& path) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "jpeg").write(Solid(64, 48, qRgb(200, 40, 90))))
        throw std::runtime_error("cannot encode the JPEG");
    const TBytes ftyp = Box("ftyp", Cat({Text("mif1"), U32(0), Text("mif1jpegmiaf")}));
    const TBytes hdlr = Box("hdlr", Cat({U32(0), U32(0), Text("pict"), TBytes(13, 0)}));
    const TBytes pitm = Box("pitm", Cat({U32(0), U16(1)}));
    const TBytes infe = Box("infe", Cat({U32(2u << 24), U16(1), U16(0), Text("jpeg"), {0}}));
    const TBytes iinf = Box("iinf", Cat({U32(0), U16(1), infe}));
    const TBytes ispe = Box("ispe", Cat({U32(0), U32(64), U32(48)}));
    const TBytes ipma = Box("ipma", Cat({U32(0), U32(1), U16(1), {1, 0x81}}));
    const TBytes iprp = Box("iprp", Cat({Box("ipco", ispe), ipma}));
    // iloc version 0: 4-byte offsets and lengths; the offset is filled in below.
    TBytes iloc = Box("iloc", Cat({U32(0),
                                   {0x44, 0x00},
                                   U16(1),
                                   U16(1),
                                   U16(0),
                                   U16(1),
                                   U32(0),
                                   U32(std::uint32_t(jpeg.size()))}));
    TBytes meta = Box("meta", Cat({U32(0), hdlr, pitm, iinf, iprp, iloc}));
    const std::size_t offsetAt = ftyp.size() + meta.size() - 8;
    TBytes file = Cat({ftyp, meta, Box("mdat", TBytes(jpeg.begin(), jpeg.end()))});
    PutBe(file, offsetAt, std::uint32_t(ftyp.size() + meta.size() + 8));
    Store(path, file);
}

// An AVIF in the compact layout: its brand in the file type box's minor version, as that
// layout has it, and a 'mini' box where the meta box would be (its contents do not matter
// here: the file is refused by its layout).
void WriteCompactAvif(const std::string& path) {
    Store(path, Cat({Box("ftyp", Cat({Text("mif3"), Text("avif")})),
                     Box("mini", TBytes{0x08, 0x40, 0x00, 0x3F, 0x00, 0x2F, 0x80, 0x00})}));
}

// Rose at half opacity in the top half; below, its opacity falls to none at the bottom.
QImage FadingRose() {
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgba(200, 40, 90, y < 32 ? 128 : 128 * (63 - y) / 31));
    return image;
}

// avifenc (lossless, fast; or lossy, fastest) from a PNG of the image.
void Avifenc(const QImage& image, const std::string& options, const std::string& avif,
             bool lossless = true) {
    const std::string png = avif + ".png";
    QImageWriter writer(QString::fromStdString(png), "png");
    if (!writer.write(image))
        throw std::runtime_error(png + ": " + writer.errorString().toStdString());
    const std::string command = "avifenc " + std::string(lossless ? "-s 8 -l " : "-s 10 ") +
                                options + " '" + png + "' '" + avif + "' >/dev/null";
    const int status = std::system(command.c_str());
    std::remove(png.c_str());
    if (status != 0)
        throw std::runtime_error("avifenc failed: " + command);
}

// Three frames of rose as avifenc writes a sequence (the frame's PNG given twice more).
void WriteRoseSequence(const std::string& path) {
    const QImage rose = Solid(64, 48, qRgb(200, 40, 90));
    const std::string frames = path + ".frames.png";
    QImageWriter writer(QString::fromStdString(frames), "png");
    if (!writer.write(rose))
        throw std::runtime_error(frames + ": " + writer.errorString().toStdString());
    Avifenc(rose, "'" + frames + "' '" + frames + "'", path);
    std::remove(frames.c_str());
}

// Grids (and the like) of a rose 64 x 64 coded image, HEVC or AV1.
std::function<void(const std::string&)> Derived(bool avif, TDerivedLayout layout) {
    return [=](const std::string& path) {
        const std::string source = path + (avif ? ".source.avif" : ".source.heic");
        const QImage rose = Solid(64, 64, qRgb(200, 40, 90));
        if (avif)
            Avifenc(rose, "", source);
        else
            WriteHeic(source, Source(rose));
        WriteDerivedHeif(source, path, layout);
        std::remove(source.c_str());
    };
}

const std::map<std::string, std::function<void(const std::string&)>>& Samples() {
    static const std::map<std::string, std::function<void(const std::string&)>> samples = {
        // 180, 120, 90 in Display P3.
        {"p3.heic",
         [](const std::string& path) {
             THeifSource source = Source(Solid(64, 48, qRgb(180, 120, 90)));
             source.Icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
             WriteHeic(path, source);
         }},
        // Stored 80 x 40, left red and right blue, irot a quarter right; EXIF "half turn".
        {"turned.heic",
         [](const std::string& path) {
             QImage image = Solid(80, 40, qRgb(220, 30, 30));
             for (int y = 0; y < 40; ++y)
                 for (int x = 40; x < 80; ++x)
                     image.setPixel(x, y, qRgb(30, 30, 220));
             THeifSource source = Source(image);
             source.Orientation = 6;
             source.ExifOrientation = 3;
             WriteHeic(path, source);
         }},
        // A green image with a purple thumbnail of 160 x 120, 100 x 75, or square 200 x 200.
        {"thumbnail.heic",
         [](const std::string& path) {
             WriteHeic(path, Thumbnailed(Solid(400, 300, qRgb(150, 40, 170)), 160));
         }},
        {"small-thumbnail.heic",
         [](const std::string& path) {
             WriteHeic(path, Thumbnailed(Solid(400, 300, qRgb(150, 40, 170)), 100));
         }},
        {"square-thumbnail.heic",
         [](const std::string& path) {
             WriteHeic(path, Thumbnailed(Solid(300, 300, qRgb(150, 40, 170)), 200));
         }},
        // 200, 40, 90 at half opacity.
        {"alpha.heic",
         [](const std::string& path) {
             WriteHeic(path, Source(Solid(64, 64, qRgba(200, 40, 90, 128), QImage::Format_ARGB32)));
         }},
        // Whole; the test cuts it.
        {"short.heic", [](const std::string& path) { WriteHeic(path, Source(Busy(200, 150))); }},
        {"rose.avif",
         [](const std::string& path) { Avifenc(Solid(64, 48, qRgb(200, 40, 90)), "", path); }},
        // 180, 120, 90 tagged (nclx) with Display P3's primaries and sRGB's curve; the matrix
        // is identity, the only one that avifenc 1.x takes with lossless.
        {"p3.avif",
         [](const std::string& path) {
             Avifenc(Solid(64, 48, qRgb(180, 120, 90)), "--cicp 12/13/0", path);
         }},
        // Half transparent rose: uniform at the top, its opacity falling to none across the
        // bottom half; premultiplied, as avifenc --premultiply writes it, and not.
        {"premultiplied.avif",
         [](const std::string& path) { Avifenc(FadingRose(), "--premultiply", path); }},
        {"straight-alpha.avif", [](const std::string& path) { Avifenc(FadingRose(), "", path); }},
        // 64 x 48 of green but for its top left 32 x 32, rose over blue; cropped (clap) to that
        // square, turned a quarter (irot) and mirrored (imir), all three marked not essential.
        {"loose-transforms.avif",
         [](const std::string& path) {
             QImage image = Solid(64, 48, qRgb(40, 160, 60));
             for (int y = 0; y < 32; ++y)
                 for (int x = 0; x < 32; ++x)
                     image.setPixel(x, y, y < 16 ? qRgb(200, 40, 90) : qRgb(10, 40, 200));
             Avifenc(image, "--crop 0,0,32,32 --irot 1 --imir 1", path);
             MarkNotEssential(path, {"clap", "irot", "imir"});
         }},
        // A "thumbnail" of 240 x 180 (more than half the image's sides), purple on green.
        {"large-thumbnail.heic",
         [](const std::string& path) {
             WriteHeic(path, Thumbnailed(Solid(400, 300, qRgb(150, 40, 170)), 240));
         }},
        // Two thumbnails of the same green, as some cameras write them: 80 x 60, and one coded
        // 160 x 128 whose header says 160 x 120 (the image's proportions). Whether libheif
        // gives that one at its coded size (1.15: it is then not taken) or cuts it to its
        // header's, the file reads green.
        {"two-thumbnails.heic",
         [](const std::string& path) {
             THeifSource source = Thumbnailed(Solid(400, 320, qRgb(40, 160, 60)), 160);
             source.Thumbnails.push_back({Solid(400, 300, qRgb(40, 160, 60)), 80});
             WriteHeic(path, source);
             Redeclare(path, 160, 128, 160, 120);
         }},
        // Three frames of rose: avifenc writes the first as a still image beside the sequence;
        // without it (its meta box taken out), the file is a sequence alone.
        {"sequence.avif", WriteRoseSequence},
        {"sequence-only.avif",
         [](const std::string& path) {
             WriteRoseSequence(path);
             const TBytes b = Load(path);
             TBytes without;
             for (const TSpan& box : Children(b, 0, b.size()))
                 if (box.Type != "meta")
                     without.insert(without.end(), b.begin() + std::ptrdiff_t(box.Start),
                                    b.begin() + std::ptrdiff_t(box.End));
             Store(path, without);
         }},
        {"jpeg-coded.heif", WriteJpegHeif},
        {"compact.avif", WriteCompactAvif},
        // As cameras write them: a grid of tiles, an identity over a grid.
        {"grid.heic", Derived(false, {1, 2, 2})},
        {"identity-grid.heic", Derived(false, {1, 2, 3, true})},
        {"grid.avif", Derived(true, {1, 2, 2})},
        // 18 MP in 5 x 4 tiles of 1000 x 900, as avifenc writes a grid, with something in every
        // pixel (the decoder's memory depends on it).
        {"busy-grid.avif",
         [](const std::string& path) { Avifenc(Busy(5000, 3600), "--grid 5x4", path, false); }},
        // As no camera writes them: grids of grids (4,000 deep; 3,000 of AV1), 900 tiles, a
        // canvas far beyond its one tile.
        {"grid-chain.heic", Derived(false, {4000})},
        {"grid-of-grids.heic", Derived(false, {2, 2, 2})},
        {"grid-chain.avif", Derived(true, {3000})},
        {"many-tiles.heic", Derived(false, {1, 30, 30})},
        {"vast-canvas.heic", Derived(false, {1, 1, 1, false, 16000, 12000})},
    };
    return samples;
}

}  // namespace

std::vector<std::string> HeifSampleNames() {
    std::vector<std::string> names;
    for (const auto& [name, make] : Samples())
        names.push_back(name);
    return names;
}

// An unknown name raises an error before anything is written; errors raised while making the file
// pass through to the caller.
void MakeHeifSample(const std::string& name, const std::string& path) {
    const auto found = Samples().find(name);
    if (found == Samples().end())
        throw std::runtime_error("no HEIC/AVIF sample named " + name);
    found->second(path);
}

}  // namespace kalvoro::testing
