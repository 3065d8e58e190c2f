// Kept alone in its file so that a test program can link its own TestPause in its place.
#include "file/TestPause.h"

namespace kalvoro {

void TestPause(const char*) {}

}  // namespace kalvoro
