// The commit's pause points and simulated system call failures for the test copy of the command
// line: KALVORO_TEST_PAUSE=<phase> stops the process at that phase; KALVORO_TEST_FAULT=
// <call>=<errno name>[,...] makes that call of the file layer report that error. Linked in
// place of the product's empty TestPause.cpp.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file/TestPause.h"

namespace kalvoro {

namespace {

// The names the tests' environment uses.
const char* PhaseName(TPhase phase) {
    switch (phase) {
        case TPhase::BeforeOpen:
            return "before-open";
        case TPhase::AfterRead:
            return "after-read";
        case TPhase::TempWritten:
            return "temp-written";
        case TPhase::BeforeRename:
            return "before-rename";
        case TPhase::BackupMade:
            return "backup-made";
        case TPhase::AfterRename:
            return "after-rename";
        case TPhase::BeforeVerify:
            return "before-verify";
    }
    return "";
}

const char* CallName(TFaultCall call) {
    switch (call) {
        case TFaultCall::Flock:
            return "flock";
        case TFaultCall::RecordLock:
            return "record-lock";
        case TFaultCall::Tmpfile:
            return "tmpfile";
        case TFaultCall::Link:
            return "link";
        case TFaultCall::LinkedInode:
            return "linked-inode";
        case TFaultCall::Rename:
            return "rename";
    }
    return "";
}

}  // namespace

void TestPause(TPhase phase) {
    const char* wanted = std::getenv("KALVORO_TEST_PAUSE");
    if (wanted != nullptr && std::strcmp(wanted, PhaseName(phase)) == 0)
        std::raise(SIGSTOP);
}

int TestFault(TFaultCall call) {
    const char* faults = std::getenv("KALVORO_TEST_FAULT");
    if (faults == nullptr)
        return 0;
    const std::string list = std::string(",") + faults + ",";
    const std::string key = std::string(",") + CallName(call) + "=";
    const auto at = list.find(key);
    if (at == std::string::npos)
        return 0;
    const auto from = at + key.size();
    const std::string name = list.substr(from, list.find(',', from) - from);
    struct TName {
        const char* name;
        int error;
    };
    static const TName names[] = {
        {"EPERM", EPERM},   {"EMLINK", EMLINK}, {"EACCES", EACCES},
        {"ENOLCK", ENOLCK}, {"EBADF", EBADF},   {"EOPNOTSUPP", EOPNOTSUPP},
        {"EINVAL", EINVAL}, {"EISDIR", EISDIR}, {"ENOSPC", ENOSPC}};
    for (const TName& n : names) {
        if (name == n.name)
            return n.error;
    }
    return EIO;
}

}  // namespace kalvoro
