#pragma once
// Writing and copying bytes between descriptors, for the commit on POSIX (its new contents and
// the copy of an original kept as a backup). A failure raises the system's error (FailWith).

#include <cstddef>
#include <cstdint>

namespace kalvoro::commit {

// Writes all `count` bytes at `offset`.
void PWriteAll(int fd, const uint8_t* data, std::size_t count, int64_t offset);

// Copies the first `count` bytes of `from` to `to` inside the kernel. False, with nothing copied,
// where the file system cannot do that; EReadError when `from` ends early.
bool CopyInKernel(int from, int to, int64_t count);

}  // namespace kalvoro::commit
