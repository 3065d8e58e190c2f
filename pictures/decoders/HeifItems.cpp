/*
 * Walks the nested boxes of a HEIF file held in memory and adds up what decoding one of its images
 * would take. ReadItems finds the meta box and hands its children to the Read... functions, which
 * fill one map of items by number whatever order the boxes come in. Cost then follows an item's
 * inputs down to the coded images, and HeifCost adds the alpha items and applies the tile limit.
 * Damage to the structure is kept as text in Broken, while a reason not to decode travels as the
 * Refusal of the returned cost. The spans kept along the way are views of the caller's bytes,
 * which must outlive them.
 */
#include "pictures/decoders/HeifItems.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalvoro {

namespace {

using TBytes = std::span<const std::uint8_t>;

// Big-endian fields from a box's payload; reading past its end leaves Ok false and gives 0.
struct TFields {
    TBytes Bytes;
    std::size_t At = 0;
    bool Ok = true;

    // Once a read fails, At sits at the end, so later reads of one byte or more fail too: a caller
    // may read several fields and test Ok once. A size of 0 succeeds and gives 0, which ReadIloc
    // relies on for fields the file declares absent; a size above 8 fails. The bytes 01 02 read
    // with size 2 give 258.
    std::uint64_t Get(std::size_t size) {
        if (size > 8 || Bytes.size() - std::min(At, Bytes.size()) < size) {
            Ok = false;
            At = Bytes.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i)
            v = v << 8 | Bytes[At + i];
        At += size;
        return v;
    }
    std::uint32_t U8() { return std::uint32_t(Get(1)); }
    std::uint32_t U16() { return std::uint32_t(Get(2)); }
    std::uint32_t U32() { return std::uint32_t(Get(4)); }
    // An item's number: 16 bits in the boxes' first versions, 32 after.
    std::uint32_t Id(bool wide) { return wide ? U32() : U16(); }
    TBytes Rest() const { return Bytes.subspan(std::min(At, Bytes.size())); }
};

// Packs four characters as they lie in the file, so that "meta" gives 0x6D657461 and can be
// compared with a U32 or stand as a case label. The fifth element is the literal's closing zero.
// Going through uint8_t keeps a negative char from spreading its sign over the other bytes.
constexpr std::uint32_t Type(const char (&t)[5]) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
}

struct TBox {
    std::uint32_t Type = 0;
    TBytes Payload;
};

// The boxes laid one after another in `bytes`; nullopt when one runs past the end.
// The boxes of `bytes`; none when one runs past the end, or, with `untilCut`, those before it.
std::optional<std::vector<TBox>> Boxes(TBytes bytes, bool untilCut = false) {
    std::vector<TBox> boxes;
    TFields f{bytes};
    while (f.At < bytes.size()) {
        const std::size_t start = f.At;
        // The size counts the box's own header. A value of 1 means that the real size follows as
        // 64 bits, and 0 means that the box reaches to the end of these bytes.
        std::uint64_t size = f.U32();
        const std::uint32_t type = f.U32();
        if (size == 1)
            size = f.Get(8);
        else if (size == 0)
            size = bytes.size() - start;
        const std::size_t header = f.At - start;
        // A size below the header's would move the walk backwards or leave it in place, so this
        // test also guarantees that the loop ends. The upper bound is compared with what remains
        // after start, a subtraction that cannot wrap. An ordinary box of size 20 has a header of
        // 8 and so a payload of 12 bytes.
        if (!f.Ok || size < header || size > bytes.size() - start) {
            if (untilCut)
                return boxes;
            return std::nullopt;
        }
        boxes.push_back({type, bytes.subspan(f.At, std::size_t(size) - header)});
        f.At = start + std::size_t(size);
    }
    return boxes;
}

// Sums of declared sizes stay at the largest number rather than wrap to a small one.
std::uint64_t Plus(std::uint64_t a, std::uint64_t b) {
    return a > ~std::uint64_t{0} - b ? ~std::uint64_t{0} : a + b;
}

// Gives the first box of the type. The pointer leads into the caller's vector and lasts only as
// long as that vector is kept unchanged.
const TBox* Find(const std::vector<TBox>& boxes, std::uint32_t type) {
    const auto found =
        std::find_if(boxes.begin(), boxes.end(), [&](const TBox& b) { return b.Type == type; });
    return found == boxes.end() ? nullptr : &*found;
}

struct TExtent {
    std::uint64_t Offset = 0, Length = 0;
};

