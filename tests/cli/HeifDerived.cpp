/*
 * Builds a HEIF file whose primary image is derived from the single coded image of an existing
 * file, without decoding or re-encoding any pixels. ReadSource walks the source's boxes and
 * collects the primary item's type, properties, size and compressed bytes in a TSource. Meta then
 * describes that image once as item 1 and stacks grid and identity items on it that refer to the
 * item below by id. WriteDerivedHeif joins the copied ftyp, the new meta and one mdat, calling
 * Meta twice because the data's position depends on the meta box's own size.
 */
#include "tests/cli/HeifDerived.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

namespace kalvoro::testing {

namespace {

using TBytes = std::vector<std::uint8_t>;

// ---- Reading the source: just what a file of one coded image holds ----

struct TBox {
    std::string Type;
    // Start is the first header byte, Body the first byte after size and type, End one past the
    // last. For boxes with a version and flags, those four bytes still count as part of Body.
    std::size_t Start = 0, Body = 0, End = 0;  // in the file
};

// Reads big-endian. A size of 0 gives 0 without touching the data, which the iloc loop relies on
// for fields declared zero bytes wide.
std::uint64_t Be(const TBytes& b, std::size_t at, int size) {
    if (at + std::size_t(size) > b.size())
        throw std::runtime_error("source HEIF file cut short");
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | b[at + std::size_t(i)];
    return v;
}

std::vector<TBox> Children(const TBytes& b, std::size_t from, std::size_t to) {
    std::vector<TBox> boxes;
    while (from + 8 <= to) {
        std::uint64_t size = Be(b, from, 4);
        std::size_t body = from + 8;
        // A size of 1 means the real 64-bit size follows the type, so the body starts 16 bytes in
        // rather than 8. A size of 0 means the box runs to the end of its container.
        if (size == 1) {
            size = Be(b, from + 8, 8);
            body += 8;
        } else if (size == 0) {
            size = to - from;
        }
        boxes.push_back({std::string(b.begin() + std::ptrdiff_t(from + 4),
                                     b.begin() + std::ptrdiff_t(from + 8)),
                         from, body, from + std::size_t(size)});
        from += std::size_t(size);
    }
    return boxes;
}

// Returns the first match as a reference into boxes, so the vector must be a named one that
// outlives the result.
const TBox& Child(const std::vector<TBox>& boxes, const char* type) {
    for (const TBox& b : boxes)
        if (b.Type == type)
            return b;
    throw std::runtime_error(std::string("source HEIF file has no ") + type + " box");
}

struct TSource {
    TBytes Ftyp;
    std::string CodedType;
    std::vector<TBytes> Properties;  // the coded image's, whole boxes
    // Parallel to Properties: entry i tells whether property i was marked essential.
    std::vector<bool> Essential;
    TBytes Data;
    std::uint32_t Width = 0, Height = 0;
};

TSource ReadSource(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, and then fails below for want of an ftyp box.
    const TBytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<TBox> top = Children(b, 0, b.size());
    TSource s;
    const TBox& ftyp = Child(top, "ftyp");
    s.Ftyp.assign(b.begin() + std::ptrdiff_t(ftyp.Start), b.begin() + std::ptrdiff_t(ftyp.End));
    const TBox& meta = Child(top, "meta");
    // meta carries a version and flags before its children, hence the 4 bytes skipped; iprp and
    // ipco do not.
    const std::vector<TBox> inMeta = Children(b, meta.Body + 4, meta.End);
    const TBox& pitm = Child(inMeta, "pitm");
    const std::uint32_t primary = std::uint32_t(Be(b, pitm.Body + 4, b[pitm.Body] == 0 ? 2 : 4));
    // The primary's type (infe version 2 or 3).
    const TBox& iinf = Child(inMeta, "iinf");
    for (const TBox& infe : Children(b, iinf.Body + (b[iinf.Body] == 0 ? 6 : 8), iinf.End)) {
        const int version = b[infe.Body];
        const std::size_t idSize = version >= 3 ? 4 : 2;
        // The type follows version and flags (4 bytes), the id and a 2-byte protection index. With
        // a 2-byte id that is Body + 8 to Body + 12.
        if (version >= 2 && Be(b, infe.Body + 4, int(idSize)) == primary)
            s.CodedType.assign(b.begin() + std::ptrdiff_t(infe.Body + 6 + idSize),
                               b.begin() + std::ptrdiff_t(infe.Body + 10 + idSize));
    }
    // Its properties, in the order ipma lists them.
    const TBox& iprp = Child(inMeta, "iprp");
    const std::vector<TBox> inIprp = Children(b, iprp.Body, iprp.End);
    const TBox& ipco = Child(inIprp, "ipco");
    const std::vector<TBox> properties = Children(b, ipco.Body, ipco.End);
    const TBox& ipma = Child(inIprp, "ipma");
    const int version = b[ipma.Body];
    const bool wide = (b[ipma.Body + 3] & 1) != 0;
    std::size_t at = ipma.Body + 4;
    const std::uint64_t entries = Be(b, at, 4);
    at += 4;
    for (std::uint64_t e = 0; e < entries; ++e) {
        const std::uint64_t id = Be(b, at, version >= 1 ? 4 : 2);
        at += version >= 1 ? 4 : 2;
        const std::uint64_t count = Be(b, at, 1);
        at += 1;
        for (std::uint64_t a = 0; a < count; ++a) {
            const std::uint64_t v = Be(b, at, wide ? 2 : 1);
            at += wide ? 2 : 1;
            // Other items' associations are still read, since entries vary in length and the next
            // one is found only by stepping through this one.
            if (id != primary)
                continue;
            // The top bit is the essential flag and the rest a 1-based index into ipco: in the
            // narrow form 0x83 is essential property 3, at position 2 here.
            const std::size_t index = std::size_t(v & (wide ? 0x7FFF : 0x7F));
            const TBox& p = properties.at(index - 1);
            s.Properties.emplace_back(b.begin() + std::ptrdiff_t(p.Start),
                                      b.begin() + std::ptrdiff_t(p.End));
            s.Essential.push_back((v >> (wide ? 15 : 7)) != 0);
            if (p.Type == "ispe") {
                s.Width = std::uint32_t(Be(b, p.Body + 4, 4));
                s.Height = std::uint32_t(Be(b, p.Body + 8, 4));
            }
        }
    }
    // Its data, from the file (construction method 0).
    const TBox& iloc = Child(inMeta, "iloc");
    const int lv = b[iloc.Body];
    // Four 4-bit widths packed in two bytes: 0x4400 gives 4-byte offsets and lengths, with no base
    // offset and no index.
    const std::uint64_t sizes = Be(b, iloc.Body + 4, 2);
    const int offsetSize = int(sizes >> 12), lengthSize = int(sizes >> 8 & 15),
              baseSize = int(sizes >> 4 & 15), indexSize = lv >= 1 ? int(sizes & 15) : 0;
    at = iloc.Body + 6;
    const std::uint64_t items = Be(b, at, lv < 2 ? 2 : 4);
    at += lv < 2 ? 2 : 4;
    for (std::uint64_t i = 0; i < items; ++i) {
        const std::uint64_t id = Be(b, at, lv < 2 ? 2 : 4);
        at += lv < 2 ? 2 : 4;
        // Versions 1 and up hold the construction method here; the 2 bytes skipped next are the
        // data reference index.
        if (lv >= 1)
            at += 2;
        at += 2;
        const std::uint64_t base = baseSize ? Be(b, at, baseSize) : 0;
        at += std::size_t(baseSize);
        const std::uint64_t extents = Be(b, at, 2);
        at += 2;
        for (std::uint64_t e = 0; e < extents; ++e) {
            at += std::size_t(indexSize);
            const std::uint64_t offset = Be(b, at, offsetSize) + base;
            at += std::size_t(offsetSize);
            const std::uint64_t length = Be(b, at, lengthSize);
            at += std::size_t(lengthSize);
            // Extents are appended in listed order, so data split over several places becomes one
            // continuous run.
            if (id == primary)
                s.Data.insert(s.Data.end(), b.begin() + std::ptrdiff_t(offset),
                              b.begin() + std::ptrdiff_t(offset + length));
        }
    }
    if (s.CodedType.empty() || s.Data.empty() || s.Width == 0)
        throw std::runtime_error(path + ": no coded primary image found");
    return s;
}

// ---- Writing ----

// v as `size` bytes, most significant first; bytes past the eighth are zero.
void Put(TBytes& out, std::uint64_t v, int size) {
    for (int i = size - 1; i >= 0; --i)
        out.push_back(i < 8 ? std::uint8_t(v >> (8 * i)) : 0);
}
void Put(TBytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}
void Put(TBytes& out, const TBytes& b) {
    out.insert(out.end(), b.begin(), b.end());
}

// The size written counts the header as well as the body. A fullVersion of 0 or more adds a
// version byte and three zero flag bytes: an 8-byte ispe body with version 0 makes a box of 20.
TBytes Box(const std::string& type, const TBytes& body, int fullVersion = -1) {
    TBytes out;
    Put(out, body.size() + 8 + (fullVersion >= 0 ? 4 : 0), 4);
    Put(out, type);
    if (fullVersion >= 0)
        Put(out, std::uint64_t(fullVersion) << 24, 4);
    Put(out, body);
    return out;
}

TBytes Meta(const TSource& s, const TDerivedLayout& l, std::uint32_t dataOffset) {
    // Item 1 is the coded image; 2 ... Depth + 1 the grids, inside out; then the identity.
    const std::uint32_t grids = std::uint32_t(l.Depth);
    // Ids run without gaps and the outermost item comes last, so this is both the primary's id and
    // the item count. Depth 2 with an identity gives coded 1, grids 2 and 3, identity 4.
    const std::uint32_t primary = 1 + grids + (l.Identity ? 1 : 0);
    const std::uint32_t tiles = std::uint32_t(l.Rows * l.Columns);
    // A canvas side of 0 means the tiles' full extent: 3 columns of a 512-wide image give 1536.
    const std::uint32_t cw =
        l.CanvasWidth ? std::uint32_t(l.CanvasWidth) : s.Width * std::uint32_t(l.Columns);
    const std::uint32_t ch =
        l.CanvasHeight ? std::uint32_t(l.CanvasHeight) : s.Height * std::uint32_t(l.Rows);
    TBytes hdlr;
    Put(hdlr, 0, 4);
    Put(hdlr, "pict");
    Put(hdlr, 0, 12);
    Put(hdlr, 0, 1);
    TBytes pitm;
    Put(pitm, primary, 2);
    TBytes iinf;
    Put(iinf, primary, 2);
    for (std::uint32_t id = 1; id <= primary; ++id) {
        TBytes infe;
        Put(infe, id, 2);
        Put(infe, 0, 2);
        Put(infe, id == 1 ? s.CodedType : id <= 1 + grids ? "grid" : "iden");
        Put(infe, 0, 1);
        Put(iinf, Box("infe", infe, 2));
    }
    TBytes iref;
    for (std::uint32_t id = 2; id <= primary; ++id) {
        // Item 2 names the coded image once per tile, so 2 rows by 3 columns list id 1 six times.
        // Later items each wrap just the one before.
        const std::uint32_t count = id == 2 ? tiles : 1;
        TBytes dimg;
        Put(dimg, id, 2);
        Put(dimg, count, 2);
        for (std::uint32_t i = 0; i < count; ++i)
            Put(dimg, id - 1, 2);
        Put(iref, Box("dimg", dimg));
    }
    // The coded image's properties, then the canvas's ispe.
    TBytes ipco;
    for (const TBytes& p : s.Properties)
        Put(ipco, p);
    TBytes ispe;
    Put(ispe, cw, 4);
    Put(ispe, ch, 4);
    Put(ipco, Box("ispe", ispe, 0));
    // Property indices count from 1, so the canvas's ispe, added last, sits one past the copied
    // ones. All derived items share it.
    const std::size_t canvasIndex = s.Properties.size() + 1;
    TBytes ipma;
    Put(ipma, primary, 4);
    for (std::uint32_t id = 1; id <= primary; ++id) {
        Put(ipma, id, 2);
        if (id == 1) {
            Put(ipma, s.Properties.size(), 1);
            // Copied properties keep their order in ipco, so the i-th has index i + 1. The
            // one-byte form matches the zero flags Box writes for ipma.
            for (std::size_t i = 0; i < s.Properties.size(); ++i)
                Put(ipma, (s.Essential[i] ? 0x80 : 0) | (i + 1), 1);
        } else {
            Put(ipma, 1, 1);
            Put(ipma, canvasIndex, 1);
        }
    }
    TBytes iprp = Box("ipco", ipco);
    Put(iprp, Box("ipma", ipma, 0));
    // Each grid's description in idat: rows, columns and the canvas, 32-bit sides.
    TBytes idat;
    TBytes iloc;
    Put(iloc, 0x4400, 2);  // 4-byte offsets and lengths, no base offset, no index
    Put(iloc, primary, 2);
    Put(iloc, 1, 2);
    Put(iloc, 0, 2);
    Put(iloc, 0, 2);
    Put(iloc, 1, 2);
    Put(iloc, dataOffset, 4);
    Put(iloc, s.Data.size(), 4);
    for (std::uint32_t id = 2; id <= 1 + grids; ++id) {
        Put(iloc, id, 2);
        Put(iloc, 1, 2);  // in idat
        Put(iloc, 0, 2);
        Put(iloc, 1, 2);
        // The offset is relative to idat, so it must be taken before this grid's 12 bytes are
        // appended: item 2 gets 0, item 3 gets 12.
        Put(iloc, idat.size(), 4);
        Put(iloc, 12, 4);
        Put(idat, 0, 1);
        Put(idat, 1, 1);
        // Rows and columns are stored minus one, so the 0 written for outer grids means a single
        // tile.
        Put(idat, id == 2 ? std::uint32_t(l.Rows - 1) : 0, 1);
        Put(idat, id == 2 ? std::uint32_t(l.Columns - 1) : 0, 1);
        Put(idat, cw, 4);
        Put(idat, ch, 4);
    }
    if (l.Identity) {
        // No data, but an entry: libheif 1.15 looks every item up here.
        Put(iloc, primary, 2);
        // Construction method, data reference and extent count, all zero: an entry with no
        // extents.
        Put(iloc, 0, 6);
    }
    TBytes meta = Box("hdlr", hdlr, 0);
    Put(meta, Box("pitm", pitm, 0));
    Put(meta, Box("iinf", iinf, 0));
    Put(meta, Box("iref", iref, 0));
    Put(meta, Box("iprp", iprp));
    Put(meta, Box("iloc", iloc, 1));
    Put(meta, Box("idat", idat));
    return Box("meta", meta, 0);
}

}  // namespace

void WriteDerivedHeif(const std::string& source, const std::string& path,
                      const TDerivedLayout& layout) {
    const TSource s = ReadSource(source);
    // The data's offset does not change the meta box's size: measured once with 0.
    const std::size_t before = s.Ftyp.size() + Meta(s, layout, 0).size() + 8;
    TBytes out = s.Ftyp;
    Put(out, Meta(s, layout, std::uint32_t(before)));
    Put(out, Box("mdat", s.Data));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace kalvoro::testing
