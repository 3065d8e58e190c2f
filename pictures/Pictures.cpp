/*
 * Works on the pictures themselves: tells which icon slots hold one, converts between 8-bit RGB
 * and the 16-bit form in the file, and reads and writes slots. On the way in a picture passes
 * through EncodeRgb565 and WriteSlotPicture, on the way out through ReadSlotPicture and
 * DecodeRgb565. ImportPictures checks every slot before it writes the first one.
 * ImportPicturesIntoFile runs it on a copy in memory within one commit, so a refusal there leaves
 * the file as it was.
 */
#include "pictures/Pictures.h"

#include "patch/IconParams.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/ShownName.h"
#include "file/Commit.h"
#include "file/Stream.h"
#include "firmware/Identify.h"
#include "patch/Actions.h"
#include "patch/Patched.h"
#include "patch/Patches.h"

namespace kalvoro {

bool IsPictureSlot(const IconTableEntry& entry, int64_t streamSize) {
    // The sign is tested before the cast, because a negative size would become a huge unsigned one
    // and let the entry pass. Data that ends exactly at the end of the stream still fits.
    return Is16BitPicture(entry) && streamSize >= 0 &&
           entry.DataEnd() <= static_cast<uint64_t>(streamSize);
}

std::vector<int> PictureSlots(const TIconTable& table, int64_t streamSize) {
    std::vector<int> slots;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (IsPictureSlot(table[i], streamSize))
            slots.push_back(static_cast<int>(i) + 1);
    }
    return slots;
}

TSlotStatus SlotStatus(const TIconTable& table, int64_t fileSize, const TOffsetsStruct& S,
                       int slot) {
    // Guards the index below. The empty status is also the answer for a slot that does hold a
    // picture, so callers who need to tell the two apart must check the number themselves.
    if (slot < 1 || slot > IconTableEntries)
        return {};
    const IconTableEntry& entry = table[std::size_t(slot - 1)];
    if (IsPictureSlot(entry, fileSize))
        return {};
    // The format is right, yet IsPictureSlot refused the entry, so what is wrong is where its data
    // ends.
    if (Is16BitPicture(entry))
        return {TNoPicture::PastEnd};
    // Slot 1 speaks for the whole table: unless it is a 16-bit picture within the patched region,
    // the file counts as not patched, whichever slot was asked about.
    const IconTableEntry& first = table[0];
    if (!Is16BitPicture(first) || !PointsIntoPatchedRegion(first, S))
        return {TNoPicture::NotPatched};
    // FreeSpaceEnd is the last address inside the area and DataEnd is one past the data, hence the
    // + 1. It is added in 64 bits so that it cannot wrap.
    const bool languages = first.DataAddr >= S.FreeSpaceStart &&
                           first.DataEnd() <= uint64_t{S.FreeSpaceEnd} + 1;
    // Only sizes up to MaxIconParam go on to MakeIconParams. A slot above room is reported as
    // NoRoom, together with the room and slot 1's size, so that the message can give the numbers.
    if (languages && first.Width <= MaxIconParam && first.Height <= MaxIconParam) {
        const int room =
            LanguagePatchWrittenCount(S, MakeIconParams(first.Width, first.Height));
        if (slot > room)
            return {TNoPicture::NoRoom, room, first.Width, first.Height};
    }
    return {TNoPicture::OtherIcon};
}

TPictureFirmware ResolvePictureFirmware(const TPath& path, int named) {
    if (named >= 0)
        return {named, TVersionSource::Named};
    // One call gives both answers tried below; PatchedAs matters only when Index found nothing.
    const TIdentification found = Identify(path);
    if (found.Index >= 0)
        return {found.Index, TVersionSource::Signature};
    if (found.PatchedAs >= 0)
        return {found.PatchedAs, TVersionSource::IconTable};
    return {};
}

TPictureFirmware ResolvePictureFirmware(TStream& stream, int named) {
    if (named >= 0)
        return {named, TVersionSource::Named};
    // The icon table is tried only when this search of the stream gives nothing.
    if (const int found = AnalyzeStream(stream); found >= 0)
        return {found, TVersionSource::Signature};
    if (const int recognized = RecognizeByIconTable(stream); recognized >= 0)
        return {recognized, TVersionSource::IconTable};
    return {};
}

