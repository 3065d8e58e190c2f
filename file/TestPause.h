#pragma once
// Named moments of the commit (before-open, after-read, temp-written, before-rename,
// after-rename) at which a test can stop the process to kill it or race another against it.

namespace kalvoro {

// Does nothing in the product (TestPause.cpp). The robust tests link their own definition
// into a test copy of the command line, which stops the process at the phase they ask for.
void TestPause(const char* phase);

}  // namespace kalvoro
