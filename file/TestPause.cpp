// Kept alone in its file so that a test program can link its own TestPause and TestFault in
// their place.
#include "file/TestPause.h"

namespace kalvoro {

void TestPause(const char*) {}

int TestFault(const char*) {
    return 0;
}

}  // namespace kalvoro
