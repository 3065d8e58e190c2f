#pragma once
// Which firmware version the picture commands take a file to be.

#include "file/Path.h"
#include "file/Stream.h"

namespace kalvoro {

// How the version of a file was settled for the picture commands.
enum class TVersionSource { Named, Signature, IconTable, Unknown };

struct TPictureFirmware {
    int Index = -1;  // 0..3, -1 when unknown
    TVersionSource Source = TVersionSource::Unknown;
};

// The version the user named (named >= 0, the file is not opened), else the one identification
// finds, else the one the icon table shows. An open failure raises EFOpenError.
TPictureFirmware ResolvePictureFirmware(const TPath& path, int named);
// The same for a file already open, from its contents: what a shared read of the file decides
// without opening it again.
TPictureFirmware ResolvePictureFirmware(TStream& stream, int named);

}  // namespace kalvoro
