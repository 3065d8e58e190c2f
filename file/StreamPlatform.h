#pragma once
// What the streams need of the system beyond opening a file (FileStreamPosix.cpp,
// FileStreamWindows.cpp): a private mapping of an open file for TMemoryStream.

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

}  // namespace kalvoro
