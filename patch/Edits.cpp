#include "patch/Edits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "file/Stream.h"

namespace kalvoro {

namespace {

// The firmware's byte order from the machine's: the conversion where they differ.
template <class T>
T FromOrToBigEndian(T v) {
    if constexpr (std::endian::native == std::endian::big)
        return v;
    else if constexpr (sizeof(T) == 4)
        return ReverseDWord(v);
    else
        return ReverseWord(v);
}

}  // namespace

uint32_t LoadBE32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return FromOrToBigEndian(v);
}

uint16_t LoadBE16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return FromOrToBigEndian(v);
}

void StoreBE32(uint8_t* p, uint32_t v) {
    v = FromOrToBigEndian(v);
    std::memcpy(p, &v, sizeof v);
}

void StoreBE16(uint8_t* p, uint16_t v) {
    v = FromOrToBigEndian(v);
    std::memcpy(p, &v, sizeof v);
}

namespace {

// The whole block, read before anything is written so that source and destination may overlap.
// A block that runs past the end raises EReadError with nothing written.
std::vector<uint8_t> ReadBlock(TStream& stream, uint32_t src, uint32_t size) {
    std::vector<uint8_t> block(size);
    stream.Seek(src);
    stream.ReadBuffer(block.data(), block.size());
    return block;
}

}  // namespace

void MoveStrings(TStream& Stream, uint32_t Src, uint32_t Size, uint32_t Dest) {
    TPositionGuard guard(Stream);
    const std::vector<uint8_t> block = ReadBlock(Stream, Src, Size);
    Stream.Seek(Dest);
    Stream.Write(block.data(), block.size());
}

void MoveStringTable(TStream& Stream, uint32_t Src, uint32_t Size, uint32_t Dest, uint32_t Delta) {
    TPositionGuard guard(Stream);
    std::vector<uint8_t> table = ReadBlock(Stream, Src, Size);
    // Rebased in the buffer and written in one go: same bytes as entry-by-entry writes.
    for (std::size_t off = 0; off + 4 <= table.size(); off += 4)
        StoreBE32(table.data() + off, LoadBE32(table.data() + off) + Delta);
    Stream.Seek(Dest);
    Stream.Write(table.data(), table.size() / 4 * 4);
}

void WriteMainLangTable(TStream& Stream, uint32_t TableAddr, uint32_t Eng1Table, uint32_t Rus1Table,
                        uint32_t Eng2Table, uint32_t Rus2Table) {
    constexpr int kSlots = 10;
    constexpr int kRussianSlot = 3;
    std::array<uint8_t, 2 * kSlots * 4> table{};
    for (int slot = 0; slot < kSlots; ++slot) {
        const bool russian = slot == kRussianSlot;
        StoreBE32(table.data() + 4 * slot, russian ? Rus1Table : Eng1Table);
        StoreBE32(table.data() + 4 * (kSlots + slot), russian ? Rus2Table : Eng2Table);
    }
    TPositionGuard guard(Stream);
    Stream.Seek(TableAddr);
    Stream.Write(table.data(), table.size());
}

void CleanFreeSpace(TStream& Stream, uint32_t StartAddr, uint32_t EndAddr) {
    TPositionGuard guard(Stream);
    Stream.Seek(StartAddr);
    // Four zero bytes for every position from StartAddr that is not beyond EndAddr.
    if (EndAddr < StartAddr)
        return;
    const uint64_t words = (uint64_t{EndAddr} - StartAddr) / 4 + 1;
    // From one small block of zeros: a buffer the size of the region (half a megabyte) would
    // have every one of its pages made, filled and given back first.
    static constexpr std::size_t BlockSize = 16 * 1024;
    static const uint8_t zeros[BlockSize] = {};
    for (uint64_t left = words * 4; left > 0;) {
        const auto count = static_cast<std::size_t>(std::min<uint64_t>(left, BlockSize));
        Stream.Write(zeros, count);
        left -= count;
    }
}

}  // namespace kalvoro