uint16_t ToRgb565(uint8_t r, uint8_t g, uint8_t b) {
    // Adding 127, just under half of 255, rounds to the nearest level. For r = 5 the sum is 155 +
    // 127 = 282, and 282 / 255 gives level 1, where plain division would give 0.
    const unsigned r5 = (r * 31u + 127) / 255;
    const unsigned g6 = (g * 63u + 127) / 255;
    const unsigned b5 = (b * 31u + 127) / 255;
    return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

std::array<uint8_t, 3> FromRgb565(uint16_t value) {
    // The top bits are repeated in the low ones so that the range reaches both ends: level 31
    // gives 248 | 7 = 255, where a bare shift would stop at 248.
    const unsigned r5 = value >> 11, g6 = (value >> 5) & 0x3F, b5 = value & 0x1F;
    return {static_cast<uint8_t>((r5 << 3) | (r5 >> 2)),
            static_cast<uint8_t>((g6 << 2) | (g6 >> 4)),
            static_cast<uint8_t>((b5 << 3) | (b5 >> 2))};
}

namespace {

// The 8-bit values of one channel's levels, as FromRgb565 shows them.
template <int Bits>
constexpr std::array<float, (1 << Bits)> Levels() {
    std::array<float, (1 << Bits)> levels{};
    // The same bit repetition as in FromRgb565: the right shift is 2 for 5 bits and 4 for 6. The
    // two must stay alike, or dithering would measure its errors against colours that are not
    // shown.
    for (int q = 0; q < (1 << Bits); ++q)
        levels[std::size_t(q)] = float((q << (8 - Bits)) | (q >> (2 * Bits - 8)));
    return levels;
}
// For each whole value from 0 to 255, the highest level at or below it. The levels are whole
// numbers, so the level below any v depends only on v's whole part: one look-up per pixel and
// channel instead of a search (the window dithers every slot it shows).
template <int Bits>
constexpr std::array<uint8_t, 256> LevelsBelow() {
    constexpr auto levels = Levels<Bits>();
    std::array<uint8_t, 256> below{};
    // k never has to go back because v only rises. The 5-bit levels start 0, 8, 16, so v from 0 to
    // 7 gives 0 and v = 8 gives 1.
    for (int v = 0, k = 0; v < 256; ++v) {
        while (k + 1 < (1 << Bits) && levels[std::size_t(k + 1)] <= float(v))
            ++k;
        below[std::size_t(v)] = static_cast<uint8_t>(k);
    }
    return below;
}

// The tables for one channel width, so that Between and Pick are written once for both 5 bits (red
// and blue) and 6 bits (green).
template <int Bits>
struct TChannel {
    static constexpr std::size_t N = std::size_t(1) << Bits;
    std::array<float, N> Levels;
    std::array<uint8_t, 256> Below;
};
// Worked out at compile time, so nothing has to be set up before the first use.
constexpr TChannel<5> kChannel5{Levels<5>(), LevelsBelow<5>()};
constexpr TChannel<6> kChannel6{Levels<6>(), LevelsBelow<6>()};

// The level below or at v, and how far v lies towards the next one (0 when v is a level).
template <int Bits>
std::pair<unsigned, float> Between(const TChannel<Bits>& channel, float v) {
    constexpr std::size_t N = TChannel<Bits>::N;
    // NaN fails every ordered comparison, so the negated form catches it here, before the cast to
    // an index, which would be undefined for it.
    if (!(v < 255.0f))  // the top level, or no number at all
        return {unsigned(N - 1), 0.0f};
    const unsigned k = channel.Below[static_cast<std::size_t>(std::max(v, 0.0f))];
    // Level k + 1 is read below, so the top level must not get that far.
    if (k + 1 >= N)
        return {unsigned(N - 1), 0.0f};
    // With 5 bits and v = 10, k is 1, its neighbours are 8 and 16, and the fraction is 2 / 8 =
    // 0.25.
    return {k, (v - channel.Levels[k]) / (channel.Levels[k + 1] - channel.Levels[k])};
}

// The level chosen for v when a pixel goes up at fractions above threshold, and the error left.
template <int Bits>
std::pair<unsigned, float> Pick(const TChannel<Bits>& channel, float v, float threshold) {
    const auto& levels = channel.Levels;
    // Errors carried over can push v below 0 or above 255. Clamping bounds the error passed on,
    // which could otherwise build up across a very bright or dark area.
    v = std::clamp(v, 0.0f, 255.0f);
    auto [k, fraction] = Between(channel, v);
    // k cannot pass the top level: there the fraction is 0, and the thresholds used in this code
    // are all above 0. With 5 bits, v = 13 and threshold 0.5, the fraction 0.625 moves k from 1 to
    // 2, and the error left is 13 - 16 = -3.
    if (fraction > threshold)
        ++k;
    return {k, v - levels[k]};
}

// The classic 8 x 8 Bayer matrix.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

void Store(std::vector<uint8_t>& bytes, std::size_t pixel, uint16_t v) {
    bytes[2 * pixel] = static_cast<uint8_t>(v & 0xFF);  // low byte first
    bytes[2 * pixel + 1] = static_cast<uint8_t>(v >> 8);
}

// Nothing is masked here, so r5 and b5 must be at most 31 and g6 at most 63; a larger level would
// spill into the channel beside it.
uint16_t Pack(unsigned r5, unsigned g6, unsigned b5) {
    return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

// Floyd-Steinberg on rows that run left to right and right to left in turn, so that the error
// does not pile up on one side. The error of each channel is kept against the level shown.
void DiffuseErrors(const TPicture& picture, std::vector<uint8_t>& bytes) {
    const int w = picture.Width;
    // Errors for this row and the next, with one spare pixel at either end.
    std::vector<float> here(std::size_t(w + 2) * 3), next(here.size());
    for (int y = 0; y < picture.Height; ++y) {
        // After the swap at the end of a row this buffer still holds the errors of the row just
        // finished, which must not be counted again.
        std::fill(next.begin(), next.end(), 0.0f);
        // Even rows run to the right and odd ones to the left. step mirrors the error pattern with
        // them, so side(1) is always the neighbour handled next.
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            const std::size_t pixel = std::size_t(y) * std::size_t(w) + std::size_t(x);
            unsigned q[3];
            for (int c = 0; c < 3; ++c) {
                // The + 1 skips the spare pixel on the left. Thanks to the spare ones, the first
                // and last pixel of a row can pass errors outwards without an edge test; what
                // lands there is never used for a pixel.
                const std::size_t at = std::size_t(x + 1) * 3 + std::size_t(c);
                const float v = picture.Rgb[pixel * 3 + std::size_t(c)] + here[at];
                // Green, channel 1, has 6 bits and the others 5. A threshold of 0.5 picks the
                // nearer level.
                const auto [level, error] =
                    c == 1 ? Pick(kChannel6, v, 0.5f) : Pick(kChannel5, v, 0.5f);
                q[c] = level;
                const auto side = [&](int dx) {
                    return std::size_t(x + 1 + dx * step) * 3 + std::size_t(c);
                };
                // The four shares, 7, 3, 5 and 1 sixteenths, add up to the whole error. The first
                // goes to the next pixel of this row, the others to the row below: behind,
                // straight under and ahead.
                here[side(1)] += error * (7.0f / 16);
                next[side(-1)] += error * (3.0f / 16);
                next[side(0)] += error * (5.0f / 16);
                next[side(1)] += error * (1.0f / 16);
            }
            Store(bytes, pixel, Pack(q[0], q[1], q[2]));
        }
        // What was gathered for the row below becomes the current row, and the old buffer is used
        // again instead of a new one.
        std::swap(here, next);
    }
}

}  // namespace

std::vector<uint8_t> EncodeRgb565(const TPicture& picture, TDither dither) {
    const std::size_t pixels = std::size_t(picture.Width) * std::size_t(picture.Height);
    // Negative sides need a test of their own, because the unsigned product of two of them can
    // look valid: -1 by -1 gives 1.
    if (picture.Width < 0 || picture.Height < 0 || picture.Rgb.size() != pixels * 3)
        throw std::invalid_argument("EncodeRgb565: the pixels do not match the picture's size");
    std::vector<uint8_t> bytes(pixels * 2);
    // Here each pixel depends on the ones before it, so the picture is handled as a whole; the
    // other two ways treat each pixel alone.
    if (dither == TDither::FloydSteinberg) {
        DiffuseErrors(picture, bytes);
        return bytes;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        const uint8_t* rgb = picture.Rgb.data() + 3 * i;
        if (dither == TDither::None) {
            Store(bytes, i, ToRgb565(rgb[0], rgb[1], rgb[2]));
            continue;
        }
        // A width of 0 never reaches this division, since pixels is then 0 and the loop does not
        // run.
        const std::size_t x = i % std::size_t(picture.Width), y = i / std::size_t(picture.Width);
        // The thresholds run from 0.5 / 64 to 63.5 / 64, so a value that is exactly a level is
        // never raised. A fraction of 0.25 goes up where the matrix holds 0 to 15, which is 16 of
        // its 64 cells, a quarter of the pixels.
        const float threshold = (kBayer[y % 8][x % 8] + 0.5f) / 64;
        Store(bytes, i,
              Pack(Pick(kChannel5, rgb[0], threshold).first, Pick(kChannel6, rgb[1], threshold).first,
                   Pick(kChannel5, rgb[2], threshold).first));
    }
    return bytes;
}

TPicture DecodeRgb565(std::span<const uint8_t> bytes, int width, int height) {
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (width < 0 || height < 0 || bytes.size() != pixels * 2)
        throw std::invalid_argument("DecodeRgb565: the bytes do not match the picture's size");
    TPicture picture{width, height, std::vector<uint8_t>(pixels * 3)};
    for (std::size_t i = 0; i < pixels; ++i) {
        // The low byte comes first, matching Store.
        const auto rgb = FromRgb565(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        std::copy(rgb.begin(), rgb.end(), picture.Rgb.begin() + static_cast<std::ptrdiff_t>(3 * i));
    }
    return picture;
}

TPicture AsWritten(const TPicture& picture, TDither dither) {
    // Encoding and decoding again gives the colours the slot will really show, with rounding and
    // dithering in them.
    return DecodeRgb565(EncodeRgb565(picture, dither), picture.Width, picture.Height);
}

TPicture BuiltInPicture(int width, int height) {
    const TPicture own = DecodeRgb565(IconImage, IconImageWidth, IconImageHeight);
    if (width == IconImageWidth && height == IconImageHeight)
        return own;
    // The picture becomes a centred square as wide as the shorter side, and the rest stays black.
    // For 240 by 320, side is 240, left is 0 and top is 40.
    const int side = std::max(1, std::min(width, height));  // IconImage is square
    const int left = (width - side) / 2, top = (height - side) / 2;
    TPicture picture{width, height, std::vector<uint8_t>(std::size_t(width) * height * 3, 0)};
    for (int y = 0; y < side; ++y) {
        // Source pixels are picked by whole-number division, without blending. As y is at most
        // side - 1, sy stays below IconImageHeight, and sx is bounded in the same way.
        const int sy = y * IconImageHeight / side;
        for (int x = 0; x < side; ++x) {
            const int sx = x * IconImageWidth / side;
            std::copy_n(&own.Rgb[(std::size_t(sy) * IconImageWidth + std::size_t(sx)) * 3], 3,
                        &picture.Rgb[(std::size_t(y + top) * std::size_t(width) +
                                      std::size_t(x + left)) *
                                     3]);
        }
    }
    return picture;
}

TPicture ReadSlotPicture(TStream& stream, const IconTableEntry& entry) {
    TPositionGuard guard(stream);
    // DecodeRgb565 throws unless DataSize is Width * Height * 2. Callers test the entry with
    // IsPictureSlot first, which also keeps the read within the stream.
    std::vector<uint8_t> bytes(entry.DataSize);
    stream.Seek(entry.DataAddr);
    stream.ReadBuffer(bytes.data(), bytes.size());
    return DecodeRgb565(bytes, entry.Width, entry.Height);
}

void WriteSlotPicture(TStream& stream, const IconTableEntry& entry, const TPicture& picture,
                      TDither dither) {
    // The number of bytes written comes from the picture, not from the entry, so a larger one
    // would run over whatever follows the slot's data. Checking and encoding come before the seek,
    // so when either throws, nothing has been written.
    if (picture.Width != entry.Width || picture.Height != entry.Height)
        throw std::invalid_argument("WriteSlotPicture: the picture is not the slot's size");
    const std::vector<uint8_t> bytes = EncodeRgb565(picture, dither);
    TPositionGuard guard(stream);
    stream.Seek(entry.DataAddr);
    stream.Write(bytes.data(), bytes.size());
}

std::optional<std::vector<int>> ParseSlotList(std::string_view text, std::string* why) {
    auto fail = [why](std::string message) -> std::optional<std::vector<int>> {
        // why may be null when the caller does not want the reason; it is left untouched on
        // success.
        if (why)
            *why = std::move(message);
        return std::nullopt;
    };
    std::vector<int> slots;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view item =
            text.substr(begin, comma == std::string_view::npos ? text.npos : comma - begin);
        const std::size_t dash = item.find('-');
        // Without a dash, dash is npos and substr takes the whole item, so a single number is both
        // first and last. For 3-5, first is 3 and last is 5.
        const auto first = ParseDecimalInRange(item.substr(0, dash), 1, IconTableEntries);
        const auto last = dash == std::string_view::npos
                              ? first
                              : ParseDecimalInRange(item.substr(dash + 1), 1, IconTableEntries);
        if (!first || !last) {
            return fail("\"" + std::string(item) +
                        "\" is not a slot number or range of slot numbers from 1 to 81");
        }
        if (*last < *first)
            return fail("the range \"" + std::string(item) + "\" runs backwards");
        for (int s = *first; s <= *last; ++s)
            slots.push_back(s);
        if (comma == std::string_view::npos)
            break;
        begin = comma + 1;
    }
    // The text may name slots in any order and more than once: 5,1-3,2 comes out as 1, 2, 3, 5.
    // ImportPictures depends on this for such a list, as it refuses a slot named twice.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

std::string FormatSlotList(std::span<const int> slots) {
    std::string text;
    for (std::size_t i = 0; i < slots.size();) {
        std::size_t j = i;
        // Stretches j to the end of a run of consecutive numbers. The slots should be sorted, as
        // ParseSlotList returns them: 1, 2, 3, 5 becomes 1-3,5, and a run of only two is a range
        // as well, 7-8.
        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1)
            ++j;
        if (!text.empty())
            text += ",";
        text += std::to_string(slots[i]);
        if (j > i)
            text += "-" + std::to_string(slots[j]);
        i = j + 1;
    }
    return text;
}

std::string SlotLabel(int slot) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", slot);
    return buffer;
}

