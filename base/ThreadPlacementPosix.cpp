#include "base/ThreadPlacementPosix.h"

#include "base/ThreadPlacement.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace kalvoro {

#ifdef __linux__
namespace {

// The CPU the calling thread runs on, and the CPUs it may use; -1 unless there are others.
int ThisCpuAmongOthers(cpu_set_t& allowed) {
    const int here = ::sched_getcpu();
    if (here < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return -1;
    return here;
}

}  // namespace
#endif

void PlaceBesideCaller([[maybe_unused]] std::thread::native_handle_type thread) {
#ifdef __linux__
    cpu_set_t allowed;
    const int here = ThisCpuAmongOthers(allowed);
    if (here < 0)
        return;
    CPU_CLR(here, &allowed);
    // A failure leaves the thread where it is, which is only slower.
    ::pthread_setaffinity_np(thread, sizeof allowed, &allowed);
#endif
}

struct TStayOnCpu::TSaved {
#ifdef __linux__
    cpu_set_t allowed;
#endif
};

TStayOnCpu::TStayOnCpu() {
#ifdef __linux__
    auto saved = std::make_unique<TSaved>();
    const int here = ThisCpuAmongOthers(saved->allowed);
    if (here < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(here, &one);
    // A failure leaves the thread free to move, which is only slower.
    if (::sched_setaffinity(0, sizeof one, &one) == 0)
        saved_ = std::move(saved);
#endif
}

TStayOnCpu::~TStayOnCpu() {
#ifdef __linux__
    if (saved_)
        ::sched_setaffinity(0, sizeof saved_->allowed, &saved_->allowed);
#endif
}

}  // namespace kalvoro
