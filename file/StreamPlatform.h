#pragma once
// What the streams need of the system beyond opening a file (FileStreamPosix.cpp,
// FileStreamWindows.cpp): a private mapping of an open file for TMemoryStream, and the loop
// of their reads and writes.

#include <cstddef>
#include <cstdint>

#include "file/Stream.h"

namespace kalvoro {

// The first `size` bytes of the open file as a private copy-on-write mapping whose faults are
// caught (another program may cut the file); nullptr where the system cannot.
uint8_t* MapPrivately(TNativeHandle file, std::size_t size);

// Ends a mapping of MapPrivately; true when some of its pages could not be read.
bool UnmapPrivately(uint8_t* map, std::size_t length);

// True when a page of the live mapping could not be read.
bool MappingLostPages();

// Raises EFileError("Invalid stream position") for a negative position or size.
void CheckPosition(int64_t position);

// Moves `count` bytes by repeated calls of the system's: step(done) moves some of the bytes
// from `done` on, at `position` in the file, and returns how many (0: the end, or a failure).
// Returns how many were moved in all; `position` follows them.
template <class TStep>
std::size_t MoveInSteps(std::size_t count, int64_t& position, TStep step) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t moved = step(done);
        if (moved == 0)
            break;
        done += moved;
        position += static_cast<int64_t>(moved);
    }
    return done;
}

}  // namespace kalvoro