// Put together piecemeal: infe gives the type, ipma the size, iref the references and iloc the
// place of the data. Any of these may create the entry, so an item can be in the map with Type
// still 0.
struct TItem {
    std::uint32_t Type = 0;
    std::uint32_t Width = 0, Height = 0;
    // Tells a declared size of 0 x 0 from no declared size at all.
    bool Sized = false;
    std::vector<std::uint32_t> Inputs;  // dimg, in order
    std::vector<std::uint32_t> Alpha;   // auxl items that refer to this one
    int Construction = 0;               // iloc: 0 in the file, 1 in idat
    std::uint64_t Base = 0;
    std::vector<TExtent> Extents;
};

// The meta box's items, or why it cannot be read.
struct TItems {
    std::map<std::uint32_t, TItem> Items;
    std::uint32_t Primary = 0;
    // Views, not copies. Extents are resolved against them only in Head, after all boxes are read,
    // because idat may come after iloc.
    TBytes File, Idat;
    // Empty as long as nothing failed; a later failure replaces the text of an earlier one.
    // HeifCost puts it into its refusal.
    std::string Broken;
};

// An entry cut short is passed over without setting Broken, so its item gets no type from it.
void ReadInfe(TItems& into, TBytes payload) {
    TFields f{payload};
    const std::uint32_t version = f.U8();
    f.Get(3);
    if (version < 2)
        return;  // no item type: not an image to libheif
    const std::uint32_t id = f.Id(version >= 3);
    // The item's protection index, read only to step over it.
    f.U16();
    const std::uint32_t type = f.U32();
    if (f.Ok)
        into.Items[id].Type = type;
}

// The type of each inner box is the kind of reference, and its payload one source followed by a
// counted list of targets. A dimg runs from the derived image to its inputs, so they are stored at
// the source; an auxl runs from the auxiliary image to the one it belongs to, so it is stored at
// the target. With dimg 5 to 1, 2 and auxl 7 to 5, item 5 gets Inputs {1, 2} and Alpha {7}.
// Repeated targets are kept, each counting as a tile later.
void ReadIref(TItems& into, TBytes payload) {
    TFields f{payload};
    const bool wide = f.U8() >= 1;
    f.Get(3);
    const auto refs = Boxes(f.Rest());
    if (!f.Ok || !refs) {
        into.Broken = "broken item references";
        return;
    }
    for (const TBox& ref : *refs) {
        TFields r{ref.Payload};
        const std::uint32_t from = r.Id(wide);
        const std::uint32_t count = r.U16();
        for (std::uint32_t i = 0; i < count && r.Ok; ++i) {
            const std::uint32_t to = r.Id(wide);
            if (!r.Ok)
                break;
            if (ref.Type == Type("dimg"))
                into.Items[from].Inputs.push_back(to);
            else if (ref.Type == Type("auxl"))
                into.Items[to].Alpha.push_back(from);
        }
    }
}

// The properties lie in ipco as a plain list, and each ipma box ties item numbers to positions in
// it. Only ispe, the image size, is taken; if an item is tied to several, the last one read
// counts.
void ReadIprp(TItems& into, TBytes payload) {
    const auto boxes = Boxes(payload);
    const TBox* ipco = boxes ? Find(*boxes, Type("ipco")) : nullptr;
    const auto properties = ipco ? Boxes(ipco->Payload) : std::nullopt;
    if (!properties) {
        into.Broken = "broken item properties";
        return;
    }
    for (const TBox& ipma : *boxes) {
        if (ipma.Type != Type("ipma"))
            continue;
        TFields f{ipma.Payload};
        const std::uint32_t version = f.U8();
        const bool wideIndex = (f.Get(3) & 1) != 0;
        const std::uint32_t entries = f.U32();
        for (std::uint32_t e = 0; e < entries && f.Ok; ++e) {
            const std::uint32_t id = f.Id(version >= 1);
            const std::uint32_t count = f.U8();
            for (std::uint32_t a = 0; a < count && f.Ok; ++a) {
                // The top bit marks a property as essential and is no part of the index: 0x83 in
                // the narrow form means property 3.
                const std::uint32_t index = wideIndex ? f.U16() & 0x7FFF : f.U8() & 0x7F;
                // Indices start at 1, and 0 stands for no property. An index past the list is
                // passed over instead of spoiling the whole box.
                if (index == 0 || index > properties->size())
                    continue;
                const TBox& p = (*properties)[index - 1];
                TFields ispe{p.Payload};
                // Steps over the version and flags that precede the width and height.
                ispe.Get(4);
                const std::uint32_t w = ispe.U32(), h = ispe.U32();
                if (p.Type == Type("ispe") && ispe.Ok && f.Ok) {
                    TItem& item = into.Items[id];
                    item.Width = w;
                    item.Height = h;
                    item.Sized = true;
                }
            }
        }
        if (!f.Ok)
            into.Broken = "broken item properties";
    }
}