TSha256Digest ContentsDigest(const TMemoryStream& copy) {
    // Both the digest kept by ReadPictureFile and the one compared in ImportPicturesIntoFile come
    // from here, so they cover the same bytes in the same way.
    return Sha256(std::span(copy.Data(), static_cast<std::size_t>(copy.Size())));
}

EFileChangedSinceRead::EFileChangedSinceRead(const std::string& file)
    : EKalvoroError(Msg("Pictures",
                        QT_TRANSLATE_NOOP("Pictures", "The file \"%1\" was changed by another "
                                                      "program since it was read; nothing was "
                                                      "written"),
                        file)) {}

EPictureTableChanged::EPictureTableChanged()
    : EKalvoroError(Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "The icon table is not the "
                                                                  "one the pictures were "
                                                                  "prepared for"))) {}

TImportProblem ImportRangeProblem(int firstSlot, std::size_t imageCount) {
    if (firstSlot < 1 || firstSlot > IconTableEntries)
        return TImportProblem::BadFirstSlot;
    // firstSlot is from 1 to 81 by now, so the difference is never negative and the cast keeps its
    // value. From slot 1 all 81 fit, from slot 81 just one.
    if (imageCount > std::size_t(IconTableEntries - firstSlot + 1))
        return TImportProblem::TooManyImages;
    return TImportProblem::None;
}

