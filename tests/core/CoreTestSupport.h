#pragma once
// Helpers shared by the engine's tests: the same edit run on a memory stream and on a file
// stream, byte patterns and range comparisons.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/Stream.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"

namespace kalvoro::testing {

enum class StreamKind { Memory, File };

inline std::string StreamKindName(const ::testing::TestParamInfo<StreamKind>& info) {
    return info.param == StreamKind::Memory ? "Memory" : "File";
}

// A stream of either kind over the given bytes. Contents() gives the bytes as they are now
// (a file stream is closed first, so they are read back from the file itself).
class StreamUnderTest {
  public:
    StreamUnderTest(StreamKind kind, std::vector<uint8_t> bytes) {
        if (kind == StreamKind::Memory) {
            memory_ = std::make_unique<TMemoryStream>(std::move(bytes));
            return;
        }
        dir_ = std::make_unique<TempDir>();
        path_ = *dir_ / "image.bin";
        WriteWholeFile(path_, bytes);
        file_ = std::make_unique<TFileStream>(path_.string(), TOpenMode::ReadWrite);
    }

    TStream& operator*() {
        if (memory_)
            return *memory_;
        return *file_;
    }

    std::vector<uint8_t> Contents() {
        if (memory_)
            return memory_->Bytes();
        file_.reset();
        return ReadWholeFile(path_);
    }

  private:
    std::unique_ptr<TMemoryStream> memory_;
    std::unique_ptr<TempDir> dir_;
    std::filesystem::path path_;
    std::unique_ptr<TFileStream> file_;
};

// Deterministic bytes with no run or repetition that a misplaced copy could hide in.
inline std::vector<uint8_t> Pattern(std::size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    uint32_t s = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    return bytes;
}

inline std::vector<uint8_t> BigEndian(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : values) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return bytes;
}

// "" when a[begin, end) equals b[begin, end), else where they first differ.
inline std::string Diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                        std::size_t begin, std::size_t end) {
    if (end > a.size() || end > b.size())
        return "range ends past the data";
    for (std::size_t i = begin; i < end; ++i) {
        if (a[i] != b[i]) {
            std::ostringstream out;
            out << "first difference at 0x" << std::hex << i << ": " << int{a[i]} << " vs "
                << int{b[i]};
            return out.str();
        }
    }
    return "";
}

// The bytes at [at, at + size) of the data.
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, std::size_t at,
                                  std::size_t size) {
    if (at + size > data.size())
        return {};
    return std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                data.begin() + static_cast<std::ptrdiff_t>(at + size));
}

}  // namespace kalvoro::testing
