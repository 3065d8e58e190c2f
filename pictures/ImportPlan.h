#pragma once
// Which slot each picture of an import goes to, and why an import cannot be made.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file/Stream.h"
#include "patch/Patched.h"
#include "patch/uImage.h"

namespace kalvoro {

// Which slot each of imageCount pictures goes to, from firstSlot on.
struct TImportSlot {
    int Slot = 0;  // 1..81
    IconTableEntry Entry;
};

enum class TImportProblem {
    None,
    BadFirstSlot,   // firstSlot outside 1..81
    TooManyImages,  // more pictures than slots from firstSlot to 81
    NotPictures,    // some target slots are not writable 16-bit pictures (BadSlots)
};

struct TImportPlan {
    TImportProblem Problem = TImportProblem::None;
    std::vector<TImportSlot> Slots;  // one per picture when Problem is None
    std::vector<int> BadSlots;       // the target slots that are not pictures
};

// The problem of putting imageCount pictures into the slots from firstSlot on, before any
// table is read: None, BadFirstSlot or TooManyImages.
TImportProblem ImportRangeProblem(int firstSlot, std::size_t imageCount);

// The slots from firstSlot + 0 .. firstSlot + imageCount - 1 on the table at tableAddr.
// The range is checked before the stream is read.
TImportPlan PlanPictureImport(TStream& stream, uint32_t tableAddr, int firstSlot,
                              std::size_t imageCount);
// The same on a table already read from a stream of streamSize bytes.
TImportPlan PlanPictureImport(const TIconTable& table, int64_t streamSize, int firstSlot,
                              std::size_t imageCount);

}  // namespace kalvoro
