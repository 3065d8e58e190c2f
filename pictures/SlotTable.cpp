#include "pictures/SlotTable.h"

#include "patch/IconParams.h"
#include "patch/Patches.h"

namespace kalvoro {

bool IsPictureSlot(const IconTableEntry& entry, int64_t streamSize) {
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
    if (slot < 1 || slot > IconTableEntries)
        return {};
    const IconTableEntry& entry = table[std::size_t(slot - 1)];
    if (IsPictureSlot(entry, fileSize))
        return {};
    if (Is16BitPicture(entry))
        return {TNoPicture::PastEnd};
    const IconTableEntry& first = table[0];
    if (!Is16BitPicture(first) || !PointsIntoPatchedRegion(first, S))
        return {TNoPicture::NotPatched};
    const bool languages =
        first.DataAddr >= S.FreeSpaceStart && first.DataEnd() <= uint64_t{S.FreeSpaceEnd} + 1;
    if (languages && first.Width <= MaxIconParam && first.Height <= MaxIconParam) {
        const int room = LanguagePatchWrittenCount(S, MakeIconParams(first.Width, first.Height));
        if (slot > room)
            return {TNoPicture::NoRoom, room, first.Width, first.Height};
    }
    return {TNoPicture::OtherIcon};
}

}  // namespace kalvoro
