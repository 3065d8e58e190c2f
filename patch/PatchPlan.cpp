/*
 * Describes both patches as lists of byte ranges with a text for each, computed from the layout
 * and the picture parameters without a stream. Entries are appended through Add in the order of
 * the calls, and both plans end with AddPicturesAndEntries, given a different base address and
 * count. A change to what a patch writes has to be repeated here, or the list no longer matches
 * the file.
 */
#include "patch/PatchPlan.h"

#include "texts/Messages.h"

#include <cstdio>

#include "patch/Patches.h"
#include "patch/uImage.h"

namespace kalvoro {

namespace {

// The first..last range of `size` bytes from `start`; empty sizes are not planned.
void Add(std::vector<TPlannedEdit>& plan, uint64_t start, uint64_t size, std::string what) {
    // The last byte is inclusive: 0x10 bytes from 0x100 give 0x100..0x10F. A size of zero would
    // put the end before the start, and wrap it at start 0.
    if (size == 0)
        return;
    plan.push_back({start, start + size - 1, std::move(what)});
}

void AddTextBlock(std::vector<TPlannedEdit>& plan, const char* name, uint32_t src, uint32_t size,
                  uint32_t dest) {
    Add(plan, dest, size,
        std::string(name) + " text block moved from " + msg::Hex(src) + " (" +
            std::to_string(size) + " bytes)");
}

// textSrc and textDest must belong to the text block this table points into. Their unsigned
// difference wraps and the cast makes it readable: from 0x2000 to 0x1000 it is 0xFFFFF000, shown
// as -4096.
void AddTable(std::vector<TPlannedEdit>& plan, const char* name, uint32_t src, uint32_t size,
              uint32_t dest, uint32_t textSrc, uint32_t textDest) {
    // The pointers follow their texts; the shift is shown signed, as it reads.
    const auto delta = static_cast<int32_t>(textDest - textSrc);
    Add(plan, dest, size,
        std::string(name) + " moved from " + msg::Hex(src) + " and rebased by " +
            std::to_string(delta) + " (" + std::to_string(size / 4) + " pointers)");
}

void AddPicturesAndEntries(std::vector<TPlannedEdit>& plan, const TOffsetsStruct& S,
                           const TIconParams& P, uint32_t base, int32_t count) {
    if (count <= 0)
        return;
    const auto n = static_cast<uint64_t>(count);
    const std::string size = std::to_string(P.SizeX) + "x" + std::to_string(P.SizeY);
    if (WritesPictures(P)) {
        Add(plan, base, n * IconImageSize,
            std::to_string(count) + " pictures of " + size + " written");
    }
    Add(plan, S.IconTable, n * IconTableEntry::Size,
        std::to_string(count) + " icon table entries pointed at " + msg::Hex(base) + " onward, " +
            std::to_string(P.IconBytes) + " bytes apart, " + size + " shown at " +
            std::to_string(P.CoordX) + "," + std::to_string(P.CoordY));
}

}  // namespace

std::vector<TPlannedEdit> PlanLanguagePatch(const TOffsetsStruct& S, const TIconParams& P) {
    std::vector<TPlannedEdit> plan;
    AddTextBlock(plan, "Eng1Strings", S.Eng1Strings, S.Eng1StringsSize, S.Eng1StringsDest);
    AddTextBlock(plan, "Rus1Strings", S.Rus1Strings, S.Rus1StringsSize, S.Rus1StringsDest);
    AddTextBlock(plan, "Eng2Strings", S.Eng2Strings, S.Eng2StringsSize, S.Eng2StringsDest);
    AddTextBlock(plan, "Rus2Strings", S.Rus2Strings, S.Rus2StringsSize, S.Rus2StringsDest);
    AddTable(plan, "Eng1StringTable", S.Eng1StringTable, S.Eng1StringTableSize,
             S.Eng1StringTableDest, S.Eng1Strings, S.Eng1StringsDest);
    AddTable(plan, "Rus1StringTable", S.Rus1StringTable, S.Rus1StringTableSize,
             S.Rus1StringTableDest, S.Rus1Strings, S.Rus1StringsDest);
    AddTable(plan, "Eng2StringTable", S.Eng2StringTable, S.Eng2StringTableSize,
             S.Eng2StringTableDest, S.Eng2Strings, S.Eng2StringsDest);
    AddTable(plan, "Rus2StringTable", S.Rus2StringTable, S.Rus2StringTableSize,
             S.Rus2StringTableDest, S.Rus2Strings, S.Rus2StringsDest);
    // Two sets of ten slots at 4 bytes a pointer, as WriteMainLangTable writes them.
    Add(plan, S.MainLangTable, 80,
        "language table rewritten: every slot but Russian leads to English");
    // The test also keeps the unsigned subtraction from wrapping. The count matches
    // CleanFreeSpace: 0x1000 to 0x1006 takes 6 / 4 + 1 = 2 steps, so 8 bytes are listed, ending at
    // 0x1007.
    if (S.FreeSpaceEnd >= S.FreeSpaceStart) {
        // Zeroed in 4-byte steps while the position is not past the end.
        const uint64_t steps = (S.FreeSpaceEnd - S.FreeSpaceStart) / 4 + 1;
        Add(plan, S.FreeSpaceStart, steps * 4,
            "freed region zeroed (" + std::to_string(steps * 4) + " bytes)");
    }
    AddPicturesAndEntries(plan, S, P, S.IconDataStart, LanguagePatchWrittenCount(S, P));
    return plan;
}

std::vector<TPlannedEdit> PlanUpperPatch(const TOffsetsStruct& S, const TIconParams& P) {
    std::vector<TPlannedEdit> plan;
    const uint32_t size = UpperPatchFileSize(S, P);
    // This range spans the whole new file, so later ranges can overlap it and the sizes in the
    // plan do not add up to bytes written.
    Add(plan, 0, size, "file size set to " + std::to_string(size) + " bytes (cut or extended)");
    AddPicturesAndEntries(plan, S, P, S.UpperMemStart, IconTableEntries);
    return plan;
}

}  // namespace kalvoro
