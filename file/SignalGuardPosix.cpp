#include "file/SignalGuardPosix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kalvoro {

namespace {

// What the handler works from; only lock-free atomics and a fixed buffer, so it may read them
// at any moment.
std::atomic<uintptr_t> mapBegin{0};
std::atomic<uintptr_t> mapEnd{0};
std::atomic<int> mapFaults{0};
std::atomic<int> temporaryFolder{-1};
char temporaryName[256];
uintptr_t pageSize = 4096;
// The thread that made the signal-free one, which signals landing on that one go to.
pthread_t signalOwner;
thread_local bool signalFree = false;

void OnSignal(int signal, siginfo_t* info, void*) {
    if (signal == SIGBUS && info != nullptr && info->si_code > 0) {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        if (address >= mapBegin.load() && address < mapEnd.load()) {
            // The file was cut under the mapping: go on with zeros, the commit refuses later.
            void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
            if (::mmap(page, pageSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                mapFaults.fetch_add(1);
                return;
            }
        }
    }
    if (signalFree && (info == nullptr || info->si_code <= 0)) {
        ::pthread_kill(signalOwner, signal);
        return;
    }
    const int folder = temporaryFolder.exchange(-1);
    if (folder >= 0)
        ::unlinkat(folder, temporaryName, 0);
    // Now the signal's own action: the signal is not held back in here (SA_NODEFER), so raising
    // it with the default action ends the process as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// The signals whose default action ends the process and that a handler can catch.
std::vector<int> FatalSignals() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPOLL
    signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        signals.push_back(s);
#endif
    return signals;
}

struct TSaved {
    int signal;
    struct sigaction action;
};

// Installs the handler for `signals` (leaving ignored ones and ones it already handles alone)
// and returns what it replaced.
std::vector<TSaved> Install(const std::vector<int>& signals) {
    pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::vector<TSaved> saved;
    struct sigaction ours {};
    ours.sa_sigaction = OnSignal;
    ours.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&ours.sa_mask);
    for (const int s : signals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0)
            continue;
        const bool ignored = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        const bool already = (old.sa_flags & SA_SIGINFO) && old.sa_sigaction == OnSignal;
        if (ignored || already)
            continue;
        if (::sigaction(s, &ours, nullptr) == 0)
            saved.push_back({s, old});
    }
    return saved;
}

void Restore(std::vector<TSaved>& saved) {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        ::sigaction(it->signal, &it->action, nullptr);
    saved.clear();
}

// The mapping guard's SIGBUS handler, while a mapping is watched.
std::vector<TSaved> mappingSaved;
// The temporary guard's handlers, while a named temporary exists.
std::vector<TSaved> temporarySaved;

}  // namespace

bool WatchMapping(void* begin, std::size_t length) {
    if (mapEnd.load() != 0)
        return false;
    mapFaults.store(0);
    mapBegin.store(reinterpret_cast<uintptr_t>(begin));
    mapEnd.store(reinterpret_cast<uintptr_t>(begin) + length);
    mappingSaved = Install({SIGBUS});
    return true;
}

void UnwatchMapping() {
    Restore(mappingSaved);
    mapEnd.store(0);
    mapBegin.store(0);
}

bool MappingFaulted() {
    return mapFaults.load() > 0;
}

TTemporaryGuard::TTemporaryGuard(int folderFd, const std::string& name) {
    std::strncpy(temporaryName, name.c_str(), sizeof temporaryName - 1);
    temporaryName[sizeof temporaryName - 1] = '\0';
    temporaryFolder.store(folderFd);
    temporarySaved = Install(FatalSignals());
}

TTemporaryGuard::~TTemporaryGuard() {
    temporaryFolder.store(-1);
    Restore(temporarySaved);
}

std::jthread StartSignalFreeThread(std::function<void()> work) {
    // The new thread inherits the mask in force when it is made.
    sigset_t held, saved;
    sigfillset(&held);
    sigdelset(&held, SIGBUS);
    signalOwner = ::pthread_self();
    ::pthread_sigmask(SIG_BLOCK, &held, &saved);
    std::jthread thread([work = std::move(work)] {
        signalFree = true;
        work();
    });
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
}

static_assert(sizeof(sigset_t) <= 128, "the saved signal mask must fit");

TSignalBlock::TSignalBlock() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(saved_));
}

TSignalBlock::~TSignalBlock() {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

}  // namespace kalvoro
