#include "base/ThreadPlacement.h"

namespace kalvoro {

// A thread Windows starts may run on every CPU of the process whatever its maker's, so keeping
// the maker in place would not keep its helpers beside it.
struct TStayOnCpu::TSaved {};

TStayOnCpu::TStayOnCpu() = default;

TStayOnCpu::~TStayOnCpu() = default;

}  // namespace kalvoro
