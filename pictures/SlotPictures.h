#pragma once
// The pixels of the slots themselves: the built-in picture, reading and writing one slot, and
// writing a set of pictures into a file's slots.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Path.h"
#include "file/Stream.h"
#include "patch/uImage.h"
#include "pictures/Picture.h"
#include "pictures/Rgb565.h"

namespace kalvoro {

// The built-in caller picture at width x height: IconImage itself at its own size, else scaled
// to fit inside (nearest pixel, so its few colours stay exact), centred on black.
TPicture BuiltInPicture(int width, int height);

// The picture of a slot that IsPictureSlot accepts. Raises EReadError when the stream ends
// early. The stream position is restored.
TPicture ReadSlotPicture(TStream& stream, const IconTableEntry& entry);

// Stores the picture at the entry's data address. The picture must be the slot's size
// (std::invalid_argument otherwise). The stream position is restored.
void WriteSlotPicture(TStream& stream, const IconTableEntry& entry, const TPicture& picture,
                      TDither dither);

// "The icon table is not the one the pictures were prepared for"
class EPictureTableChanged : public EKalvoroError {
  public:
    EPictureTableChanged();
};

// The SHA-256 of a copy's whole contents: what a file held when it was read.
TSha256Digest ContentsDigest(const TMemoryStream& copy);

// The file is not what it was when it was read for editing; nothing was written.
class EFileChangedSinceRead : public EKalvoroError {
  public:
    explicit EFileChangedSinceRead(const std::string& file);
};

// Writes pictures[i] into slots[i], any slots in any order, each at most once
// (std::invalid_argument otherwise). Raises EPictureTableChanged, writing nothing, when a slot
// is outside 1..81 or not a picture slot of this stream's table, or a picture is not its
// slot's size.
void ImportPictures(TStream& stream, uint32_t tableAddr, std::span<const int> slots,
                    std::span<const TPicture> pictures, TDither dither);

// The same on a file, all or nothing: the file is either fully written or left as it was,
// committed with options (EditFileAtomically: by default the original is kept as NAME.orig).
// File errors propagate.
// unchanged: the SHA-256 the file's contents must still have, checked on the copy taken under
// the commit's exclusive open; EFileChangedSinceRead, writing nothing, when they differ (after
// EPictureTableChanged, which a table that no longer takes the pictures raises first).
TCommitResult ImportPicturesIntoFile(const TPath& path, uint32_t tableAddr,
                                     std::span<const int> slots, std::span<const TPicture> pictures,
                                     TDither dither, const TCommitOptions& options = {},
                                     const std::optional<TSha256Digest>& unchanged = {});

}  // namespace kalvoro
