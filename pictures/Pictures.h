#pragma once
// The user's own caller pictures: reading the icon reference table, telling which slots hold
// 16-bit pictures, recognising a patched file by its table, and reading and writing the pixels
// of one slot (RGB565, low byte first, rows from the top).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Path.h"
#include "file/Stream.h"
#include "firmware/uOffsets.h"
#include "patch/Patched.h"
#include "patch/uImage.h"

namespace kalvoro {

class TStream;

// A 16-bit picture whose data lies wholly inside a stream of streamSize bytes: one this tool
// can read and write.
bool IsPictureSlot(const IconTableEntry& entry, int64_t streamSize);

// The numbers (1..81) of the table's entries that IsPictureSlot accepts.
std::vector<int> PictureSlots(const TIconTable& table, int64_t streamSize);

// Why a slot of a file's table holds no 16-bit picture this tool can write.
enum class TNoPicture {
    None,        // it holds one
    NoRoom,      // past the pictures the language patch had room for at its size
    NotPatched,  // no patch wrote the table: the slot keeps the firmware's own icon
    PastEnd,     // a 16-bit picture whose data runs past the end of the file
    OtherIcon,   // not a 16-bit picture, in a table a patch did write (edited since?)
};

struct TSlotStatus {
    TNoPicture Reason = TNoPicture::None;
    // NoRoom: the pictures the freed region holds at the patch's size Width x Height.
    int Room = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TSlotStatus&) const = default;
};

// The slot (1..81) of table, read from a file of fileSize bytes of the version S (with its
// derived fields). A language patch is told by entry 1, a 16-bit picture inside S's freed
// region: its size gives the room. Outside 1..81: None.
TSlotStatus SlotStatus(const TIconTable& table, int64_t fileSize, const TOffsetsStruct& S,
                       int slot);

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

// 8-bit RGB, 3 bytes a pixel, rows from the top.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;

    bool operator==(const TPicture&) const = default;
};

// Nearest 5-6-5 value of an 8-bit colour.
uint16_t ToRgb565(uint8_t r, uint8_t g, uint8_t b);
// The 8-bit colour of a 5-6-5 value, each channel's top bits repeated into its low bits, so
// that full intensity stays 255 and ToRgb565 gives the value back.
std::array<uint8_t, 3> FromRgb565(uint16_t value);

// How a picture's colours are brought to the 32, 64 and 32 levels of RGB565. A colour that
// RGB565 holds exactly stays exact in every mode.
enum class TDither {
    FloydSteinberg,  // error diffusion, serpentine: the mean colour of every area is kept
    Ordered,         // an 8 x 8 Bayer pattern: each pixel on its own, no error travels
    None,            // each pixel to its nearest value (ToRgb565): flat colours band
};

// Width * Height RGB565 values, each stored low byte first: the bytes of a slot of the
// picture's size. The window's previews and the import both come through here, so a preview
// shows exactly what is written.
std::vector<uint8_t> EncodeRgb565(const TPicture& picture, TDither dither);
// The inverse; bytes must hold width * height * 2 bytes.
TPicture DecodeRgb565(std::span<const uint8_t> bytes, int width, int height);

// The picture as the phone shows it once written with this dithering: encoded as
// WriteSlotPicture encodes it and decoded again.
TPicture AsWritten(const TPicture& picture, TDither dither);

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

// Slot numbers 1..81 from a list such as "1-5,9": decimal numbers and ascending ranges joined
// by commas, nothing else. Sorted, each slot once. Empty with *why set when it does not parse.
std::optional<std::vector<int>> ParseSlotList(std::string_view text, std::string* why);

// The shortest such list of ascending, distinct slot numbers ("1-5,9").
std::string FormatSlotList(std::span<const int> slots);

// A slot's number as two digits ("01" ... "81").
std::string SlotLabel(int slot);

// Which slot each of imageCount pictures goes to, from firstSlot on.
struct TImportSlot {
    int Slot = 0;  // 1..81
    IconTableEntry Entry;
};

enum class TImportProblem {
    None,
    BadFirstSlot,   // firstSlot outside 1..81
    TooManyImages,  // more pictures than slots from firstSlot to 81
    NotPictures,    // some target slots are not writable 16-bit pictures (BadSlots)
};

struct TImportPlan {
    TImportProblem Problem = TImportProblem::None;
    std::vector<TImportSlot> Slots;  // one per picture when Problem is None
    std::vector<int> BadSlots;       // the target slots that are not pictures
};

// The problem of putting imageCount pictures into the slots from firstSlot on, before any
// table is read: None, BadFirstSlot or TooManyImages.
TImportProblem ImportRangeProblem(int firstSlot, std::size_t imageCount);

// The slots from firstSlot + 0 .. firstSlot + imageCount - 1 on the table at tableAddr.
// The range is checked before the stream is read.
TImportPlan PlanPictureImport(TStream& stream, uint32_t tableAddr, int firstSlot,
                              std::size_t imageCount);
// The same on a table already read from a stream of streamSize bytes.
TImportPlan PlanPictureImport(const TIconTable& table, int64_t streamSize, int firstSlot,
                              std::size_t imageCount);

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
                                     std::span<const int> slots,
                                     std::span<const TPicture> pictures, TDither dither,
                                     const TCommitOptions& options = {},
                                     const std::optional<TSha256Digest>& unchanged = {});

}  // namespace kalvoro
