/*
 * Turns a patch method, a set of addresses and the picture's parameters into an ordered list of
 * edits, each a byte range, a description and a closure that writes it. PatchEdits builds the list
 * without touching a stream; ApplyPatch walks it once, running each closure and then reporting the
 * edit if asked. The closures hold copies of the values they need, so the list does not depend on
 * the structures it was built from. The order matters: later edits write where earlier ones have
 * already read, cleared or resized.
 */
#include "patch/Patches.h"

#include "file/Stream.h"
#include "patch/Edits.h"
#include "patch/uImage.h"
#include "texts/Messages.h"

namespace kalvoro {

namespace {

void AddTextBlocks(std::vector<TEdit>& edits, const TOffsetsStruct& S) {
    for (const TLanguageBlock& b : LanguageBlocks) {
        // The block holds pointers to members, so the same loop body picks each language's own
        // fields out of S.
        const uint32_t src = S.*b.Strings, size = S.*b.StringsSize, dest = S.*b.StringsDest;
        edits.push_back({dest, size,
                         std::string(b.Name) + "Strings text block moved from " + msg::Hex(src) +
                             " (" + std::to_string(size) + " bytes)",
                         [=](TStream& s) { MoveStrings(s, src, size, dest); }});
    }
}

void AddStringTables(std::vector<TEdit>& edits, const TOffsetsStruct& S) {
    for (const TLanguageBlock& b : LanguageBlocks) {
        const uint32_t src = S.*b.StringTable, size = S.*b.StringTableSize,
                       dest = S.*b.StringTableDest;
        // The pointers follow their texts; the shift is shown signed, as it reads.
        const uint32_t delta = S.*b.StringsDest - S.*b.Strings;
        // The unsigned difference wraps when texts move down, and adding it to a 32-bit pointer
        // wraps back to the right address. Texts moved from 0x5000 to 0x3000 give 0xFFFFE000,
        // shown as -8192.
        edits.push_back({dest, size,
                         std::string(b.Name) + "StringTable moved from " + msg::Hex(src) +
                             " and rebased by " + std::to_string(static_cast<int32_t>(delta)) +
                             " (" + std::to_string(size / 4) + " pointers)",
                         [=](TStream& s) { MoveStringTable(s, src, size, dest, delta); }});
    }
}

void AddPicturesAndEntries(std::vector<TEdit>& edits, const TOffsetsStruct& S, const TIconParams& P,
                           uint32_t base, int32_t count) {
    // A negative count becomes 0 here, so the sizes below cannot wrap to huge ranges and Report
    // leaves the edits out.
    const uint64_t n = count > 0 ? static_cast<uint64_t>(count) : 0;
    const std::string size = std::to_string(P.SizeX) + "x" + std::to_string(P.SizeY);
    if (WritesPictures(P)) {
        // The pictures lie IconImageSize bytes apart while the table entries step by
        // P.IconBytes(); the two must agree at 60x60, or the entries would miss the pictures.
        edits.push_back(
            {base, n * IconImageSize, std::to_string(count) + " pictures of " + size + " written",
             [=](TStream& s) { WriteImage(s, IconImage, base, IconImageSize, count); }});
    }
    const uint32_t table = S.IconTable;
    edits.push_back({table, n * IconTableEntry::Size,
                     std::to_string(count) + " icon table entries pointed at " + msg::Hex(base) +
                         " onward, " + std::to_string(P.IconBytes()) + " bytes apart, " + size +
                         " shown at " + std::to_string(P.CoordX) + "," + std::to_string(P.CoordY),
                     [=](TStream& s) {
                         // The entry fields are filled from single bytes, so position and size
                         // must lie in 0..255; the casts keep the low byte alone.
                         ModifyImageTable(s, table, base, static_cast<uint8_t>(P.CoordX),
                                          static_cast<uint8_t>(P.CoordY),
                                          static_cast<uint8_t>(P.SizeX),
                                          static_cast<uint8_t>(P.SizeY),
                                          static_cast<uint32_t>(P.IconBytes()), count);
                     }});
}

std::vector<TEdit> LanguageEdits(const TOffsetsStruct& S, const TIconParams& P) {
    std::vector<TEdit> edits;
    // Blocks first, then tables, each in packed order: every destination lies below the
    // sources still to be read.
    AddTextBlocks(edits, S);
    AddStringTables(edits, S);
    // The slots are given the tables' new addresses, not the ones they were moved from.
    edits.push_back(
        {S.MainLangTable, 80, "language table rewritten: every slot but Russian leads to English",
         [table = S.MainLangTable, eng1 = S.Eng1StringTableDest, rus1 = S.Rus1StringTableDest,
          eng2 = S.Eng2StringTableDest, rus2 = S.Rus2StringTableDest](TStream& s) {
             WriteMainLangTable(s, table, eng1, rus1, eng2, rus2);
         }});
    // Zeroed in 4-byte steps while the position is not past the end.
    const uint64_t zeroed = S.FreeSpaceEnd >= S.FreeSpaceStart
                                ? (uint64_t{S.FreeSpaceEnd} - S.FreeSpaceStart) / 4 * 4 + 4
                                : 0;
    const uint32_t start = S.FreeSpaceStart, end = S.FreeSpaceEnd;
    // From 0x100 to 0x10F the size is 15 / 4 * 4 + 4 = 16; with the end at 0x110 it is 20, since
    // the step starting on the end address still writes four bytes. This follows the moves, whose
    // sources may lie in the region, and precedes the pictures, which it would wipe.
    edits.push_back({start, zeroed, "freed region zeroed (" + std::to_string(zeroed) + " bytes)",
                     [=](TStream& s) { CleanFreeSpace(s, start, end); }});
    // Small pictures would fit more often than the table has entries; the rest stays zero.
    AddPicturesAndEntries(edits, S, P, S.IconDataStart, LanguagePatchWrittenCount(S, P));
    return edits;
}

std::vector<TEdit> UpperEdits(const TOffsetsStruct& S, const TIconParams& P) {
    std::vector<TEdit> edits;
    const uint32_t size = UpperPatchFileSize(S, P);
    // The size is set first, so the pictures that follow are written inside the file's final
    // bounds.
    edits.push_back({0, size,
                     "file size set to " + std::to_string(size) + " bytes (cut or extended)",
                     [=](TStream& s) { s.SetSize(static_cast<int64_t>(size)); }});
    AddPicturesAndEntries(edits, S, P, S.UpperMemStart, IconTableEntries);
    return edits;
}

}  // namespace

std::vector<TEdit> PatchEdits(TPatchMethod method, const TOffsetsStruct& S, const TIconParams& P) {
    return method == TPatchMethod::Languages ? LanguageEdits(S, P) : UpperEdits(S, P);
}

namespace {

// An edit as a dry run reports it: only when it changes something.
void Report(std::vector<TPlannedEdit>& plan, TEdit& edit) {
    // An empty edit has no last byte: First + Size - 1 would fall before First, or wrap at 0. The
    // text is moved out, so the edit's What is spent afterwards.
    if (edit.Size != 0)
        plan.push_back({edit.First, edit.First + edit.Size - 1, std::move(edit.What)});
}

}  // namespace

int32_t ApplyPatch(TStream& stream, TPatchMethod method, const TOffsetsStruct& S,
                   const TIconParams& P, std::vector<TPlannedEdit>* made) {
    // Each edit is reported after it succeeds, so if Apply throws, the failing edit is not in the
    // list.
    for (TEdit& edit : PatchEdits(method, S, P)) {
        edit.Apply(stream);
        if (made != nullptr)
            Report(*made, edit);
    }
    return PatchWrittenCount(method, S, P);
}

bool WritesPictures(const TIconParams& P) {
    return P.SizeX == IconImageWidth && P.SizeY == IconImageHeight;
}

int32_t LanguagePatchIconCount(const TOffsetsStruct& S, const TIconParams& P) {
    // Keeps the division below from a zero divisor and from a negative size turned into a huge
    // unsigned one.
    if (P.IconBytes() <= 0)
        return 0;
    const uint32_t freeBytes = FreeSpaceBytes(S);
    // The division drops the remainder: 100000 free bytes at 7200 a picture give 13, with 6400
    // bytes left over.
    return static_cast<int32_t>(freeBytes / static_cast<uint32_t>(P.IconBytes()));
}

int32_t LanguagePatchWrittenCount(const TOffsetsStruct& S, const TIconParams& P) {
    const int32_t n = LanguagePatchIconCount(S, P);
    // A quotient above the int32_t range turns negative in the cast and is treated as no pictures.
    if (n < 0)
        return 0;
    return n < IconTableEntries ? n : IconTableEntries;
}

int32_t PatchWrittenCount(TPatchMethod method, const TOffsetsStruct& S, const TIconParams& P) {
    return method == TPatchMethod::Languages ? LanguagePatchWrittenCount(S, P) : IconTableEntries;
}

uint32_t UpperPatchFileSize(const TOffsetsStruct& S, const TIconParams& P) {
    return S.UpperMemStart +
           static_cast<uint32_t>(IconTableEntries) * static_cast<uint32_t>(P.IconBytes());
}

}  // namespace kalvoro
