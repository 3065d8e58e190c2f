#pragma once
// Keeping a thread, and the helpers it makes, on one CPU for a while.

#include <memory>

namespace kalvoro {

// While it lives, the thread that made it stays on the CPU it runs on, and the threads it makes
// meanwhile start with that one CPU as theirs; then the thread may run on every CPU it could
// before. For a short burst of work that hands pieces to helper threads and waits for them: on
// a virtual machine, waking a helper on an idle CPU can cost more than its piece. Nothing
// happens where the thread has one CPU, and off Linux (Windows gives a new thread the process's
// CPUs, not its maker's).
class TStayOnCpu {
  public:
    TStayOnCpu();
    ~TStayOnCpu();
    TStayOnCpu(const TStayOnCpu&) = delete;
    TStayOnCpu& operator=(const TStayOnCpu&) = delete;

  private:
    struct TSaved;
    std::unique_ptr<TSaved> saved_;  // the CPUs to give back; none when nothing was changed
};

}  // namespace kalvoro
