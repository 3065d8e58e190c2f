#pragma once
// All-or-nothing editing of a file: the edits run on a copy in memory, and the result replaces
// the file in one rename, so the file is always either as it was or fully edited.

#include <functional>
#include <string>

namespace kalvoro {

class TMemoryStream;

// Opens path read-write and exclusively, reads it whole into memory, runs edit on the copy
// and, when edit returns normally, writes the copy to a new temporary file in the same folder
// (created exclusively, unpredictable name), flushes it, gives it the original's permission
// bits (and owner and group where the process may), renames it over the file and flushes the
// folder; only then is the original released. A symbolic link is followed: the file it points
// at is replaced and the link stays.
// On any failure, the edit's own included, the temporary is removed, the file is left
// byte-for-byte as it was and the error propagates unchanged.
void EditFileAtomically(const std::string& path, const std::function<void(TMemoryStream&)>& edit);

}  // namespace kalvoro
