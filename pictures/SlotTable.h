#pragma once
// Which slots of a file's icon table hold 16-bit pictures this tool can read and write, and why
// the others do not.

#include <cstdint>
#include <vector>

#include "firmware/uOffsets.h"
#include "patch/Patched.h"
#include "patch/uImage.h"

namespace kalvoro {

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

}  // namespace kalvoro
