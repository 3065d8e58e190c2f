#pragma once
// Where a helper thread runs (POSIX).

#include <thread>

namespace kalvoro {

// Moves a thread the caller has just made to another of the CPUs the process may use. Linux
// starts a new thread on its maker's CPU, and an idle CPU can take milliseconds to pull it
// over; meanwhile the two threads take turns on one CPU. Nothing happens where the process has
// one CPU, and off Linux.
void PlaceBesideCaller(std::thread::native_handle_type thread);

}  // namespace kalvoro
