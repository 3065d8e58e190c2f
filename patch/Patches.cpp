#include "patch/Patches.h"

#include "firmware/Identify.h"
#include "file/Commit.h"
#include "patch/Edits.h"
#include "file/Errors.h"
#include "file/Stream.h"
#include "patch/uImage.h"

namespace kalvoro {

namespace {

void RewriteIconTable(TStream& stream, const TOffsetsStruct& S, const TIconParams& P, uint32_t base,
                      int32_t count) {
    ModifyImageTable(stream, S.IconTable, base, static_cast<uint8_t>(P.CoordX),
                     static_cast<uint8_t>(P.CoordY), static_cast<uint8_t>(P.SizeX),
                     static_cast<uint8_t>(P.SizeY), static_cast<uint32_t>(P.IconBytes), count);
}

}  // namespace

bool WritesPictures(const TIconParams& P) {
    return P.SizeX == IconImageWidth && P.SizeY == IconImageHeight;
}

int32_t LanguagePatchIconCount(const TOffsetsStruct& S, const TIconParams& P) {
    if (P.IconBytes <= 0)
        return 0;
    const uint32_t freeBytes = FreeSpaceBytes(S);
    return static_cast<int32_t>(freeBytes / static_cast<uint32_t>(P.IconBytes));
}

int32_t LanguagePatchWrittenCount(const TOffsetsStruct& S, const TIconParams& P) {
    const int32_t n = LanguagePatchIconCount(S, P);
    if (n < 0)
        return 0;
    return n < IconTableEntries ? n : IconTableEntries;
}

uint32_t UpperPatchFileSize(const TOffsetsStruct& S, const TIconParams& P) {
    return S.UpperMemStart +
           static_cast<uint32_t>(IconTableEntries) * static_cast<uint32_t>(P.IconBytes);
}

int32_t ApplyLanguagePatch(TStream& stream, const TOffsetsStruct& S, const TIconParams& P) {
    // Blocks first, then tables, each in packed order: every destination lies below the
    // sources still to be read.
    MoveStrings(stream, S.Eng1Strings, S.Eng1StringsSize, S.Eng1StringsDest);
    MoveStrings(stream, S.Rus1Strings, S.Rus1StringsSize, S.Rus1StringsDest);
    MoveStrings(stream, S.Eng2Strings, S.Eng2StringsSize, S.Eng2StringsDest);
    MoveStrings(stream, S.Rus2Strings, S.Rus2StringsSize, S.Rus2StringsDest);
    MoveStringTable(stream, S.Eng1StringTable, S.Eng1StringTableSize, S.Eng1StringTableDest,
                    S.Eng1StringsDest - S.Eng1Strings);
    MoveStringTable(stream, S.Rus1StringTable, S.Rus1StringTableSize, S.Rus1StringTableDest,
                    S.Rus1StringsDest - S.Rus1Strings);
    MoveStringTable(stream, S.Eng2StringTable, S.Eng2StringTableSize, S.Eng2StringTableDest,
                    S.Eng2StringsDest - S.Eng2Strings);
    MoveStringTable(stream, S.Rus2StringTable, S.Rus2StringTableSize, S.Rus2StringTableDest,
                    S.Rus2StringsDest - S.Rus2Strings);
    WriteMainLangTable(stream, S.MainLangTable, S.Eng1StringTableDest, S.Rus1StringTableDest,
                       S.Eng2StringTableDest, S.Rus2StringTableDest);
    CleanFreeSpace(stream, S.FreeSpaceStart, S.FreeSpaceEnd);

    // Small pictures would fit more often than the table has entries; the rest stays zero.
    const int32_t count = LanguagePatchWrittenCount(S, P);
    if (WritesPictures(P))
        WriteImage(stream, IconImage, S.IconDataStart, IconImageSize, count);
    RewriteIconTable(stream, S, P, S.IconDataStart, count);
    return count;
}

void ApplyUpperPatch(TStream& stream, const TOffsetsStruct& S, const TIconParams& P) {
    stream.SetSize(static_cast<int64_t>(UpperPatchFileSize(S, P)));
    if (WritesPictures(P))
        WriteImage(stream, IconImage, S.UpperMemStart, IconImageSize, IconTableEntries);
    RewriteIconTable(stream, S, P, S.UpperMemStart, IconTableEntries);
}

namespace {

// The identification the patch was confirmed on must still hold for the copy taken under the
// exclusive open.
void CheckStillIdentified(TStream& image, const std::string& path, std::optional<int> identified) {
    if (identified && AnalyzeStream(image) != *identified)
        throw EFileChangedError(AbsolutePath(path));
}

}  // namespace

int32_t PatchLanguagesFile(const std::string& path, const TOffsetsStruct& S, const TIconParams& P,
                           std::optional<int> identified) {
    int32_t count = 0;
    EditFileAtomically(path, [&](TMemoryStream& image) {
        CheckStillIdentified(image, path, identified);
        count = ApplyLanguagePatch(image, S, P);
    });
    return count;
}

void PatchUpperFile(const std::string& path, const TOffsetsStruct& S, const TIconParams& P,
                    std::optional<int> identified) {
    EditFileAtomically(path, [&](TMemoryStream& image) {
        CheckStillIdentified(image, path, identified);
        ApplyUpperPatch(image, S, P);
    });
}

TConfirmResult DecideFirmware(int selectedIndex, const std::string& path, int* identified) {
    if (selectedIndex < 0)
        return TConfirmResult::NoSelection;
    const int found = Analyze(path);
    if (identified != nullptr)
        *identified = found;
    return found == selectedIndex ? TConfirmResult::Match : TConfirmResult::Mismatch;
}

}  // namespace kalvoro