void ReadIloc(TItems& into, TBytes payload) {
    TFields f{payload};
    const std::uint32_t version = f.U8();
    f.Get(3);
    const std::uint32_t sizes = f.U16();
    // Four field widths in bytes, packed four bits each: 0x4400 gives 4-byte offsets, 4-byte
    // lengths, and no base or index fields. The lowest four bits are an index width only from
    // version 1 on.
    const std::size_t offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15,
                      baseSize = (sizes >> 4) & 15, indexSize = version >= 1 ? sizes & 15 : 0;
    const std::uint32_t count = version < 2 ? f.U16() : f.U32();
    for (std::uint32_t i = 0; i < count && f.Ok; ++i) {
        const std::uint32_t id = f.Id(version >= 2);
        const int construction = version >= 1 ? int(f.U16() & 15) : 0;
        // The data reference index, read only to step over it.
        f.U16();
        const std::uint64_t base = f.Get(baseSize);
        const std::uint32_t extents = f.U16();
        std::vector<TExtent> read;
        for (std::uint32_t e = 0; e < extents && f.Ok; ++e) {
            f.Get(indexSize);
            const std::uint64_t offset = f.Get(offsetSize);
            read.push_back({offset, f.Get(lengthSize)});
        }
        // An item is stored only when read whole, so a cut entry never leaves half a list of
        // extents behind.
        if (f.Ok) {
            TItem& item = into.Items[id];
            item.Construction = construction;
            item.Base = base;
            item.Extents = std::move(read);
        }
    }
    if (!f.Ok)
        into.Broken = "broken item locations";
}

TItems ReadItems(TBytes file) {
    TItems items;
    items.File = file;
    // Reading up to the cut lets a file with a truncated image payload still have its meta box
    // examined.
    const auto top = Boxes(file, true);
    // A box cut short at the end is libheif's to report; the boxes before it are read here.
    const TBox* meta = top ? Find(*top, Type("meta")) : nullptr;
    if (meta == nullptr || meta->Payload.size() < 4) {
        items.Broken = "no meta box";
        return items;
    }
    // The meta box starts with 4 bytes of version and flags; its child boxes follow them.
    const auto boxes = Boxes(meta->Payload.subspan(4));
    if (!boxes) {
        items.Broken = "broken meta box";
        return items;
    }
    for (const TBox& box : *boxes) {
        if (box.Type == Type("pitm")) {
            TFields f{box.Payload};
            const std::uint32_t version = f.U8();
            f.Get(3);
            items.Primary = f.Id(version >= 1);
        } else if (box.Type == Type("iinf")) {
            TFields f{box.Payload};
            const std::uint32_t version = f.U8();
            f.Get(3);
            // The entry count is stepped over, 2 bytes wide in version 0 and 4 after, since the
            // entries are boxes that can be walked to the end.
            f.Get(version == 0 ? 2 : 4);
            const auto entries = Boxes(f.Rest());
            if (!f.Ok || !entries)
                items.Broken = "broken item information";
            else
                for (const TBox& infe : *entries)
                    if (infe.Type == Type("infe"))
                        ReadInfe(items, infe.Payload);
        } else if (box.Type == Type("iref")) {
            ReadIref(items, box.Payload);
        } else if (box.Type == Type("iprp")) {
            ReadIprp(items, box.Payload);
        } else if (box.Type == Type("iloc")) {
            ReadIloc(items, box.Payload);
        } else if (box.Type == Type("idat")) {
            items.Idat = box.Payload;
        }
    }
    // Tested after the loop because pitm may come before the boxes that name the item. Without a
    // pitm box Primary stays 0, and item 0 must then exist.
    if (items.Broken.empty() && items.Items.count(items.Primary) == 0)
        items.Broken = "no primary image";
    return items;
}

