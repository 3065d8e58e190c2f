// heic_photos DIR FIRST COUNT: writes DIR/thumb/photoNN.heic and DIR/full/photoNN.heic for
// NN = FIRST .. FIRST+COUNT-1, phone-like 12-MP HEIC photos for the benchmark (the same pixels
// as camera_photos at 4032 x 3024). Stored as an iPhone stores them: a 'grid' image of 8 x 6
// HEVC tiles of 512 x 512 (4:2:0), turned by irot, a Display P3 ICC profile, EXIF whose
// orientation disagrees with irot (the reader must not turn twice), and in thumb/ a 320 x 240
// HEVC thumbnail; full/ holds the same files without it. libheif 1.15 cannot write a grid, so
// each tile is encoded alone through libheif (x265) and its HEVC data and hvcC box are packed
// here into the boxes of one file. Same arguments, same files.
#include <libheif/heif.h>

#include <QColorSpace>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/camera_pixels.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr int kWidth = 4032, kHeight = 3024, kTile = 512;
constexpr int kThumbWidth = 320, kThumbHeight = 240;

void Check(const heif_error& e, const char* what) {
    if (e.code != heif_error_Ok)
        throw std::runtime_error(std::string(what) + ": " + (e.message ? e.message : "?"));
}

void Put16(TBytes& b, unsigned v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
void Put32(TBytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
void Append(TBytes& b, const TBytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
TBytes Box(const char* type, const TBytes& body) {
    TBytes b;
    Put32(b, std::uint32_t(8 + body.size()));
    b.insert(b.end(), type, type + 4);
    Append(b, body);
    return b;
}
TBytes FullBox(const char* type, int version, std::uint32_t flags, const TBytes& body) {
    TBytes b;
    Put32(b, std::uint32_t(version) << 24 | flags);
    Append(b, body);
    return Box(type, b);
}

std::uint64_t Get(const TBytes& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b.at(at + i);
    return v;
}

// The first box of this type between begin and end, searched into the containers named.
bool Find(const TBytes& f, std::size_t begin, std::size_t end, const char* type, std::size_t& at,
          std::size_t& size) {
    while (begin + 8 <= end) {
        const std::size_t s = Get(f, begin, 4);
        if (s < 8 || begin + s > end)
            return false;
        if (std::memcmp(&f[begin + 4], type, 4) == 0) {
            at = begin;
            size = s;
            return true;
        }
        const bool full = std::memcmp(&f[begin + 4], "meta", 4) == 0;
        if (full || std::memcmp(&f[begin + 4], "iprp", 4) == 0 ||
            std::memcmp(&f[begin + 4], "ipco", 4) == 0) {
            if (Find(f, begin + (full ? 12 : 8), begin + s, type, at, size))
                return true;
        }
        begin += s;
    }
    return false;
}

// One image coded by libheif: its hvcC box and its length-prefixed HEVC data.
struct TCoded {
    TBytes HvcC, Data;
};

TCoded Encode(heif_encoder* encoder, const std::uint8_t* rgb, std::size_t stride, int w, int h) {
    heif_image* image = nullptr;
    Check(heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image),
          "image");
    Check(heif_image_add_plane(image, heif_channel_interleaved, w, h, 8), "plane");
    int out = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &out);
    for (int y = 0; y < h; ++y)
        std::memcpy(plane + std::ptrdiff_t(y) * out, rgb + y * stride, std::size_t(w) * 3);
    heif_context* context = heif_context_alloc();
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* file) {
                           auto* bytes = static_cast<const std::uint8_t*>(data);
                           static_cast<TBytes*>(file)->assign(bytes, bytes + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    TBytes file;
    Check(heif_context_encode_image(context, image, encoder, nullptr, nullptr), "encode");
    Check(heif_context_write(context, &writer, &file), "write");
    heif_context_free(context);
    heif_image_release(image);
    std::size_t at = 0, size = 0;
    TCoded coded;
    if (!Find(file, 0, file.size(), "hvcC", at, size))
        throw std::runtime_error("no hvcC in libheif's file");
    coded.HvcC.assign(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + size));
    if (!Find(file, 0, file.size(), "iloc", at, size))
        throw std::runtime_error("no iloc in libheif's file");
    // iloc of one item: the extents of its data in the file.
    const int version = file[at + 8];
    std::size_t p = at + 12;
    const int offsetSize = file[p] >> 4, lengthSize = file[p] & 15, baseSize = file[p + 1] >> 4;
    const int indexSize = version >= 1 ? file[p + 1] & 15 : 0;
    p += 2;
    const int idBytes = version < 2 ? 2 : 4;
    const std::uint64_t items = Get(file, p, version < 2 ? 2 : 4);
    p += version < 2 ? 2 : 4;
    if (items != 1)
        throw std::runtime_error("libheif's file has more than one item");
    p += std::size_t(idBytes) + (version >= 1 ? 2 : 0) + 2;
    const std::uint64_t base = Get(file, p, baseSize);
    p += std::size_t(baseSize);
    const std::uint64_t extents = Get(file, p, 2);
    p += 2;
    for (std::uint64_t e = 0; e < extents; ++e) {
        p += std::size_t(indexSize);
        const std::uint64_t offset = base + Get(file, p, offsetSize);
        p += std::size_t(offsetSize);
        const std::uint64_t length = Get(file, p, lengthSize);
        p += std::size_t(lengthSize);
        coded.Data.insert(coded.Data.end(), file.begin() + std::ptrdiff_t(offset),
                          file.begin() + std::ptrdiff_t(offset + length));
    }
    return coded;
}

TBytes Infe(unsigned id, const char* type, bool hidden) {
    TBytes b;
    Put16(b, id);
    Put16(b, 0);  // protection
    b.insert(b.end(), type, type + 4);
    b.push_back(0);  // no name
    return FullBox("infe", 2, hidden ? 1 : 0, b);
}

// EXIF as phones store it: the offset to the TIFF header, "Exif\0\0", then a big-endian TIFF
// block with one entry, Orientation.
TBytes Exif(int orientation) {
    return {0, 0, 0, 6, 'E', 'x',  'i',  'f', 0, 0, 'M', 'M', 0, 0x2A, 0,
            0, 0, 8, 0, 1,   0x01, 0x12, 0,   3, 0, 0,   0,   1, 0,    std::uint8_t(orientation),
            0, 0, 0, 0, 0,   0};
}

TBytes Ispe(int w, int h) {
    TBytes b;
    Put32(b, std::uint32_t(w));
    Put32(b, std::uint32_t(h));
    return FullBox("ispe", 0, 0, b);
}

struct TItem {
    unsigned Id;
    int Construction;  // 0 file offset (mdat), 1 idat
    std::uint64_t Offset, Length;
};

// ftyp, meta and mdat around the coded tiles (and thumbnail, when there is one).
TBytes Pack(const std::vector<TCoded>& tiles, int columns, int rows, const TCoded* thumb,
            const TBytes& icc, const TBytes& exif) {
    const unsigned grid = 1, firstTile = 2;
    const unsigned thumbId = firstTile + unsigned(tiles.size()), exifId = thumbId + 1;
    // Properties: 1 hvcC of the tiles (one when all tiles share it, as x265's do here),
    // 2 ispe tile, 3 ispe grid, 4 colr, 5 irot, 6 pixi, then the thumbnail's hvcC and ispe.
    std::vector<TBytes> properties;
    std::vector<int> tileHvcC;
    for (const TCoded& t : tiles) {
        int found = -1;
        for (std::size_t i = 0; i < properties.size(); ++i)
            if (properties[i] == t.HvcC)
                found = int(i) + 1;
        if (found < 0) {
            properties.push_back(t.HvcC);
            found = int(properties.size());
        }
        tileHvcC.push_back(found);
    }
    properties.push_back(Ispe(kTile, kTile));
    const int tileIspe = int(properties.size());
    properties.push_back(Ispe(kWidth, kHeight));
    const int gridIspe = int(properties.size());
    TBytes colr = {'p', 'r', 'o', 'f'};
    Append(colr, icc);
    properties.push_back(Box("colr", colr));
    const int colrIndex = int(properties.size());
    // 90 degrees anti-clockwise three times: a portrait photo from a sensor held upright.
    properties.push_back(Box("irot", {3}));
    const int irotIndex = int(properties.size());
    properties.push_back(FullBox("pixi", 0, 0, {3, 8, 8, 8}));
    const int pixiIndex = int(properties.size());
    int thumbHvcC = 0, thumbIspe = 0;
    if (thumb != nullptr) {
        properties.push_back(thumb->HvcC);
        thumbHvcC = int(properties.size());
        properties.push_back(Ispe(kThumbWidth, kThumbHeight));
        thumbIspe = int(properties.size());
    }
    if (properties.size() > 127)
        throw std::runtime_error("too many properties for 7-bit indices");

    TBytes gridData = {0, 0, std::uint8_t(rows - 1), std::uint8_t(columns - 1)};
    Put16(gridData, kWidth);
    Put16(gridData, kHeight);

    auto meta = [&](std::uint64_t mdatStart) {
        std::vector<TItem> items;
        std::uint64_t at = mdatStart + 8;
        items.push_back({grid, 1, 0, gridData.size()});
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            items.push_back({firstTile + unsigned(i), 0, at, tiles[i].Data.size()});
            at += tiles[i].Data.size();
        }
        if (thumb != nullptr) {
            items.push_back({thumbId, 0, at, thumb->Data.size()});
            at += thumb->Data.size();
        }
        items.push_back({exifId, 0, at, exif.size()});

        TBytes hdlr(4, 0);
        hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
        hdlr.resize(hdlr.size() + 12, 0);
        hdlr.push_back(0);
        TBytes pitm;
        Put16(pitm, grid);
        TBytes iinf;
        Put16(iinf, unsigned(items.size()));
        Append(iinf, Infe(grid, "grid", false));
        for (std::size_t i = 0; i < tiles.size(); ++i)
            Append(iinf, Infe(firstTile + unsigned(i), "hvc1", true));
        if (thumb != nullptr)
            Append(iinf, Infe(thumbId, "hvc1", false));
        Append(iinf, Infe(exifId, "Exif", true));
        TBytes iref, dimg;
        Put16(dimg, grid);
        Put16(dimg, unsigned(tiles.size()));
        for (std::size_t i = 0; i < tiles.size(); ++i)
            Put16(dimg, firstTile + unsigned(i));
        Append(iref, Box("dimg", dimg));
        if (thumb != nullptr) {
            TBytes thmb;
            Put16(thmb, thumbId);
            Put16(thmb, 1);
            Put16(thmb, grid);
            Append(iref, Box("thmb", thmb));
        }
        TBytes cdsc;
        Put16(cdsc, exifId);
        Put16(cdsc, 1);
        Put16(cdsc, grid);
        Append(iref, Box("cdsc", cdsc));
        TBytes ipco;
        for (const TBytes& p : properties)
            Append(ipco, p);
        TBytes ipma;
        auto associate = [&](unsigned id, std::vector<int> indices, std::vector<bool> essential) {
            Put16(ipma, id);
            ipma.push_back(std::uint8_t(indices.size()));
            for (std::size_t i = 0; i < indices.size(); ++i)
                ipma.push_back(std::uint8_t((essential[i] ? 0x80 : 0) | indices[i]));
        };
        Put32(ipma, std::uint32_t(thumb != nullptr ? tiles.size() + 2 : tiles.size() + 1));
        associate(grid, {gridIspe, colrIndex, irotIndex, pixiIndex}, {false, false, true, false});
        for (std::size_t i = 0; i < tiles.size(); ++i)
            associate(firstTile + unsigned(i), {tileHvcC[i], tileIspe}, {true, false});
        if (thumb != nullptr)
            associate(thumbId, {thumbHvcC, thumbIspe, colrIndex, irotIndex},
                      {true, false, false, true});
        TBytes iprp = Box("ipco", ipco);
        Append(iprp, FullBox("ipma", 0, 0, ipma));
        TBytes iloc = {0x44, 0x00};  // 4-byte offsets and lengths, no base offset, no index
        Put16(iloc, unsigned(items.size()));
        for (const TItem& item : items) {
            Put16(iloc, item.Id);
            Put16(iloc, unsigned(item.Construction));
            Put16(iloc, 0);  // this file
            Put16(iloc, 1);  // one extent
            Put32(iloc, std::uint32_t(item.Offset));
            Put32(iloc, std::uint32_t(item.Length));
        }
        TBytes body = FullBox("hdlr", 0, 0, hdlr);
        Append(body, FullBox("pitm", 0, 0, pitm));
        Append(body, FullBox("iinf", 0, 0, iinf));
        Append(body, FullBox("iref", 0, 0, iref));
        Append(body, Box("iprp", iprp));
        Append(body, FullBox("iloc", 1, 0, iloc));
        Append(body, Box("idat", gridData));
        return FullBox("meta", 0, 0, body);
    };
    TBytes out = Box("ftyp", {'h', 'e', 'i', 'c', 0,   0,   0,   0,   'm', 'i', 'f', '1',
                              'h', 'e', 'i', 'c', 'M', 'i', 'H', 'E', 'M', 'i', 'A', '1'});
    const std::size_t metaSize = meta(0).size();
    Append(out, meta(out.size() + metaSize));
    TBytes mdat;
    for (const TCoded& t : tiles)
        Append(mdat, t.Data);
    if (thumb != nullptr)
        Append(mdat, thumb->Data);
    Append(mdat, exif);
    Append(out, Box("mdat", mdat));
    return out;
}