TImportPlan PlanPictureImport(TStream& stream, uint32_t tableAddr, int firstSlot,
                              std::size_t imageCount) {
    // The other overload asks this again, but by then the table has been read; asking here spares
    // that for a range that cannot work.
    if (const TImportProblem problem = ImportRangeProblem(firstSlot, imageCount);
        problem != TImportProblem::None)
        return {problem, {}, {}};
    return PlanPictureImport(ReadIconTable(stream, tableAddr), stream.Size(), firstSlot,
                             imageCount);
}

TImportPlan PlanPictureImport(const TIconTable& table, int64_t size, int firstSlot,
                              std::size_t imageCount) {
    TImportPlan plan;
    plan.Problem = ImportRangeProblem(firstSlot, imageCount);
    if (plan.Problem != TImportProblem::None)
        return plan;
    for (std::size_t i = 0; i < imageCount; ++i) {
        // The range check has held imageCount to 81 at most, so neither the cast nor the sum can
        // overflow, and slot - 1 stays within the table.
        const int slot = firstSlot + static_cast<int>(i);
        const IconTableEntry& entry = table[std::size_t(slot - 1)];
        if (IsPictureSlot(entry, size))
            plan.Slots.push_back({slot, entry});
        else
            plan.BadSlots.push_back(slot);
    }
    // A single bad slot empties the plan, so Slots has either one entry for each picture or none.
    if (!plan.BadSlots.empty()) {
        plan.Problem = TImportProblem::NotPictures;
        plan.Slots.clear();
    }
    return plan;
}

