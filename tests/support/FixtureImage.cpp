/*
 * Builds a firmware image in memory for one built-in profile, using the profile's addresses
 * directly as offsets into the byte vector. Filler covers the whole image first, and texts,
 * pointer tables and icons are then written over it. Placement runs from fixed to flexible: ranges
 * the profile dictates are reserved in a gap allocator, the remaining language tables are placed
 * next, and the other languages' texts take what is left. The same profile and size give the same
 * bytes each time. The remaining functions read texts back through a pointer table and move whole
 * files to and from disk.
 */
#include "tests/support/FixtureImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "patch/Edits.h"
#include "patch/uImage.h"

namespace kalvoro::testing {

namespace {

constexpr std::size_t kSizeGranule = 64 * 1024;
constexpr int kSlots = 10;
constexpr int kRussianSlot = 3, kEnglishSlot = 1;
constexpr uint32_t kSmallIconSide = 30;
constexpr uint32_t kSmallIconBytes = kSmallIconSide * kSmallIconSide;  // 8 bits a pixel
constexpr uint16_t kSmallIconFormat = 0x0104;

// Free address ranges of the text area; blocks and tables are carved out of it.
class GapAllocator {
  public:
    // Ranges are half-open: `end` is the first address that can't be handed out.
    GapAllocator(uint32_t begin, uint32_t end) : gaps_{{begin, end}} {}

    // Cuts the range out of each gap it touches, leaving up to two pieces: reserving 20 bytes at
    // 40 in [0, 100) leaves [0, 40) and [60, 100). Parts that are already taken or lie outside the
    // area are ignored, so overlapping reservations do no harm.
    void Reserve(uint32_t begin, uint32_t size) {
        const uint32_t end = begin + size;
        std::vector<Range> next;
        for (const Range& g : gaps_) {
            if (end <= g.begin || begin >= g.end) {
                next.push_back(g);
                continue;
            }
            if (g.begin < begin)
                next.push_back({g.begin, begin});
            if (end < g.end)
                next.push_back({end, g.end});
        }
        gaps_ = std::move(next);
    }

    // First fit at or after `from`, else the first fit anywhere; 4-aligned.
    std::optional<uint32_t> Take(uint32_t size, uint32_t from) {
        for (const bool anywhere : {false, true}) {
            for (const Range& g : gaps_) {
                // Rounds up to a multiple of 4, so 0x1001 becomes 0x1004.
                const uint32_t start = (std::max(g.begin, anywhere ? g.begin : from) + 3) & ~3u;
                // Rounding or `from` can push the start past the gap's end; testing that first
                // keeps the unsigned subtraction from wrapping to a huge size.
                if (start < g.end && g.end - start >= size) {
                    // Reserve replaces `gaps_`, which leaves `g` dangling; only the copied `start`
                    // may be used after it.
                    Reserve(start, size);
                    return start;
                }
            }
        }
        return std::nullopt;
    }

    // Up to `size` bytes: a whole fit if there is one, else the largest gap.
    std::optional<std::pair<uint32_t, uint32_t>> TakeUpTo(uint32_t size, uint32_t from,
                                                          uint32_t minimum) {
        if (auto whole = Take(size, from))
            return std::pair{*whole, size};
        auto largest = std::max_element(gaps_.begin(), gaps_.end(), [](auto& a, auto& b) {
            return a.end - a.begin < b.end - b.begin;
        });
        // With no gaps left, max_element returns end(), which must be ruled out before it is
        // dereferenced.
        if (largest == gaps_.end() || largest->end - largest->begin < minimum)
            return std::nullopt;
        // A copy, because Reserve replaces the vector that `largest` points into. This start is
        // not rounded to 4, which suits texts since they are packed byte by byte.
        const Range g = *largest;
        Reserve(g.begin, g.end - g.begin);
        return std::pair{g.begin, g.end - g.begin};
    }

