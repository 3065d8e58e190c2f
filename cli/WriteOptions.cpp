#include "cli/WriteOptions.h"

#include <iostream>

#include "base/ShownName.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kalvoro::cli {

namespace {

// A terminal acts on what GNU's line leaves raw (ESC, BEL, C1, bidi controls): there the name is
// shown as every other line shows it. The Windows console gets GNU's form, whose names hold no C0.
bool ToTerminal(const std::ostream& out) {
#ifdef _WIN32
    (void)out;
    return false;
#else
    return &out == &std::cout && isatty(STDOUT_FILENO) == 1;
#endif
}

}  // namespace

// Call it after parsing. SameFirmware stays unset, so an existing backup's contents go unchecked
// unless the caller sets it.
TCommitOptions TWriteOptions::Commit() const {
    TCommitOptions options;
    options.Backup = !noBackup;
    options.Output = output;
    options.Verify = verify;
    return options;
}

// CLI11 keeps references to the fields, so options must outlive the parse.
void AddWriteOptions(CLI::App& command, TWriteOptions& options) {
    command.add_flag("--no-backup", options.noBackup,
                     "Do not keep the original as FILE.orig (by default it is kept, and an "
                     "existing FILE.orig is never overwritten)");
    command
        .add_option("--output", options.output,
                    "Write the result to NEW, a file that does not exist yet, and leave FILE as "
                    "it is")
        ->type_name("NEW");
    command.add_flag("--verify", options.verify,
                     "Read the result back from the disk and compare it with what was meant");
}

void ReportCommit(const TCommitResult& result, std::ostream& out, std::ostream& err,
                  const char* keptAs) {
    switch (result.Backup) {
        case TBackupState::Made:
            out << keptAs << ShownName(result.BackupFile) << "\n";
            break;
        case TBackupState::Kept:
            out.flush();
            err << ShownName(result.BackupFile)
                << " exists already and was left as it was (the oldest original is kept); no "
                   "new backup was made.\n";
            break;
        case TBackupState::NotOriginal:
            out.flush();
            err << ShownName(result.File) << " " << result.NotOriginal
                << ": no backup of it was made, as restore would not take it back.\n";
            break;
        case TBackupState::None:
            break;
    }
    // GNU's own line for a pipe or a file, so that `sha256sum -c` takes it whatever the name holds.
    out << Sha256Line(result.File, HexDigest(result.Sha256),
                      ToTerminal(out) ? TShaLineFor::Person : TShaLineFor::Gnu)
        << "\n";
}

}  // namespace kalvoro::cli
