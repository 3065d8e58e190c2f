#pragma once
// Byte order and block edits of a firmware image. Every operation seeks absolutely before its
// first access and returns with the stream at the position it found, also when it fails.
// Addresses are not checked against the file: a block to be read that runs past the end fails
// with EReadError before anything of it is written; writes past the end extend the stream.

#include <cstdint>

namespace kalvoro {

class TStream;

constexpr uint32_t ReverseDWord(uint32_t v) {
    return ((v & 0xFFu) << 24) + ((v & 0xFF00u) << 8) + ((v & 0xFF0000u) >> 8) + (v >> 24);
}
constexpr uint16_t ReverseWord(uint16_t v) {
    return static_cast<uint16_t>(((v & 0xFFu) << 8) + (v >> 8));
}

// Big-endian numbers in a byte buffer, as the firmware stores them.
uint32_t LoadBE32(const uint8_t* p);
uint16_t LoadBE16(const uint8_t* p);
void StoreBE32(uint8_t* p, uint32_t v);
void StoreBE16(uint8_t* p, uint16_t v);

// Moves Size bytes at Src to Dest; the whole block is read first, so the ranges may overlap.
void MoveStrings(TStream& Stream, uint32_t Src, uint32_t Size, uint32_t Dest);

// Moves the pointer table of Size bytes (Size/4 big-endian entries) at Src to Dest and adds
// Delta (modulo 2^32) to every entry.
void MoveStringTable(TStream& Stream, uint32_t Src, uint32_t Size, uint32_t Dest, uint32_t Delta);

// Writes the 20-entry language table at TableAddr: every language slot leads to the English
// tables except slot 3, which leads to the Russian ones.
void WriteMainLangTable(TStream& Stream, uint32_t TableAddr, uint32_t Eng1Table, uint32_t Rus1Table,
                        uint32_t Eng2Table, uint32_t Rus2Table);

// Zeroes StartAddr..EndAddr inclusive in 4-byte steps; nothing when EndAddr < StartAddr.
void CleanFreeSpace(TStream& Stream, uint32_t StartAddr, uint32_t EndAddr);

}  // namespace kalvoro