void ImportPictures(TStream& stream, uint32_t tableAddr, std::span<const int> slots,
                    std::span<const TPicture> pictures, TDither dither) {
    if (slots.size() != pictures.size())
        throw std::invalid_argument("ImportPictures: one slot is needed for each picture");
    // Sorting puts equal numbers side by side. It is done on a copy because slots[i] belongs to
    // pictures[i] and that order must not change.
    std::vector<int> sorted(slots.begin(), slots.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        throw std::invalid_argument("ImportPictures: a slot is named twice");

    // The table is read afresh from this stream, so the pictures are measured against what is
    // there now and not against what the caller saw earlier.
    const TIconTable table = ReadIconTable(stream, tableAddr);
    const int64_t size = stream.Size();
    std::vector<IconTableEntry> entries;
    // This loop only checks and gathers entries; writing waits for the loop after it. With both in
    // one, a bad third slot would leave the first two already overwritten in the stream.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] < 1 || slots[i] > IconTableEntries)
            throw EPictureTableChanged();
        const IconTableEntry& entry = table[std::size_t(slots[i] - 1)];
        if (!IsPictureSlot(entry, size) || pictures[i].Width != entry.Width ||
            pictures[i].Height != entry.Height)
            throw EPictureTableChanged();
        entries.push_back(entry);
    }
    for (std::size_t i = 0; i < pictures.size(); ++i)
        WriteSlotPicture(stream, entries[i], pictures[i], dither);
}

TCommitResult ImportPicturesIntoFile(const TPath& path, uint32_t tableAddr,
                                     std::span<const int> slots,
                                     std::span<const TPicture> pictures, TDither dither,
                                     const TCommitOptions& options,
                                     const std::optional<TSha256Digest>& unchanged) {
    TReadAsOriginal read;
    TCommitOptions commit = options;
    // read ties two steps together: it is handed over here, before the edit, and passed on with
    // the copy inside it, before any picture is written.
    LookAtBackupsOf(commit, &read);
    return EditFileAtomically(
        path,
        [&](TMemoryStream& copy) {
            ReadAsOriginal(read, copy);
            // Under the commit's exclusive open: no other writer can come between this check and
            // the replacement. A table that no longer takes the pictures says so first.
            const bool changed = unchanged && ContentsDigest(copy) != *unchanged;
            // The digest has to be taken before this call, which changes copy. The throw for a
            // changed file can wait until after it, since only the copy has been written to.
            // Without a digest in unchanged, that check is left out.
            ImportPictures(copy, tableAddr, slots, pictures, dither);
            if (changed)
                throw EFileChangedSinceRead(path.String());
        },
        commit);
}

}  // namespace kalvoro
