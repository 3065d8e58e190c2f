#pragma once
// Named moments of the commit (before-open, after-read, temp-written, before-rename,
// backup-made, after-rename, before-verify) at which a test can stop the process to kill it,
// race another against it or change the file under it, and system calls a test can make fail
// as a file system without them would.

namespace kalvoro {

// Does nothing in the product (TestPause.cpp). The robust tests link their own definition
// into a test copy of the command line, which stops the process at the phase they ask for.
void TestPause(const char* phase);

// The error a call of the file layer ("flock", "record-lock", "tmpfile", "link",
// "rename") is to report instead of being made, or 0. Always 0 in the product; the test copy
// takes it from its environment.
int TestFault(const char* call);

}  // namespace kalvoro
