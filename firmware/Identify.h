#pragma once
// Identification of a firmware image by the 16-byte signature of each profile.

#include "file/Path.h"

#include "firmware/uOffsets.h"

namespace kalvoro {

class TStream;

// True when the stream holds S.Signature at S.SignatureAddr. Bytes past the end count as
// a mismatch. The stream position is restored.
bool CheckSignature(TStream& stream, const TOffsetsStruct& S);

// Index 0..3 of the profile whose signature the stream carries, -1 for none.
// All four profiles are checked; the highest matching index wins.
int AnalyzeStream(TStream& stream);

// The same for a file: opened read-only and exclusively once per profile. An open failure
// raises EFOpenError at the first check.
int Analyze(const TPath& path);

}  // namespace kalvoro