// The first bytes of an item's data (a grid's or an overlay's description).
std::vector<std::uint8_t> Head(const TItems& items, const TItem& item, std::size_t most) {
    // An item whose data is built from other items (neither 0 nor 1) gets no source and so an
    // empty head, for which CanvasPixels gives 0.
    const TBytes from = item.Construction == 0   ? items.File
                        : item.Construction == 1 ? items.Idat
                                                 : TBytes{};
    std::vector<std::uint8_t> head;
    for (const TExtent& e : item.Extents) {
        const std::uint64_t at = item.Base + e.Offset;
        // The unsigned sum wraps to something below Base when it overflows, which the first test
        // catches. The second keeps the subtractions below from wrapping.
        if (at < item.Base || at >= from.size())
            break;
        // An extent of length 0 runs to the end of its source.
        const std::uint64_t length = e.Length == 0 ? from.size() - at : e.Length;
        const std::size_t take =
            std::size_t(std::min<std::uint64_t>({length, from.size() - at, most - head.size()}));
        head.insert(head.end(), from.begin() + std::ptrdiff_t(at),
                    from.begin() + std::ptrdiff_t(at + take));
        if (head.size() == most)
            break;
    }
    return head;
}

// The canvas a grid or an overlay declares: after `skip` bytes of its own, 16-bit sides, or
// 32-bit ones when the flags say so.
std::uint64_t CanvasPixels(const std::vector<std::uint8_t>& head, std::size_t skip) {
    // A grid with the bytes 00 00 05 07 0F C0 0B D0 has version 0, flags 0, two bytes of rows and
    // columns to skip, then 4032 and 3024: 12192768 pixels. A head too short for its sides gives
    // 0, so that the caller's maximum falls back on the declared size.
    TFields f{head};
    f.U8();
    const bool wide = (f.U8() & 1) != 0;
    f.Get(skip);
    const std::uint64_t w = wide ? f.U32() : f.U16();
    const std::uint64_t h = wide ? f.U32() : f.U16();
    return f.Ok ? w * h : 0;
}

// The coding of an image that is not read here, as a person knows it; empty for those read.
std::string CodingName(std::uint32_t type) {
    if (type == 0)
        return {};  // no type given: libheif's to judge
    switch (type) {
        case Type("hvc1"):
        case Type("av01"):
        case Type("grid"):
        case Type("iovl"):
        case Type("iden"):
            return {};
        case Type("jpeg"):
            return "JPEG";
        case Type("j2k1"):
            return "JPEG 2000";
        case Type("avc1"):
            return "H.264";
        case Type("vvc1"):
            return "H.266 (VVC)";
        case Type("unci"):
            return "uncompressed samples";
        default:
            break;
    }
    std::string name = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(type >> shift);
        name += c >= ' ' && c <= '~' ? c : '?';
    }
    return name + "'";
}

TMessage TooDeep() {
    return Msg("Pictures", QT_TRANSLATE_NOOP("Pictures",
                                             "its image is made of images that are themselves made "
                                             "of others (a grid of grids or the like), which no "
                                             "camera writes"));
}

bool IsDerived(std::uint32_t type) {
    return type == Type("grid") || type == Type("iovl") || type == Type("iden");
}

// What the item takes; `above` is the derived type it is an input of (0 for none).
THeifCost Cost(const TItems& items, std::uint32_t id, std::uint32_t above) {
    THeifCost cost;
    const auto found = items.Items.find(id);
    if (found == items.Items.end()) {
        cost.Refusal = Msg("Pictures", QT_TRANSLATE_NOOP("Pictures",
                                                         "an image it is made of is "
                                                         "missing from the file"));
        return cost;
    }
    const TItem& item = found->second;
    // Widened before multiplying, since two 32-bit sides can overflow 32 bits; their product fits
    // in 64.
    const std::uint64_t declared = std::uint64_t(item.Width) * item.Height;
    if (!IsDerived(item.Type)) {
        if (!item.Sized) {
            cost.Refusal = Msg("Pictures", QT_TRANSLATE_NOOP("Pictures",
                                                             "the size of an image "
                                                             "it is made of is not "
                                                             "given"));
            return cost;
        }
        if (const std::string coding = CodingName(item.Type); !coding.empty()) {
            cost.Refusal =
                Msg("Pictures",
                    QT_TRANSLATE_NOOP("Pictures", "it is a HEIF coded as %1 (not read)"), coding);
            return cost;
        }
        // A coded image is its own single tile, so all three pixel figures are the same.
        cost.Pixels = cost.TilePixels = cost.LargestTile = declared;
        cost.Tiles = 1;
        return cost;
    }
    // A grid or an overlay of coded images; an identity over one of those.
    if (above != 0 && !(above == Type("iden") && item.Type != Type("iden"))) {
        cost.Refusal = TooDeep();
        return cost;
    }
    cost.Derived = true;
    if (item.Type == Type("iden")) {
        if (item.Inputs.size() != 1) {
            cost.Refusal = TooDeep();
            return cost;
        }
        THeifCost input = Cost(items, item.Inputs.front(), item.Type);
        // An identity adds no tiles of its own: the input's cost is passed on with the larger of
        // the two sizes, and with the input's refusal if it has one.
        input.Pixels = std::max(input.Pixels, declared);
        input.Derived = true;
        return input;
    }
    // libheif makes the canvas the description declares, whatever ispe says.
    const std::vector<std::uint8_t> head = Head(items, item, 16);
    // Before the sides an overlay has 8 bytes of background colour, a grid 2 bytes of rows and
    // columns.
    cost.Pixels = std::max(declared, CanvasPixels(head, item.Type == Type("iovl") ? 8 : 2));
    for (const std::uint32_t input : item.Inputs) {
        // Counted before each tile is walked: ten thousand references are refused unread.
        if (++cost.Tiles > kMaxHeifTiles)
            break;
        const THeifCost tile = Cost(items, input, item.Type);
        if (!tile.Refusal.IsEmpty())
            return tile;
        cost.TilePixels = Plus(cost.TilePixels, tile.TilePixels);
        cost.LargestTile = std::max(cost.LargestTile, tile.LargestTile);
    }
    return cost;
}

}  // namespace

