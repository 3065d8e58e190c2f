#include "file/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "file/Errors.h"
#include "file/FileMessages.h"
#include "file/StreamPlatform.h"

namespace kalvoro {

namespace {

// Room to grow without moving the buffer: a patch may extend an image by a few megabytes, and a
// reallocation would hold the old and the new buffer at once. Unused capacity costs no memory.
constexpr std::size_t GrowthRoom = 16u << 20;

}  // namespace

void CheckPosition(int64_t position) {
    if (position < 0)
        throw EFileError(InvalidPositionText());
}

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::Seek(int64_t position) {
    CheckPosition(position);
    position_ = position;
    return position_;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (Read(buffer, count) != count)
        throw EReadError();
}

// The source moves on by count even when the write then fails.
void TStream::CopyFrom(TStream& source, std::size_t count) {
    // The whole block is read before anything is written, so a short source writes nothing and
    // overlapping ranges of one file are safe.
    std::vector<uint8_t> block(count);
    source.ReadBuffer(block.data(), count);
    Write(block.data(), count);
}

// ---------------------------------------------------------------------------------------------
// TFileStream: what its platform files (FileStreamPosix.cpp, FileStreamWindows.cpp) share

TFileStream::TFileStream(TNativeHandle adopted, const std::string& path)
    : path_(path), handle_(adopted) {}

TFileStream::~TFileStream() {
    Close();
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::TMemoryStream(std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)), lowestSize_(static_cast<int64_t>(bytes_.size())) {}

TMemoryStream::TMemoryStream(TFileStream& file) {
    const auto size = static_cast<std::size_t>(file.Size());
    lowestSize_ = static_cast<int64_t>(size);
    if (size > 0) {
        map_ = MapPrivately(file.Handle(), size);
        if (map_ != nullptr) {
            mapLength_ = size;
            mapSize_ = size;
            return;
        }
    }
    try {
        bytes_.reserve(size + GrowthRoom);
        bytes_.resize(size);
    } catch (const std::bad_alloc&) {
        throw EFileError(TooLargeForMemoryText(file.Path(), static_cast<int64_t>(size)));
    } catch (const std::length_error&) {
        throw EFileError(TooLargeForMemoryText(file.Path(), static_cast<int64_t>(size)));
    }
    file.Seek(0);
    file.ReadBuffer(bytes_.data(), size);
}

TMemoryStream::~TMemoryStream() {
    Unmap();
}

void TMemoryStream::Unmap() const {
    if (map_ == nullptr)
        return;
    // The call stands first so that it runs even when lostPages_ is already true; a loss once seen
    // stays recorded.
    lostPages_ = UnmapPrivately(map_, mapLength_) || lostPages_;
    map_ = nullptr;
}

bool TMemoryStream::LostPages() const {
    // A live mapping can still lose pages, so it is asked each time.
    if (map_ != nullptr)
        return lostPages_ || MappingLostPages();
    return lostPages_;
}

// Const because the contents stay the same and only their place changes. The copy is built aside,
// so a failed allocation leaves the mapping in use.
void TMemoryStream::Materialize() const {
    if (map_ == nullptr)
        return;
    std::vector<uint8_t> bytes;
    try {
        bytes.reserve(mapSize_ + GrowthRoom);
    } catch (const std::bad_alloc&) {
        // The spare room is optional; only a failure to get the bare size reaches the caller.
        bytes.reserve(mapSize_);
    }
    bytes.assign(map_, map_ + mapSize_);
    bytes_ = std::move(bytes);
    Unmap();
}

int64_t TMemoryStream::Size() const {
    return static_cast<int64_t>(map_ != nullptr ? mapSize_ : bytes_.size());
}

// The pointer lasts only until the mapping is given up or the vector reallocates.
const uint8_t* TMemoryStream::Data() const {
    return map_ != nullptr ? map_ : bytes_.data();
}

const std::vector<uint8_t>& TMemoryStream::Bytes() const {
    Materialize();
    return bytes_;
}

std::vector<uint8_t>& TMemoryStream::Bytes() {
    Materialize();
    // Changes made through the reference leave no ranges in written_, so everything counts as
    // changed.
    changedAll_ = true;
    return bytes_;
}

// Joins ranges with fewer than gap bytes between them. With a gap of 8, 0-4 and 10-12 become 0-12
// (6 bytes apart), while 20-24 stays separate (8 apart).
std::vector<TMemoryStream::TRange> TMemoryStream::WrittenRanges(int64_t gap) const {
    std::vector<TRange> sorted = written_;
    std::sort(sorted.begin(), sorted.end(),
              [](const TRange& a, const TRange& b) { return a.First < b.First; });
    std::vector<TRange> merged;
    for (const TRange& r : sorted) {
        if (!merged.empty() && r.First - merged.back().End < gap) {
            // A range may lie inside the one before: 0-20 followed by 5-8 must still end at 20.
            merged.back().End = std::max(merged.back().End, r.End);
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    const int64_t size = Size();
    if (position_ >= size || count == 0)
        return 0;
    const std::size_t n = std::min(count, static_cast<std::size_t>(size - position_));
    std::memcpy(buffer, Data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return;
    const auto end = static_cast<std::size_t>(position_) + count;
    uint8_t* target = map_;
    // Past the end the vector takes over, and resize fills any hole with zeros: at size 10,
    // writing 2 bytes at 14 zeroes 10 to 13.
    if (target == nullptr || end > mapSize_) {
        Materialize();
        try {
            if (end > bytes_.size())
                bytes_.resize(end);
        } catch (const std::bad_alloc&) {
            throw EWriteError();
        } catch (const std::length_error&) {
            throw EWriteError();
        }
        target = bytes_.data();
    }
    std::memcpy(target + position_, buffer, count);
    const int64_t first = position_;
    position_ += static_cast<int64_t>(count);
    // Runs of adjacent writes (a table written entry by entry) make one range.
    if (!written_.empty() && written_.back().End == first) {
        written_.back().End = position_;
    } else {
        written_.push_back({first, position_});
    }
}

void TMemoryStream::SetSize(int64_t newSize) {
    CheckPosition(newSize);
    // Stays low after regrowth, because bytes beyond it no longer come from the file.
    lowestSize_ = std::min(lowestSize_, newSize);
    if (map_ != nullptr && static_cast<std::size_t>(newSize) <= mapSize_) {
        // Only the visible size shrinks; mapLength_ keeps the full length for unmapping.
        mapSize_ = static_cast<std::size_t>(newSize);
        return;
    }
    // Copies just the visible bytes, so a stream cut from 100 to 60 and grown to 80 reads zeros
    // from 60 on.
    Materialize();
    try {
        bytes_.resize(static_cast<std::size_t>(newSize));
    } catch (const std::bad_alloc&) {
        throw EWriteError();
    } catch (const std::length_error&) {
        throw EWriteError();
    }
}
}  // namespace kalvoro
