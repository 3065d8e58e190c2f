#include "patch/Patched.h"

#include "file/Stream.h"

namespace kalvoro {

namespace {

constexpr uint64_t kTableBytes = IconTableEntry::Size * IconTableEntries;
// The largest picture the patches describe is 128 x 128 at 2 bytes a pixel.
constexpr uint64_t kUpperMemBytes = uint64_t{IconTableEntries} * 32768;

bool Within(const IconTableEntry& entry, uint64_t begin, uint64_t end) {
    return entry.DataAddr >= begin && entry.DataEnd() <= end;
}

bool Qualifies(TStream& stream, const TOffsetsStruct& S) {
    if (static_cast<uint64_t>(stream.Size()) < uint64_t{S.IconTable} + kTableBytes)
        return false;
    const TIconTable table = ReadIconTable(stream, S.IconTable);
    if (!Is16BitPicture(table[0]))
        return false;
    for (const IconTableEntry& entry : table) {
        if (!Is16BitPicture(entry))
            break;
        if (!PointsIntoPatchedRegion(entry, S))
            return false;
    }
    return true;
}

}  // namespace

TIconTable ReadIconTable(TStream& stream, uint32_t tableAddr) {
    TPositionGuard guard(stream);
    std::array<uint8_t, kTableBytes> bytes{};
    stream.Seek(tableAddr);
    stream.ReadBuffer(bytes.data(), bytes.size());
    TIconTable table;
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = IconTableEntry::Decode(bytes.data() + IconTableEntry::Size * i);
    return table;
}

bool Is16BitPicture(const IconTableEntry& entry) {
    return entry.Format == IconFormat16Bit && entry.DataSize != 0 &&
           uint32_t{entry.DataSize} == uint32_t{entry.Width} * entry.Height * 2;
}

bool PointsIntoPatchedRegion(const IconTableEntry& entry, const TOffsetsStruct& S) {
    return Within(entry, S.FreeSpaceStart, uint64_t{S.FreeSpaceEnd} + 1) ||
           Within(entry, S.UpperMemStart, uint64_t{S.UpperMemStart} + kUpperMemBytes);
}

int RecognizeByIconTable(TStream& stream) {
    int found = -1;
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (!Qualifies(stream, DerivedFirmware(i)))
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

int RecognizeByIconTable(const TPath& path) {
    TFileStream stream(path.String(), TOpenMode::ReadOnly);
    return RecognizeByIconTable(stream);
}

}  // namespace kalvoro