void Write(const std::string& path, const TBytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

void WritePhotos(const std::string& dir, int index, const TBytes& icc) {
    const int columns = (kWidth + kTile - 1) / kTile, rows = (kHeight + kTile - 1) / kTile;
    // The picture padded to whole tiles by repeating its last column and row.
    const std::size_t stride = std::size_t(columns) * kTile * 3;
    std::vector<std::uint8_t> rgb(stride * std::size_t(rows) * kTile);
    kalvoro::bench::TCameraPixels pixels(index, kWidth, kHeight);
    for (int y = 0; y < rows * kTile; ++y) {
        std::uint8_t* row = &rgb[std::size_t(y) * stride];
        if (y < kHeight)
            pixels.Row(row);
        else
            std::memcpy(row, row - stride, stride);
        for (int x = kWidth; x < columns * kTile; ++x)
            std::memcpy(row + x * 3, row + (kWidth - 1) * 3, 3);
    }
    // The thumbnail: the average of the pixels each of its pixels covers.
    std::vector<std::uint8_t> small(std::size_t(kThumbWidth) * kThumbHeight * 3);
    for (int ty = 0; ty < kThumbHeight; ++ty)
        for (int tx = 0; tx < kThumbWidth; ++tx) {
            const int x0 = tx * kWidth / kThumbWidth, x1 = (tx + 1) * kWidth / kThumbWidth;
            const int y0 = ty * kHeight / kThumbHeight, y1 = (ty + 1) * kHeight / kThumbHeight;
            for (int c = 0; c < 3; ++c) {
                long sum = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        sum += rgb[std::size_t(y) * stride + std::size_t(x) * 3 + c];
                small[(std::size_t(ty) * kThumbWidth + tx) * 3 + c] =
                    std::uint8_t((sum + (x1 - x0) * (y1 - y0) / 2) / ((x1 - x0) * (y1 - y0)));
            }
        }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    Check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder),
          "no HEVC encoder");
    // About an iPhone's size for 12 MP of this much detail; a fast preset keeps making
    // 72 files short, and the decoder's work depends on the data, not on the preset.
    Check(heif_encoder_set_lossy_quality(encoder, 50), "quality");
    Check(heif_encoder_set_parameter_string(encoder, "preset", "veryfast"), "preset");
    Check(heif_encoder_set_parameter_string(encoder, "chroma", "420"), "chroma");
    std::vector<TCoded> tiles;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            tiles.push_back(
                Encode(encoder, &rgb[std::size_t(r) * kTile * stride + std::size_t(c) * kTile * 3],
                       stride, kTile, kTile));
    const TCoded thumb =
        Encode(encoder, small.data(), std::size_t(kThumbWidth) * 3, kThumbWidth, kThumbHeight);
    heif_encoder_release(encoder);
    heif_context_free(context);
    // irot turns it clockwise (EXIF 6); EXIF says 8, the other way.
    const TBytes exif = Exif(8);
    char name[32];
    std::snprintf(name, sizeof name, "photo%02d.heic", index);
    Write(dir + "/thumb/" + name, Pack(tiles, columns, rows, &thumb, icc, exif));
    Write(dir + "/full/" + name, Pack(tiles, columns, rows, nullptr, icc, exif));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: heic_photos DIR FIRST COUNT\n");
        return 2;
    }
    const int first = std::atoi(argv[2]), count = std::atoi(argv[3]);
    if (first < 0 || count < 1) {
        std::fprintf(stderr, "heic_photos: bad numbers\n");
        return 2;
    }
    heif_init(nullptr);
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const TBytes icc(p3.begin(), p3.end());
    try {
        for (int i = first; i < first + count; ++i)
            WritePhotos(argv[1], i, icc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "heic_photos: %s\n", e.what());
        return 1;
    }
    heif_deinit();
    return 0;
}
