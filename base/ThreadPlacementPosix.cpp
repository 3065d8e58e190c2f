#include "base/ThreadPlacementPosix.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace kalvoro {

void PlaceBesideCaller([[maybe_unused]] std::thread::native_handle_type thread) {
#ifdef __linux__
    const int here = ::sched_getcpu();
    cpu_set_t allowed;
    if (here < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(here, &allowed);
    // A failure leaves the thread where it is, which is only slower.
    ::pthread_setaffinity_np(thread, sizeof allowed, &allowed);
#endif
}

}  // namespace kalvoro
