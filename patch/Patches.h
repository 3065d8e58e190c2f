#pragma once
// The two patch methods: language removal and upper memory. Each runs on a stream, or on a file
// all-or-nothing (see Commit.h).

#include <cstdint>
#include <optional>
#include <string>

#include "firmware/uOffsets.h"
#include "patch/IconParams.h"

namespace kalvoro {

class TStream;

// Picture data is written only at the size of the built-in picture, 60x60; at any other size only
// the table entries are rewritten.
bool WritesPictures(const TIconParams& P);

// The pictures that fit whole into the freed region: (FreeSpaceEnd - FreeSpaceStart + 1) /
// IconBytes, unsigned 32-bit.
int32_t LanguagePatchIconCount(const TOffsetsStruct& S, const TIconParams& P);

// The pictures (and table entries) the language patch actually writes: the count above, at
// most the table's 81 entries.
int32_t LanguagePatchWrittenCount(const TOffsetsStruct& S, const TIconParams& P);

// UpperMemStart + 81 * IconBytes, 32-bit arithmetic.
uint32_t UpperPatchFileSize(const TOffsetsStruct& S, const TIconParams& P);

// The edits of the language patch on an open stream, in order: the four text blocks, the four
// pointer tables (rebased), the language table, the freed region zeroed, the pictures (60x60
// only) and the table entries. S must have its derived fields (CalcNewOffsets). Returns the
// number of pictures / entries written.
int32_t ApplyLanguagePatch(TStream& stream, const TOffsetsStruct& S, const TIconParams& P);

// The edits of the upper-memory patch on an open stream: the size set, 81 pictures (60x60
// only), all 81 table entries.
void ApplyUpperPatch(TStream& stream, const TOffsetsStruct& S, const TIconParams& P);

// The same on a file, all-or-nothing: an error leaves the file as it was. `identified`, when
// given, is what identification found when the caller confirmed the patch; the file is
// identified again while it is held for the patch, and a different answer (another program,
// or a second patch, changed it in between) raises EFileChangedError before anything is
// written.
int32_t PatchLanguagesFile(const std::string& path, const TOffsetsStruct& S, const TIconParams& P,
                           std::optional<int> identified = std::nullopt);
void PatchUpperFile(const std::string& path, const TOffsetsStruct& S, const TIconParams& P,
                    std::optional<int> identified = std::nullopt);

// The decision half of the confirmation before a patch.
enum class TConfirmResult {
    NoSelection,  // nothing selected: say so, do not open the file
    Match,        // the file is the selected version: go on
    Mismatch,     // it is another version, none, or already patched: ask the user
};

// selectedIndex is the window's selection (-1 for none). Identifies the file only when
// something is selected, and stores what it found in *identified when given (for the patch to
// check again); an open failure propagates.
TConfirmResult DecideFirmware(int selectedIndex, const std::string& path,
                              int* identified = nullptr);

}  // namespace kalvoro
