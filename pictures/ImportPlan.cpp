/*
 * Matches a run of consecutive slots to a number of pictures and refuses the whole run when even
 * one slot cannot take its picture. The range check comes first, so the table is indexed only with
 * slots from 1 to 81.
 */
#include "pictures/ImportPlan.h"

#include "pictures/SlotTable.h"

namespace kalvoro {

TImportProblem ImportRangeProblem(int firstSlot, std::size_t imageCount) {
    if (firstSlot < 1 || firstSlot > IconTableEntries)
        return TImportProblem::BadFirstSlot;
    // Counts firstSlot itself: from slot 80 there is room for two pictures, 80 and 81, so three
    // are too many.
    if (imageCount > std::size_t(IconTableEntries - firstSlot + 1))
        return TImportProblem::TooManyImages;
    return TImportProblem::None;
}

TImportPlan PlanPictureImport(TStream& stream, uint32_t tableAddr, int firstSlot,
                              std::size_t imageCount) {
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
        const int slot = firstSlot + static_cast<int>(i);
        const IconTableEntry& entry = table[std::size_t(slot - 1)];
        if (IsPictureSlot(entry, size))
            plan.Slots.push_back({slot, entry});
        else
            plan.BadSlots.push_back(slot);
    }
    // The loop goes on past a bad slot so that the caller can name them all; the good ones are
    // then dropped, so no partial plan gets out.
    if (!plan.BadSlots.empty()) {
        plan.Problem = TImportProblem::NotPictures;
        plan.Slots.clear();
    }
    return plan;
}

}  // namespace kalvoro
