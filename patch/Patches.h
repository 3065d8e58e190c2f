#pragma once
// The two patch methods, language removal and upper memory, each described once as a list of
// edits. The same list is applied by a patch and reported by a dry run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "firmware/uOffsets.h"
#include "patch/IconParams.h"

namespace kalvoro {

class TStream;

enum class TPatchMethod {
    Languages,    // drop every language but English and Russian; pictures in the freed room
    UpperMemory,  // 81 pictures at UpperMemStart; the file is cut or extended to end after them
};

// One edit of a patch: the bytes it writes, what it is in words, and how it is made.
struct TEdit {
    uint64_t First = 0;
    uint64_t Size = 0;  // 0 for an edit that changes nothing; it is made but not reported
    std::string What;
    std::function<void(TStream&)> Apply;
};

// The edits of a method in the order it makes them. S must have its derived fields
// (CalcNewOffsets). The language patch: the four text blocks, the four pointer tables
// (rebased), the language table, the freed region zeroed, the pictures (60x60 only) and the
// table entries. The upper-memory patch: the file size (reported as the range of the whole new
// file), 81 pictures (60x60 only), all 81 table entries.
std::vector<TEdit> PatchEdits(TPatchMethod method, const TOffsetsStruct& S, const TIconParams& P);

// A reported edit: the bytes first..last (inclusive) that it writes, and what it is.
struct TPlannedEdit {
    uint64_t first = 0;
    uint64_t last = 0;
    std::string what;
};

// Makes the method's edits on an open stream and returns the number of pictures / table entries
// written. When made is given, each edit that changes something is added to it once it is made.
int32_t ApplyPatch(TStream& stream, TPatchMethod method, const TOffsetsStruct& S,
                   const TIconParams& P, std::vector<TPlannedEdit>* made = nullptr);

// Picture data is written only at the size of the built-in picture, 60x60; at any other size only
// the table entries are rewritten.
bool WritesPictures(const TIconParams& P);

// The pictures that fit whole into the freed region: (FreeSpaceEnd - FreeSpaceStart + 1) /
// IconBytes, unsigned 32-bit.
int32_t LanguagePatchIconCount(const TOffsetsStruct& S, const TIconParams& P);

// The pictures (and table entries) the language patch actually writes: the count above, at
// most the table's 81 entries.
int32_t LanguagePatchWrittenCount(const TOffsetsStruct& S, const TIconParams& P);

// The pictures (and table entries) a method writes.
int32_t PatchWrittenCount(TPatchMethod method, const TOffsetsStruct& S, const TIconParams& P);

// UpperMemStart + 81 * IconBytes, 32-bit arithmetic.
uint32_t UpperPatchFileSize(const TOffsetsStruct& S, const TIconParams& P);

}  // namespace kalvoro
