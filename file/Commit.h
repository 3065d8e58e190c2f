#pragma once
// All-or-nothing editing of a file: the edits run on a copy in memory, and the result replaces
// the file in one rename, so the file is always either as it was or fully edited.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kalvoro {

class TMemoryStream;

// Opens path read-write and exclusively, takes its contents as a private copy (a copy-on-write
// mapping where the system allows, else read whole), runs edit on the copy and, when edit
// returns normally, writes the result to a new temporary file in the same folder (created
// exclusively, unpredictable name), flushes it, renames it over the file and flushes the
// folder; only then is the original released. On POSIX the temporary also gets the original's
// permission bits (and owner and group where the process may). A symbolic link is followed: the
// file it points at is replaced and the link stays.
// On any failure, the edit's own included, the temporary is removed, the file is left
// byte-for-byte as it was and the error propagates unchanged. The exclusive open keeps out
// other instances of this tool; a program that ignores it and changes the file meanwhile is
// not guarded against.
void EditFileAtomically(const std::string& path, const std::function<void(TMemoryStream&)>& edit);

// Writes bytes as the file path, completely or not at all: into a new temporary in the same
// folder, flushed, then renamed to path. Whatever path named before (a file, a symbolic link)
// is replaced; a link is not followed. The file gets the permissions a new file gets. On any
// failure the temporary is removed, path is as it was, and the error propagates.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace kalvoro
