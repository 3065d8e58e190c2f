#pragma once
// Named moments of the commit at which a test can stop the process to kill it, race another
// against it or change the file under it, and system calls a test can make fail as a file
// system without them would. Enums, not strings, so that a misspelt hook does not compile.

namespace kalvoro {

enum class TPhase {
    BeforeOpen,    // "before-open": nothing opened yet
    AfterRead,     // "after-read": the original is held and read
    TempWritten,   // "temp-written": the new contents are written, not yet flushed
    BeforeRename,  // "before-rename": the new contents are flushed
    BackupMade,    // "backup-made": NAME.orig is kept
    AfterRename,   // "after-rename": the result is in place
    BeforeVerify,  // "before-verify": the result is open for the read-back
};

enum class TFaultCall {
    Flock,        // "flock"
    RecordLock,   // "record-lock"
    Tmpfile,      // "tmpfile": the unnamed temporary
    Link,         // "link": the backup's second name
    LinkedInode,  // "linked-inode": the second name reports another inode (FUSE without stable
                  // inode numbers)
    Rename,       // "rename": the replacement
};

// Does nothing in the product (TestPause.cpp). The robust tests link their own definition
// into a test copy of the command line, which stops the process at the phase they ask for.
void TestPause(TPhase phase);

// The error the call is to report instead of being made, or 0. Always 0 in the product; the
// test copy takes it from its environment.
int TestFault(TFaultCall call);

}  // namespace kalvoro
