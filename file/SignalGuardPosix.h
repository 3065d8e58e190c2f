#pragma once
// Keeps signals from leaving a half-done commit behind (POSIX only; Windows has no such signals).
//
// A private mapping of a file that another program cuts raises SIGBUS on the pages past the new
// end; the handler turns such a fault into a zero page and counts it, so that the commit can
// refuse the changed file instead of the process dying (WatchMapping). TTemporaryGuard removes a
// named temporary file when a signal ends the process while it exists.

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace kalvoro {

// Faults inside [begin, begin + length) are survived until UnwatchMapping. One mapping at a
// time: false when another is watched (the caller must then not map).
bool WatchMapping(void* begin, std::size_t length);
void UnwatchMapping();
// Whether a page of the watched mapping could not be read from the file since WatchMapping.
bool MappingFaulted();

// While it lives, a signal that ends the process (any catchable one whose action is not to
// ignore it) first removes `name` from the folder `folderFd`.
class TTemporaryGuard {
  public:
    TTemporaryGuard(int folderFd, const std::string& name);
    ~TTemporaryGuard();
    TTemporaryGuard(const TTemporaryGuard&) = delete;
    TTemporaryGuard& operator=(const TTemporaryGuard&) = delete;
};

// A thread for work beside the calling one. It takes no signal but SIGBUS, which a watched
// mapping raises on the thread that reads it; a SIGBUS sent to the process that lands there is
// passed on to the thread that made it, so that whatever ends the process ends it where that
// thread stands.
std::jthread StartSignalFreeThread(std::function<void()> work);

// Holds back every signal while it lives (for the few calls that must not be separated).
class TSignalBlock {
  public:
    TSignalBlock();
    ~TSignalBlock();
    TSignalBlock(const TSignalBlock&) = delete;
    TSignalBlock& operator=(const TSignalBlock&) = delete;

  private:
    unsigned char saved_[128];
};

}  // namespace kalvoro