  private:
    struct Range {
        uint32_t begin, end;
    };
    std::vector<Range> gaps_;
};

void FillPseudoRandom(std::vector<uint8_t>& image, uint64_t seed) {
    // The state must not be zero, as shifts and xors would keep it zero for good; the seeds 1 to 4
    // used for the profiles give non-zero states.
    uint64_t s = 0x9E3779B97F4A7C15ull ^ (seed * 0xBF58476D1CE4E5B9ull);
    std::size_t i = 0;
    for (; i + 8 <= image.size(); i += 8) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        std::memcpy(image.data() + i, &s, 8);
    }
    // Reached only when the size is not a multiple of 8; the tail takes its bytes from the last
    // state.
    for (; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(s >> (8 * (i % 8)));
}

// Fills the block with NUL-terminated texts "<tag><index in hex>" stretched by letters so that
// together they cover it exactly; at most `count` texts. Returns where each text starts.
std::vector<uint32_t> WriteTexts(std::vector<uint8_t>& image, uint32_t addr, uint32_t size,
                                 uint32_t count, std::string_view tag) {
    // Tag, three hex digits and the NUL: 6 bytes for the tag "E1".
    const uint32_t minLength = static_cast<uint32_t>(tag.size()) + 3 + 1;
    count = std::min(count, size / minLength);
    if (count == 0)
        throw std::logic_error("fixture: no room for texts at " + std::to_string(addr));
    // 64 bits wide, so that the products with `i` below don't overflow.
    const uint64_t extra = size - uint64_t{count} * minLength;
    std::vector<uint32_t> starts;
    starts.reserve(count);
    uint32_t at = addr;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < count; ++i) {
        starts.push_back(at);
        uint8_t* p = image.data() + at;
        for (char c : tag)
            *p++ = static_cast<uint8_t>(c);
        *p++ = static_cast<uint8_t>(kHex[(i >> 8) & 0xF]);
        *p++ = static_cast<uint8_t>(kHex[(i >> 4) & 0xF]);
        *p++ = static_cast<uint8_t>(kHex[i & 0xF]);
        // Differences of a running rounded share, so the lengths add up to `extra` with nothing
        // lost: 10 spare letters over 3 texts give 3, 3 and 4.
        const auto letters = static_cast<uint32_t>((i + 1) * extra / count - i * extra / count);
        for (uint32_t k = 0; k < letters; ++k)
            *p++ = static_cast<uint8_t>('a' + (i * 7 + k) % 26);
        *p++ = 0;
        at += minLength + letters;
    }
    if (at != addr + size)
        throw std::logic_error("fixture: texts do not fill their block");
    return starts;
}

// Starts over when there are fewer texts than entries: with 4 texts, entry 5 points at text 1.
// `texts` must not be empty because of the modulo; WriteTexts ensures that by throwing instead of
// returning none.
void WriteTable(std::vector<uint8_t>& image, uint32_t addr, uint32_t size,
                const std::vector<uint32_t>& texts) {
    for (uint32_t j = 0; j < size / 4; ++j)
        StoreBE32(image.data() + addr + 4 * j, texts[j % texts.size()]);
}

void WriteIconTable(std::vector<uint8_t>& image, const TOffsetsStruct& S) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(IconTableEntries); ++i) {
        uint8_t* entry = image.data() + S.IconTable + IconTableEntry::Size * i;
        IconTableEntry e = IconTableEntry::Decode(entry);  // the head stays filler
        e.X = 0;
        e.Y = 0;
        e.Width = kSmallIconSide;
        e.Height = kSmallIconSide;
        e.DataSize = kSmallIconBytes;
        e.Format = kSmallIconFormat;
        // The pixel blocks lie back to back, 900 bytes each, so icon 2 starts 1800 bytes in.
        e.DataAddr = S.SmallIconsStart + kSmallIconBytes * i;
        e.Encode(entry);
        uint8_t* icon = image.data() + e.DataAddr;
        // A diagonal gradient shifted by 37 for each icon, so neighbouring icons differ: icon 1 at
        // row 2, column 5 holds 37 + 2 + 5 = 44.
        for (uint32_t k = 0; k < kSmallIconBytes; ++k)
            icon[k] = static_cast<uint8_t>(i * 37 + k / kSmallIconSide + k % kSmallIconSide);
    }
}

}  // namespace

std::size_t DefaultFixtureSize(int profileIndex) {
    // A negative index becomes a huge one in the cast, so at() throws for it as well.
    const TOffsetsStruct& S = KnownFirmwares.at(static_cast<std::size_t>(profileIndex));
    // FreeSpaceEnd is the last address of its region, hence the + 1. The result is rounded up to
    // whole 64 KiB units: 65536 stays, 65537 becomes 131072.
    const std::size_t needed =
        std::max<std::size_t>(std::size_t{S.FreeSpaceEnd} + 1,
                              std::size_t{S.IconTable} + IconTableEntry::Size * IconTableEntries);
    return (needed + kSizeGranule - 1) / kSizeGranule * kSizeGranule;
}

