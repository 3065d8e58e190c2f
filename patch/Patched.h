#pragma once
// Recognising a file that a patch method has already patched, by its icon reference table: such
// a file no longer carries its version's signature.

#include <array>
#include <cstdint>
#include <string>

#include "base/Message.h"

#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "patch/uImage.h"

namespace kalvoro {

class TStream;

using TIconTable = std::array<IconTableEntry, IconTableEntries>;

// The 81 entries of the table at tableAddr. Raises EReadError when the stream ends inside the
// table. The stream position is restored.
TIconTable ReadIconTable(TStream& stream, uint32_t tableAddr);

// Format 0x0306, at least one pixel, and DataSize = Width * Height * 2.
bool Is16BitPicture(const IconTableEntry& entry);

// Whether the entry's data lies wholly in S's freed region [FreeSpaceStart, FreeSpaceEnd] or in
// its upper memory [UpperMemStart, UpperMemStart + 81 * 32768). S must have its derived fields.
bool PointsIntoPatchedRegion(const IconTableEntry& entry, const TOffsetsStruct& S);

// The version a file that carries no signature was patched as, judged by its icon table alone.
// A version qualifies when its whole table lies in the stream, its entry 1 is a 16-bit picture,
// and every entry of the unbroken run of 16-bit pictures from entry 1 on points into that
// version's freed region or upper memory (both patches rewrite the table from entry 1, so the
// run is what they wrote; the entries after it keep the firmware's own values). The index of
// the one version that qualifies, or -1 when none or more than one does.
int RecognizeByIconTable(TStream& stream);

// The same for a file, opened read-only. An open failure raises EFOpenError.
int RecognizeByIconTable(const TPath& path);

// The version whose languages the stream has already had removed, judged by what the language
// patch leaves behind: its language table as the patch writes it for that version, or an icon
// table whose entry 1 is a picture inside that version's freed region. Only two versions are
// looked at: `patchedAs`, the one the patch is about to be made as (S with its derived fields),
// and, in a file that carries no signature, the one its icon table is recognised as
// (RecognizeByIconTable). Other versions' addresses hold that file's own bytes, which may look
// like anything. Index -1 (and no evidence) for none.
struct TRemovedLanguages {
    int Index = -1;
    TMessage Evidence;  // what was found, for the message (empty Literal and no template: none)
};
TRemovedLanguages FindRemovedLanguages(TStream& stream, const TOffsetsStruct* patchedAs);

// Raises ERefusedError, naming the file and what was found, when the language patch has already
// been applied to it: a second removal would corrupt it, whatever version the user names.
void RefuseRemovedLanguages(TStream& stream, const TPath& path, const TOffsetsStruct& patchedAs);
// The same for a file about to be patched as version `patchedAs` (-1: as the version its
// signature shows), opened read-only; an open failure raises EFOpenError.
void RefuseRemovedLanguages(const TPath& path, int patchedAs);
// The same on a stream already open on that file.
void RefuseRemovedLanguages(TStream& stream, const TPath& path, int patchedAs);

}  // namespace kalvoro
