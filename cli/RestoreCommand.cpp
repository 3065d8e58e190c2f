// restore.

#include <string>

#include "base/ShownName.h"
#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/WriteOptions.h"
#include "file/Path.h"
#include "patch/Actions.h"

namespace kalvoro::cli {

namespace {

class TRestoreCommand final : public TFileCommand {
  public:
    void Define(CLI::App& command) override {
        DefineFile(command, "The firmware image whose backup is put back");
        command.add_flag("--force", force_,
                         "Restore the backup although it carries no known version's signature "
                         "(never one of another version or a patched one)");
        command.add_flag("--no-backup", noBackup_,
                         "Do not keep the file that the backup replaces as FILE.patched (by "
                         "default it is kept, and an existing FILE.patched refuses the restore)");
        command.add_flag("--verify", verify_,
                         "Read the result back from the disk and compare it with the backup");
    }

    int Run(std::ostream& out, std::ostream& err) override {
        TCommitOptions options;
        options.Verify = verify_;
        options.Backup = !noBackup_;
        const TRestoreResult result = RestoreOriginal(Path(), force_, options);
        switch (result.Outcome) {
            case TRestoreOutcome::NoBackup:
                err << "There is no backup of " << ShownName(file_) << ": "
                    << ShownName(result.BackupFile) << " does not exist. Nothing was changed.\n";
                return ExitRefused;
            case TRestoreOutcome::NotOriginal:
                err << ShownName(result.BackupFile) << " is " << KindText(result.Backup);
                if (result.Backup.Version >= 0 && result.File.Version >= 0 &&
                    result.Backup.Version != result.File.Version)
                    err << " while " << ShownName(file_) << " is " << KindText(result.File);
                err << ", so it cannot be the original";
                if (result.Forceable)
                    err << " (it carries no version's signature); add --force to restore it "
                           "anyway";
                err << ". Nothing was changed.\n";
                return ExitRefused;
            case TRestoreOutcome::AlreadyOriginal:
                out << ShownName(file_) << " is the original already ("
                    << IdentifiedAs(result.Version) << "): " << ShownName(result.BackupFile)
                    << " is a second name of it, as a patch stopped before its end leaves it. "
                       "Nothing was changed.\n";
                return ExitOk;
            case TRestoreOutcome::Restored:
                break;
        }
        out << ShownName(file_) << " restored from " << ShownName(result.BackupFile) << " ("
            << IdentifiedAs(result.Version) << ")\n";
        ReportCommit(result.Commit, out, err, "Patched file kept as ");
        return ExitOk;
    }

  private:
    bool force_ = false;
    bool verify_ = false;
    bool noBackup_ = false;
};

}  // namespace

std::unique_ptr<TCommand> MakeRestoreCommand() {
    return std::make_unique<TRestoreCommand>();
}

}  // namespace kalvoro::cli
