#pragma once
// What a patch would change, edit by edit, without touching the file (the dry run).

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/uOffsets.h"
#include "patch/IconParams.h"

namespace kalvoro {

// One edit: the bytes first..last (inclusive) that it writes, and what it is.
struct TPlannedEdit {
    uint64_t first = 0;
    uint64_t last = 0;
    std::string what;
};

// The edits of the language patch in the order it makes them. S must have its derived fields.
std::vector<TPlannedEdit> PlanLanguagePatch(const TOffsetsStruct& S, const TIconParams& P);

// The edits of the upper-memory patch in the order it makes them; the first one is the new
// file size, given as the range of the whole file.
std::vector<TPlannedEdit> PlanUpperPatch(const TOffsetsStruct& S, const TIconParams& P);

}  // namespace kalvoro