std::vector<uint8_t> BuildFixtureImage(int profileIndex, std::size_t size) {
    const TOffsetsStruct& S = KnownFirmwares.at(static_cast<std::size_t>(profileIndex));
    const std::size_t minimum = DefaultFixtureSize(profileIndex);
    if (size == 0)
        size = minimum;
    if (size < minimum)
        throw std::invalid_argument("fixture: size below the profile's default");

    std::vector<uint8_t> image(size);
    // Must come before all other writes, since it covers the whole image.
    FillPseudoRandom(image, static_cast<uint64_t>(profileIndex) + 1);

    // The text area from PackStart to the end of the freed region.
    GapAllocator area(S.PackStart, S.FreeSpaceEnd + 1);
    struct Kept {
        uint32_t strings, stringsSize, table, tableSize;
        const char* tag;
    };
    const Kept kept[4] = {
        {S.Eng1Strings, S.Eng1StringsSize, S.Eng1StringTable, S.Eng1StringTableSize, "E1"},
        {S.Rus1Strings, S.Rus1StringsSize, S.Rus1StringTable, S.Rus1StringTableSize, "R1"},
        {S.Eng2Strings, S.Eng2StringsSize, S.Eng2StringTable, S.Eng2StringTableSize, "E2"},
        {S.Rus2Strings, S.Rus2StringsSize, S.Rus2StringTable, S.Rus2StringTableSize, "R2"},
    };
    // All fixed ranges have to be reserved before the first Take, or a freely placed table could
    // land on one of them.
    for (const Kept& k : kept) {
        area.Reserve(k.strings, k.stringsSize);
        area.Reserve(k.table, k.tableSize);
    }

    // tables[set][slot]; the signature fixes the set-1 tables of slots 0 to 3.
    uint32_t tables[2][kSlots] = {};
    // The signature's first 16 bytes are read as four big-endian table addresses.
    for (int slot = 0; slot < 4; ++slot)
        tables[0][slot] = LoadBE32(S.Signature.data() + 4 * slot);
    area.Reserve(tables[0][0], S.Eng1StringTableSize);
    area.Reserve(tables[0][2], S.Eng1StringTableSize);
    tables[1][kEnglishSlot] = S.Eng2StringTable;
    tables[1][kRussianSlot] = S.Rus2StringTable;
    const uint32_t tableSize[2] = {S.Eng1StringTableSize, S.Eng2StringTableSize};
    const uint32_t afterTables = S.Rus1StringTable + S.Rus1StringTableSize;
    for (int set = 0; set < 2; ++set) {
        for (int slot = 0; slot < kSlots; ++slot) {
            // Zero marks a table that has no address yet.
            if (tables[set][slot] != 0)
                continue;
            const auto at = area.Take(tableSize[set], afterTables);
            if (!at)
                throw std::logic_error("fixture: no room for a language table");
            tables[set][slot] = *at;
        }
    }

    // The kept texts fill their blocks exactly, one text per table entry.
    std::vector<uint32_t> keptTexts[4];
    for (int k = 0; k < 4; ++k) {
        const uint32_t entries = kept[k].tableSize / 4;
        keptTexts[k] =
            WriteTexts(image, kept[k].strings, kept[k].stringsSize, entries, kept[k].tag);
        // WriteTexts lowers the count when space is short; that is not accepted here, where each
        // entry needs a text of its own.
        if (keptTexts[k].size() != entries)
            throw std::logic_error("fixture: a kept block is too small for its texts");
        WriteTable(image, kept[k].table, kept[k].tableSize, keptTexts[k]);
    }

    // The other languages' texts go where they fit; a language without room shares English.
    const uint32_t blockSize[2] = {S.Eng1StringsSize, S.Eng2StringsSize};
    const uint32_t blockFrom[2] = {S.PackStart, S.Eng2Strings};
    // Both sets draw on the same gaps, so the second set, handled first, gets first choice of
    // them.
    for (int set = 1; set >= 0; --set) {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (slot == kEnglishSlot || slot == kRussianSlot)
                continue;
            const std::string tag = "L" + std::to_string(slot) + std::to_string(set + 1) + "-";
            std::vector<uint32_t> texts = keptTexts[set == 0 ? 0 : 2];
            // At least 64 bytes are asked of a leftover gap: with this tag a text needs 8, so 8
            // texts or more fit, and the table repeats them as needed.
            if (auto block = area.TakeUpTo(blockSize[set], blockFrom[set], 64)) {
                texts = WriteTexts(image, block->first, block->second, tableSize[set] / 4, tag);
            }
            WriteTable(image, tables[set][slot], tableSize[set], texts);
        }
    }

    // One row of ten addresses per set: set 1, slot 3 is entry 13, at byte 52.
    for (int set = 0; set < 2; ++set)
        for (int slot = 0; slot < kSlots; ++slot)
            StoreBE32(image.data() + S.MainLangTable + 4 * (kSlots * set + slot),
                      tables[set][slot]);

    WriteIconTable(image, S);
    return image;
}

// A bad pointer yields a placeholder text instead of an exception, so result `j` still belongs to
// entry `j`.
std::vector<std::string> TextsOfTable(const std::vector<uint8_t>& image, uint32_t tableAddr,
                                      uint32_t tableSize) {
    std::vector<std::string> texts;
    texts.reserve(tableSize / 4);
    for (uint32_t j = 0; j < tableSize / 4; ++j) {
        const std::size_t entry = std::size_t{tableAddr} + 4 * j;
        if (entry + 4 > image.size()) {
            texts.emplace_back("<entry past the end>");
            continue;
        }
        const uint32_t p = LoadBE32(image.data() + entry);
        if (p >= image.size()) {
            texts.emplace_back("<text past the end>");
            continue;
        }
        const auto* begin = reinterpret_cast<const char*>(image.data() + p);
        const auto* end = reinterpret_cast<const char*>(image.data() + image.size());
        // A text without a NUL ends at the end of the image.
        texts.emplace_back(begin, std::find(begin, end, '\0'));
    }
    return texts;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that did not open gets size 0, so file_size isn't called for it and the stream check
    // below reports the failure.
    std::vector<uint8_t> bytes(in ? static_cast<std::size_t>(std::filesystem::file_size(path)) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check after it also catches writes that fail only at that
    // point.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kalvoro::testing