TMessage HeifLayoutRefusal(std::span<const std::uint8_t> file) {
    const auto top = Boxes(file, true);
    if (!top)
        return {};
    // A sequence or compact layout is looked for only without a meta box; a file with both meta
    // and moov is judged by its primary image.
    if (Find(*top, Type("meta")) == nullptr) {
        if (Find(*top, Type("mini")) != nullptr)
            return Msg("Pictures", QT_TRANSLATE_NOOP("Pictures",
                                                     "it is in the compact HEIF layout (a "
                                                     "'mini' box in place of 'meta'), which "
                                                     "is not read"));
        if (Find(*top, Type("moov")) != nullptr)
            return Msg("Pictures",
                       QT_TRANSLATE_NOOP("Pictures", "it is an image sequence, not a photo"));
        return {};
    }
    const TItems items = ReadItems(file);
    const auto primary = items.Items.find(items.Primary);
    // Boxes that cannot be followed give no reason here, whereas HeifCost refuses the same file.
    if (!items.Broken.empty() || primary == items.Items.end())
        return {};
    // Only the primary's own coding: that of a derived image's tiles is the walk's to judge.
    const std::string coding = CodingName(primary->second.Type);
    if (coding.empty())
        return {};
    return Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "it is a HEIF coded as %1 (not read)"),
               coding);
}

THeifCost HeifCost(std::span<const std::uint8_t> file, std::uint32_t item) {
    const TItems items = ReadItems(file);
    THeifCost cost;
    if (!items.Broken.empty()) {
        cost.Refusal =
            Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "its boxes cannot be read (%1)"),
                items.Broken);
        return cost;
    }
    const std::uint32_t id = item == 0 ? items.Primary : item;
    cost = Cost(items, id, 0);
    const auto found = items.Items.find(id);
    if (cost.Refusal.IsEmpty() && found != items.Items.end()) {
        // libheif decodes the alpha plane beside the image: its tiles count too.
        for (const std::uint32_t alpha : found->second.Alpha) {
            // Walked as an image at the top, so an alpha plane may itself be a grid or an
            // identity. Pixels is not raised, as it describes the main image alone.
            const THeifCost a = Cost(items, alpha, 0);
            if (!a.Refusal.IsEmpty())
                return a;
            cost.Tiles += a.Tiles;
            cost.TilePixels = Plus(cost.TilePixels, a.TilePixels);
            cost.LargestTile = std::max(cost.LargestTile, a.LargestTile);
            cost.Derived = cost.Derived || a.Derived;
        }
    }
    // Tested after the alpha planes are added: an image of 300 tiles with an alpha of 300 comes to
    // 600 and is refused, though each alone would pass 512.
    if (cost.Refusal.IsEmpty() && cost.Tiles > kMaxHeifTiles)
        cost.Refusal = Msg("Pictures",
                           QT_TRANSLATE_NOOP("Pictures",
                                             "it is made of more than %1 tiles, which "
                                             "no camera writes"),
                           std::to_string(kMaxHeifTiles));
    return cost;
}

}  // namespace kalvoro
