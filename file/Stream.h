#pragma once
// Seekable byte streams: a file and a growable memory buffer with one contract.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvoro {

class TStream {
  public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes at the position; returns how many were read (0 at or past the
    // end). The position advances by that many.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes at the position, extending the stream when needed. Raises
    // EWriteError when fewer bytes were stored.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    // Sets the absolute position; positions past the end are allowed. Returns it.
    int64_t Seek(int64_t position);
    int64_t Position() const { return position_; }
    virtual int64_t Size() const = 0;
    // Cuts or extends the stream to newSize bytes. The position is kept.
    virtual void SetSize(int64_t newSize) = 0;

    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, std::size_t count);
    // Copies count bytes from source's position into this stream's position; raises
    // EReadError when the source ends early (nothing is written in that case).
    void CopyFrom(TStream& source, std::size_t count);

  protected:
    // Where the next Read or Write starts; both advance it by what they moved.
    int64_t position_ = 0;
};

class TFileStream;

// A stream over a growable byte buffer. Writing past the end fills the gap with zeros.
// It remembers what was changed since it was made, so that a file can be rewritten by copying
// the unchanged parts inside the kernel.
class TMemoryStream final : public TStream {
  public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes);
    // The whole contents of an open file as a private copy: where the system allows, a
    // copy-on-write mapping, so that only the pages that are read or changed are brought in;
    // otherwise the file is read. Changes never reach the file.
    explicit TMemoryStream(TFileStream& file);
    ~TMemoryStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    int64_t Size() const override;
    void SetSize(int64_t newSize) override;

    // The contents, Size() bytes, without copying.
    const uint8_t* Data() const;
    const std::vector<uint8_t>& Bytes() const;
    // Direct access may change anything, so afterwards every byte counts as changed.
    std::vector<uint8_t>& Bytes();

    struct TRange {
        int64_t First;  // first byte
        int64_t End;    // one past the last byte
    };
    // The byte ranges written so far, sorted, with ranges less than `gap` bytes apart joined.
    std::vector<TRange> WrittenRanges(int64_t gap) const;
    // True when the buffer was handed out for direct changes: no range list is reliable then.
    bool ChangedAll() const { return changedAll_; }
    // The smallest size the stream has had: bytes from there on that were not written are zero.
    int64_t LowestSize() const { return lowestSize_; }
    // True when part of the mapped file could not be read because another program cut the file
    // meanwhile: those bytes read as zero, and the contents are not the file's.
    bool LostPages() const;

  private:
    // Moves mapped contents into the buffer, for growing or for direct access.
    void Materialize() const;
    // Ends the mapping, keeping what it lost.
    void Unmap() const;

    mutable std::vector<uint8_t> bytes_;
    mutable uint8_t* map_ = nullptr;  // while set, the contents are its first mapSize_ bytes
    mutable std::size_t mapLength_ = 0;
    mutable bool lostPages_ = false;
    std::size_t mapSize_ = 0;
    std::vector<TRange> written_;
    int64_t lowestSize_ = 0;
    bool changedAll_ = false;
};

// Restores a stream's position when the scope ends, also when an exception passes.
class TPositionGuard {
  public:
    explicit TPositionGuard(TStream& stream) : stream_(stream), saved_(stream.Position()) {}
    ~TPositionGuard() { stream_.Seek(saved_); }
    TPositionGuard(const TPositionGuard&) = delete;
    TPositionGuard& operator=(const TPositionGuard&) = delete;

  private:
    TStream& stream_;
    int64_t saved_;
};

// ReadOnly and ReadWrite hold the file exclusively; ReadShared only reads it and shares it with
// other ReadShared opens (a shared lock), excluding only the exclusive ones, writers among them.
enum class TOpenMode { ReadOnly, ReadWrite, ReadShared };

// An open file as the system names it: a descriptor on POSIX, a HANDLE on Windows. Both fit, and
// -1 is neither a descriptor nor a handle a successful open returns.
using TNativeHandle = std::intptr_t;
constexpr TNativeHandle NoHandle = -1;

// An existing regular file, opened without creating or truncating it and held exclusively:
// while it is open, no other open of the same file by this tool succeeds, nor one by a program
// that takes a record lock (lockf, fcntl) on it; opened ReadShared, other ReadShared opens and
// other programs' read locks are let through. Where the file system has no such locks the
// plain open serves. A failed open raises EFOpenError.
class TFileStream final : public TStream {
  public:
    TFileStream(const std::string& path, TOpenMode mode);
    // Takes over a handle the file layer opened itself (a regular file, read-only, not locked);
    // path is what messages name.
    TFileStream(TNativeHandle adopted, const std::string& path);
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    int64_t Size() const override;
    void SetSize(int64_t newSize) override;

    // Releases the file early; the stream is unusable afterwards. The destructor does it too.
    void Close();
    const std::string& Path() const { return path_; }
    // The system's handle of the open file, for the file layer's own calls; NoHandle once closed.
    TNativeHandle Handle() const { return handle_; }

  private:
    std::string path_;
    TNativeHandle handle_ = NoHandle;
};

}  // namespace kalvoro
