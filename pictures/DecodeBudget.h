#pragma once
// What the decoders of one module share while they run at the same time: the budget of decoded
// bytes (kMaxDecodeBytes), which each module keeps for itself, and the cores to run them on.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "pictures/ImageCodec.h"

namespace kalvoro {

class TDecodeBudget {
  public:
    // Waits until the bytes fit beside what the others hold.
    void Take(std::size_t bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return used_ + bytes <= kMaxDecodeBytes; });
        used_ += bytes;
    }
    void Give(std::size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            used_ -= bytes;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t used_ = 0;
};

// A share of a budget, given back when it goes.
class TBudgetShare {
  public:
    TBudgetShare(TDecodeBudget& budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {
        budget_.Take(bytes_);
    }
    ~TBudgetShare() { budget_.Give(bytes_); }
    TBudgetShare(const TBudgetShare&) = delete;
    TBudgetShare& operator=(const TBudgetShare&) = delete;

  private:
    TDecodeBudget& budget_;
    std::size_t bytes_;
};

// The cores this process may run on (its affinity where the system tells it).
inline unsigned Cores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls work(i) for every i below count, on `threads` threads at most, the calling one among
// them; each thread takes the next index as it finishes one.
template <class Work>
void ForEachIndex(std::size_t count, std::size_t threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i; (i = next++) < count;)
            work(i);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < std::min(threads, count); ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
}

}  // namespace kalvoro
