// The commit's pause points for the test copy of the command line: KALVORO_TEST_PAUSE=<phase>
// stops the process at that phase. Linked in place of the product's empty TestPause.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "file/TestPause.h"

namespace kalvoro {

void TestPause(const char* phase) {
    const char* wanted = std::getenv("KALVORO_TEST_PAUSE");
    if (wanted != nullptr && std::strcmp(wanted, phase) == 0)
        std::raise(SIGSTOP);
}

}  // namespace kalvoro
