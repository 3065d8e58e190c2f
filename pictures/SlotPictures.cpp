#include "pictures/SlotPictures.h"

#include <algorithm>
#include <stdexcept>

#include "patch/Actions.h"
#include "patch/Patched.h"
#include "pictures/SlotTable.h"

namespace kalvoro {

TPicture BuiltInPicture(int width, int height) {
    const TPicture own = DecodeRgb565(IconImage, IconImageWidth, IconImageHeight);
    if (width == IconImageWidth && height == IconImageHeight)
        return own;
    const int side = std::max(1, std::min(width, height));  // IconImage is square
    const int left = (width - side) / 2, top = (height - side) / 2;
    TPicture picture{width, height, std::vector<uint8_t>(std::size_t(width) * height * 3, 0)};
    for (int y = 0; y < side; ++y) {
        const int sy = y * IconImageHeight / side;
        for (int x = 0; x < side; ++x) {
            const int sx = x * IconImageWidth / side;
            std::copy_n(
                &own.Rgb[(std::size_t(sy) * IconImageWidth + std::size_t(sx)) * 3], 3,
                &picture
                     .Rgb[(std::size_t(y + top) * std::size_t(width) + std::size_t(x + left)) * 3]);
        }
    }
    return picture;
}

TPicture ReadSlotPicture(TStream& stream, const IconTableEntry& entry) {
    TPositionGuard guard(stream);
    std::vector<uint8_t> bytes(entry.DataSize);
    stream.Seek(entry.DataAddr);
    stream.ReadBuffer(bytes.data(), bytes.size());
    return DecodeRgb565(bytes, entry.Width, entry.Height);
}

void WriteSlotPicture(TStream& stream, const IconTableEntry& entry, const TPicture& picture,
                      TDither dither) {
    if (picture.Width != entry.Width || picture.Height != entry.Height)
        throw std::invalid_argument("WriteSlotPicture: the picture is not the slot's size");
    const std::vector<uint8_t> bytes = EncodeRgb565(picture, dither);
    TPositionGuard guard(stream);
    stream.Seek(entry.DataAddr);
    stream.Write(bytes.data(), bytes.size());
}

TSha256Digest ContentsDigest(const TMemoryStream& copy) {
    return Sha256(std::span(copy.Data(), static_cast<std::size_t>(copy.Size())));
}

EFileChangedSinceRead::EFileChangedSinceRead(const std::string& file)
    : EKalvoroError(Msg("Pictures",
                        QT_TRANSLATE_NOOP("Pictures",
                                          "The file \"%1\" was changed by another "
                                          "program since it was read; nothing was "
                                          "written"),
                        file)) {}

EPictureTableChanged::EPictureTableChanged()
    : EKalvoroError(Msg("Pictures", QT_TRANSLATE_NOOP("Pictures",
                                                      "The icon table is not the "
                                                      "one the pictures were "
                                                      "prepared for"))) {}

void ImportPictures(TStream& stream, uint32_t tableAddr, std::span<const int> slots,
                    std::span<const TPicture> pictures, TDither dither) {
    if (slots.size() != pictures.size())
        throw std::invalid_argument("ImportPictures: one slot is needed for each picture");
    std::vector<int> sorted(slots.begin(), slots.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        throw std::invalid_argument("ImportPictures: a slot is named twice");

    const TIconTable table = ReadIconTable(stream, tableAddr);
    const int64_t size = stream.Size();
    std::vector<IconTableEntry> entries;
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
                                     std::span<const int> slots, std::span<const TPicture> pictures,
                                     TDither dither, const TCommitOptions& options,
                                     const std::optional<TSha256Digest>& unchanged) {
    TReadAsOriginal read;
    TCommitOptions commit = options;
    LookAtBackupsOf(commit, &read);
    return EditFileAtomically(
        path,
        [&](TMemoryStream& copy) {
            ReadAsOriginal(read, copy);
            // Under the commit's exclusive open: no other writer can come between this check and
            // the replacement. A table that no longer takes the pictures says so first.
            const bool changed = unchanged && ContentsDigest(copy) != *unchanged;
            ImportPictures(copy, tableAddr, slots, pictures, dither);
            if (changed)
                throw EFileChangedSinceRead(path.String());
        },
        commit);
}

}  // namespace kalvoro
