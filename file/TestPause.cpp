// Kept alone in its file so that a test program can link its own TestPause and TestFault in
// their place.
#include "file/TestPause.h"

namespace kalvoro {

void TestPause(TPhase) {}

int TestFault(TFaultCall) {
    return 0;
}

}  // namespace kalvoro
