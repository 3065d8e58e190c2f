#include "patch/Patched.h"

#include "file/Errors.h"
#include "file/Stream.h"
#include "firmware/Identify.h"
#include "patch/Edits.h"
#include "texts/Messages.h"

#include <optional>
#include <utility>
#include <vector>

namespace kalvoro {

namespace {

constexpr uint64_t kTableBytes = IconTableEntry::Size * IconTableEntries;
// The largest picture the patches describe is 128 x 128 at 2 bytes a pixel.
constexpr uint64_t kUpperMemBytes = uint64_t{IconTableEntries} * 32768;

// end is exclusive, so callers add 1 to the inclusive FreeSpaceEnd, in 64 bits to keep the sum
// from wrapping.
bool Within(const IconTableEntry& entry, uint64_t begin, uint64_t end) {
    return entry.DataAddr >= begin && entry.DataEnd() <= end;
}

// The size test comes first so that a short file gives false, not a read error. The first entry
// must be a 16-bit picture, and the unbroken run of such pictures from there must point into a
// patched region. With pictures in 0 to 9 and another format in 10, entries after 10 are not
// looked at.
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

// The size must agree with the dimensions, 60 x 60 giving 7200. Zero is excluded because an entry
// without width or height would otherwise pass.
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
        // A second fitting layout makes the answer ambiguous, which counts as not recognized.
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

namespace {

// The 80 bytes of the language table as the language patch writes them for S.
std::vector<uint8_t> PatchedLangTable(const TOffsetsStruct& S) {
    // Made by WriteMainLangTable itself, in memory at address 0, so the comparison follows any
    // change to that function.
    TMemoryStream table;
    WriteMainLangTable(table, 0, S.Eng1StringTableDest, S.Rus1StringTableDest,
                       S.Eng2StringTableDest, S.Rus2StringTableDest);
    return table.Bytes();
}

// `count` bytes at `at`, or nothing where the stream ends before.
std::optional<std::vector<uint8_t>> BytesAt(TStream& stream, uint32_t at, std::size_t count) {
    if (static_cast<uint64_t>(stream.Size()) < uint64_t{at} + count)
        return std::nullopt;
    TPositionGuard guard(stream);
    std::vector<uint8_t> bytes(count);
    stream.Seek(at);
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// The built-in version of that name, -1 for none.
int IndexByName(const std::string& name) {
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (KnownFirmwares[static_cast<std::size_t>(i)].Name == name)
            return i;
    }
    return -1;
}

bool FirstIconInFreedRegion(TStream& stream, const TOffsetsStruct& S) {
    const auto bytes = BytesAt(stream, S.IconTable, IconTableEntry::Size);
    if (!bytes)
        return false;
    const IconTableEntry entry = IconTableEntry::Decode(bytes->data());
    return Is16BitPicture(entry) && Within(entry, S.FreeSpaceStart, uint64_t{S.FreeSpaceEnd} + 1);
}

}  // namespace

TRemovedLanguages FindRemovedLanguages(TStream& stream, const TOffsetsStruct* patchedAs) {
    std::vector<std::pair<int, TOffsetsStruct>> candidates;
    if (patchedAs != nullptr)
        candidates.emplace_back(IndexByName(patchedAs->Name), *patchedAs);
    if (AnalyzeStream(stream) < 0) {
        if (const int recognized = RecognizeByIconTable(stream); recognized >= 0)
            candidates.emplace_back(recognized, DerivedFirmware(recognized));
    }
    for (const auto& [index, S] : candidates) {
        const std::vector<uint8_t> table = PatchedLangTable(S);
        if (BytesAt(stream, S.MainLangTable, table.size()) == table) {
            return {index, Msg("Patch",
                               QT_TRANSLATE_NOOP("Patch",
                                                 "its language table at %1 is the one "
                                                 "the language patch writes for %2"),
                               msg::Hex(S.MainLangTable), S.Name)};
        }
        if (FirstIconInFreedRegion(stream, S)) {
            return {index, Msg("Patch",
                               QT_TRANSLATE_NOOP("Patch",
                                                 "its icon table at %1 points into the "
                                                 "region the language patch frees in %2"),
                               msg::Hex(S.IconTable), S.Name)};
        }
    }
    return {};
}

namespace {

void Refuse(TStream& stream, const TPath& path, const TOffsetsStruct* patchedAs) {
    const TRemovedLanguages found = FindRemovedLanguages(stream, patchedAs);
    // The evidence decides, not the index, which may be -1 for a hit too.
    if (!found.Evidence.IsTemplate())
        return;
    throw ERefusedError(Msg("Patch",
                            QT_TRANSLATE_NOOP("Patch",
                                              "The languages of file \"%1\" have already been "
                                              "removed: %2. Removing them again would corrupt the "
                                              "file, so the language patch is not applied; the "
                                              "upper-memory patch can still be applied to it"),
                            path.String(), found.Evidence));
}

}  // namespace

void RefuseRemovedLanguages(TStream& stream, const TPath& path, const TOffsetsStruct& patchedAs) {
    Refuse(stream, path, &patchedAs);
}

void RefuseRemovedLanguages(const TPath& path, int patchedAs) {
    TFileStream stream(path.String(), TOpenMode::ReadOnly);
    RefuseRemovedLanguages(stream, path, patchedAs);
}

void RefuseRemovedLanguages(TStream& stream, const TPath& path, int patchedAs) {
    // A negative version is replaced by the one AnalyzeStream finds. If that fails too, Refuse
    // gets no layout and recognition by the icon table has to supply one.
    if (patchedAs < 0)
        patchedAs = AnalyzeStream(stream);
    if (patchedAs < 0) {
        Refuse(stream, path, nullptr);
        return;
    }
    const TOffsetsStruct S = DerivedFirmware(patchedAs);
    Refuse(stream, path, &S);
}

}  // namespace kalvoro
